// The data of a HEX file as it is read, in any order, checked for addresses written twice with
// different bytes, and then taken as ranges (hex_ranges.h).
//
//   HexRangeSet set;
//   if (const auto address = set.Add(0xB000, data, 16)) ... *address held another byte
//   HexRanges ranges = set.Take();
//
// Each record's bytes go once into one buffer, in the order they come; pieces of 16 bytes
// (address, size, where in the buffer) find them, sorted by address in small blocks. Data that
// continues where the last record ended extends its piece, so a file written in address order is
// a few pieces however large it is, and a sparse file costs a piece per record, not a container.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "conversion/hex_ranges.h"

namespace q73::conversion {

class HexRangeSet {
 public:
  // Adds count bytes from address on; past 0xFFFFFFFF they go on at 0. An address that
  // already holds a byte must get the same byte again: otherwise nothing is added and the
  // result is the first such address, in the order of data.
  std::optional<std::uint32_t> Add(std::uint32_t address, const std::uint8_t* data,
                                   std::size_t count);
  // The ranges: sorted by address, not overlapping, those that touch merged. The set is empty
  // afterwards.
  HexRanges Take();

 private:
  struct Piece {
    std::uint32_t address = 0;
    std::uint32_t size = 0;
    std::uint64_t offset = 0;  // Of its first byte in bytes_.
  };
  // Pieces sorted by address, at most kBlockPieces; a block is found by its first piece's
  // address.
  using Block = std::vector<Piece>;
  using Blocks = std::map<std::uint32_t, Block>;

  // The first address from address on, within 32 bits, whose byte differs from the one
  // held there; overlaps is set when a byte is held there at all.
  std::optional<std::uint32_t> FirstDifference(std::uint32_t address, const std::uint8_t* data,
                                               std::size_t count, bool* overlaps) const;
  // Stores the parts that no piece holds yet.
  void StoreNew(std::uint32_t address, const std::uint8_t* data, std::size_t count);
  // Stores bytes that no piece holds.
  void Insert(std::uint32_t address, const std::uint8_t* data, std::size_t count);
  void InsertPiece(std::uint32_t address, const std::uint8_t* data, std::size_t size);
  // The block whose pieces may hold address: the last that begins at or before it, else the
  // first.
  Blocks::iterator BlockFor(std::uint32_t address);
  Blocks::const_iterator BlockFor(std::uint32_t address) const;

  Blocks blocks_;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace q73::conversion
