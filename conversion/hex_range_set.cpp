#include "conversion/hex_range_set.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace q73::conversion {

namespace {

constexpr std::uint64_t kAddressSpace = std::uint64_t{1} << 32;
// Data just before a range this small joins it at its front, so that records written
// backwards do not keep a range each; beyond it the moving would cost more than it saves.
constexpr std::size_t kFrontJoinLimit = 1024;

std::uint64_t EndOf(std::uint32_t address, const std::vector<std::uint8_t>& bytes) {
  return address + static_cast<std::uint64_t>(bytes.size());
}

}  // namespace

std::optional<std::uint32_t> HexRangeSet::FirstDifference(std::uint32_t address,
                                                          const std::uint8_t* data,
                                                          std::size_t count, bool* overlaps) const {
  const std::uint64_t end = address + static_cast<std::uint64_t>(count);
  auto it = ranges_.upper_bound(address);
  if (it != ranges_.begin()) {
    --it;  // The one range that may begin before address and reach into it.
  }
  for (; it != ranges_.end() && it->first < end; ++it) {
    const std::uint64_t from = std::max<std::uint64_t>(it->first, address);
    const std::uint64_t to = std::min(EndOf(it->first, it->second), end);
    for (std::uint64_t at = from; at < to; ++at) {
      *overlaps = true;
      if (it->second[at - it->first] != data[at - address]) {
        return static_cast<std::uint32_t>(at);
      }
    }
  }
  return std::nullopt;
}

void HexRangeSet::Insert(std::uint32_t address, const std::uint8_t* data, std::size_t count) {
  auto next = ranges_.upper_bound(address);
  if (next != ranges_.begin()) {
    const auto previous = std::prev(next);
    if (EndOf(previous->first, previous->second) == address) {
      previous->second.insert(previous->second.end(), data, data + count);
      return;
    }
  }
  if (next != ranges_.end() && next->first == address + static_cast<std::uint64_t>(count) &&
      next->second.size() < kFrontJoinLimit) {
    auto node = ranges_.extract(next++);
    node.key() = address;
    node.mapped().insert(node.mapped().begin(), data, data + count);
    ranges_.insert(next, std::move(node));
    return;
  }
  ranges_.emplace_hint(next, address, std::vector<std::uint8_t>(data, data + count));
}

void HexRangeSet::StoreNew(std::uint32_t address, const std::uint8_t* data, std::size_t count) {
  // The parts that no range holds yet, found before any is stored.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> gaps;
  const std::uint64_t end = address + static_cast<std::uint64_t>(count);
  std::uint64_t at = address;
  auto it = ranges_.upper_bound(address);
  if (it != ranges_.begin()) {
    --it;
  }
  for (; it != ranges_.end() && it->first < end; ++it) {
    if (at < it->first) {
      gaps.emplace_back(at, it->first);
    }
    at = std::max(at, EndOf(it->first, it->second));
  }
  if (at < end) {
    gaps.emplace_back(at, end);
  }
  for (const auto& [from, to] : gaps) {
    Insert(static_cast<std::uint32_t>(from), data + (from - address), to - from);
  }
}

std::optional<std::uint32_t> HexRangeSet::Add(std::uint32_t address, const std::uint8_t* data,
                                              std::size_t count) {
  if (count == 0) {
    return std::nullopt;
  }
  // Up to the end of the address space, and what goes on at 0.
  const std::size_t first =
      static_cast<std::size_t>(std::min<std::uint64_t>(count, kAddressSpace - address));
  bool overlaps = false;
  if (auto differs = FirstDifference(address, data, first, &overlaps)) {
    return differs;
  }
  if (first < count) {
    if (auto differs = FirstDifference(0, data + first, count - first, &overlaps)) {
      return differs;
    }
  }
  if (!overlaps) {
    // The usual case: nothing held there yet.
    Insert(address, data, first);
    if (first < count) {
      Insert(0, data + first, count - first);
    }
    return std::nullopt;
  }
  StoreNew(address, data, first);
  if (first < count) {
    StoreNew(0, data + first, count - first);
  }
  return std::nullopt;
}

std::vector<HexRange> HexRangeSet::Take() {
  std::vector<HexRange> ranges;
  auto it = ranges_.begin();
  while (it != ranges_.end()) {
    // A run of ranges each of which begins where the one before ends: one range, its size
    // known before it grows.
    auto next = std::next(it);
    std::size_t size = it->second.size();
    for (auto last = it; next != ranges_.end() && EndOf(last->first, last->second) == next->first;
         last = next++) {
      size += next->second.size();
    }
    HexRange range{it->first, std::move(it->second)};
    range.bytes.reserve(size);
    for (it = ranges_.erase(it); it != next; it = ranges_.erase(it)) {
      range.bytes.insert(range.bytes.end(), it->second.begin(), it->second.end());
    }
    ranges.push_back(std::move(range));
  }
  return ranges;
}

}  // namespace q73::conversion
