/*
 * Holds bytes as range starts over one buffer. A start stores no size: its range ends at the next
 * start's offset, or at the buffer's end for the last one. Starts and bytes must therefore change
 * together, and offsets must rise with the addresses. Adding works at the back of both, while
 * removing packs both in one pass from front to back.
 */
#include "conversion/hex_ranges.h"

#include <algorithm>
#include <cstring>

namespace q73::conversion {

HexRanges::HexRanges(
    std::initializer_list<std::pair<std::uint32_t, std::vector<std::uint8_t>>> ranges) {
  for (const auto& [address, bytes] : ranges) {
    Append(address, bytes.data(), bytes.size());
  }
}

std::uint64_t HexRanges::SizeOf(std::size_t index) const {
  const std::uint64_t end = index + 1 < starts_.size() ? starts_[index + 1].offset : bytes_.size();
  return end - starts_[index].offset;
}

HexRange HexRanges::operator[](std::size_t index) const {
  const Start& start = starts_[index];
  return {start.address, std::span<const std::uint8_t>(bytes_.data() + start.offset,
                                                       static_cast<std::size_t>(SizeOf(index)))};
}

void HexRanges::Append(std::uint32_t address, const std::uint8_t* data, std::size_t count) {
  if (count == 0) {
    return;
  }
  // Measured before the new bytes go in, since the last range's size comes from the buffer's end.
  // The sum has 64 bits: a range up to 0xFFFFFFFF ends at 0x100000000, which does not match
  // address 0.
  const bool extends = !starts_.empty() && starts_.back().address + SizeOf(starts_.size() - 1) ==
                                               std::uint64_t{address};
  if (!extends) {
    starts_.push_back({address, bytes_.size()});
  }
  bytes_.insert(bytes_.end(), data, data + count);
}

void HexRanges::Remove(std::span<const AddressInterval> intervals) {
  // A range cut by an interval becomes two: room for one more per interval in front, so that
  // what is written never overtakes what is still to be read. (Cheap in a deque.)
  const std::size_t room = intervals.size();
  const std::size_t count = starts_.size();
  const std::uint64_t byteCount = bytes_.size();
  starts_.insert(starts_.begin(), room, Start{});
  std::size_t written = 0;
  std::uint64_t writtenBytes = 0;
  auto keep = [&](std::uint64_t from, std::uint64_t to, const Start& start) {
    // Source and target may overlap, hence memmove. The target never lies beyond the source, as it
    // counts just the bytes kept so far.
    std::memmove(bytes_.data() + writtenBytes,
                 bytes_.data() + start.offset + (from - start.address),
                 static_cast<std::size_t>(to - from));
    starts_[written++] = {static_cast<std::uint32_t>(from), writtenBytes};
    writtenBytes += to - from;
  };
  std::size_t first = 0;  // The first interval that does not end before the range.
  for (std::size_t index = room; index < room + count; ++index) {
    const Start start = starts_[index];
    const std::uint64_t end = (index + 1 < room + count ? starts_[index + 1].offset : byteCount) -
                              start.offset + start.address;
    std::uint64_t at = start.address;
    while (first < intervals.size() && intervals[first].to <= at) {
      ++first;
    }
    // Bytes at 0x100 to 0x10F and an interval from 0x104 to 0x108: four bytes are kept, at becomes
    // 0x108, and the last eight are kept after the loop. first stays put, so an interval reaching
    // into the next range is met there again.
    for (std::size_t i = first; i < intervals.size() && intervals[i].from < end; ++i) {
      if (at < intervals[i].from) {
        keep(at, intervals[i].from, start);
      }
      at = std::max(at, intervals[i].to);
    }
    if (at < end) {
      keep(at, end, start);
    }
  }
  starts_.resize(written);
  bytes_.resize(static_cast<std::size_t>(writtenBytes));
}

}  // namespace q73::conversion
