// Data at addresses as ranges of consecutive addresses, in address order, that neither overlap
// nor touch. All their bytes lie in one buffer, and a range costs 16 bytes beside them: a file of
// millions of one-byte records two addresses apart is held in less than its size, not in a
// container for each byte.
//
//   HexRanges ranges;
//   ranges.Append(0xB000, data, 16);        // above every byte held so far
//   for (const HexRange range : ranges) ... range.address, range.bytes
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <span>
#include <utility>
#include <vector>

namespace q73::conversion {

struct HexRange {
  std::uint32_t address = 0;
  std::span<const std::uint8_t> bytes;
};

// Addresses from `from` up to, not including, `to`.
struct AddressInterval {
  std::uint64_t from = 0;
  std::uint64_t to = 0;
};

class HexRanges {
 public:
  class Iterator;

  HexRanges() = default;
  // Ranges given in address order, apart from each other.
  HexRanges(std::initializer_list<std::pair<std::uint32_t, std::vector<std::uint8_t>>> ranges);

  // Adds count bytes at address, which lies beyond every byte held: they extend the last range
  // when it ends at address.
  void Append(std::uint32_t address, const std::uint8_t* data, std::size_t count);
  // Leaves out the bytes at the addresses of the intervals (sorted, apart, none empty), in
  // place: no byte is held twice meanwhile.
  void Remove(std::span<const AddressInterval> intervals);

  std::size_t size() const { return starts_.size(); }
  bool empty() const { return starts_.empty(); }
  HexRange operator[](std::size_t index) const;
  Iterator begin() const;
  Iterator end() const;
  std::uint64_t byteCount() const { return bytes_.size(); }

  bool operator==(const HexRanges&) const = default;

 private:
  friend class HexRangeSet;  // Builds them in place.

  struct Start {
    std::uint32_t address = 0;
    std::uint64_t offset = 0;  // Of its first byte in bytes_.
    bool operator==(const Start&) const = default;
  };
  std::uint64_t SizeOf(std::size_t index) const;

  // A deque: millions of ranges grow without being copied to a buffer twice their size.
  std::deque<Start> starts_;
  std::vector<std::uint8_t> bytes_;
};

class HexRanges::Iterator {
 public:
  Iterator(const HexRanges* ranges, std::size_t index) : ranges_(ranges), index_(index) {}
  HexRange operator*() const { return (*ranges_)[index_]; }
  Iterator& operator++() {
    ++index_;
    return *this;
  }
  bool operator==(const Iterator&) const = default;

 private:
  const HexRanges* ranges_;
  std::size_t index_;
};

inline HexRanges::Iterator HexRanges::begin() const {
  return {this, 0};
}
inline HexRanges::Iterator HexRanges::end() const {
  return {this, starts_.size()};
}

}  // namespace q73::conversion
