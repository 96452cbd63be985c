// The data of a HEX file as ranges of consecutive addresses, not byte by byte: data that
// continues where earlier data ended extends that range, so a file written in address
// order stays one or a few ranges however large it is.
//
//   HexRangeSet set;
//   if (const auto address = set.Add(0xB000, data, 16)) ... *address held another byte
//   std::vector<HexRange> ranges = set.Take();
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace q73::conversion {

struct HexRange {
  std::uint32_t address = 0;
  std::vector<std::uint8_t> bytes;
  bool operator==(const HexRange&) const = default;
};

class HexRangeSet {
 public:
  // Adds count bytes from address on; past 0xFFFFFFFF they go on at 0. An address that
  // already holds a byte must get the same byte again: otherwise nothing is added and the
  // result is the first such address, in the order of data.
  std::optional<std::uint32_t> Add(std::uint32_t address, const std::uint8_t* data,
                                   std::size_t count);
  // The ranges sorted by address, not overlapping, those that touch merged; the set is
  // empty afterwards.
  std::vector<HexRange> Take();

 private:
  // The first address from address on, within 32 bits, whose byte differs from the one
  // held there; overlaps is set when a byte is held there at all.
  std::optional<std::uint32_t> FirstDifference(std::uint32_t address, const std::uint8_t* data,
                                               std::size_t count, bool* overlaps) const;
  void StoreNew(std::uint32_t address, const std::uint8_t* data, std::size_t count);
  void Insert(std::uint32_t address, const std::uint8_t* data, std::size_t count);

  // By first address; no two overlap.
  std::map<std::uint32_t, std::vector<std::uint8_t>> ranges_;
};

}  // namespace q73::conversion
