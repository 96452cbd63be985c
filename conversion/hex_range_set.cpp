#include "conversion/hex_range_set.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <utility>

namespace q73::conversion {

namespace {

constexpr std::uint64_t kAddressSpace = std::uint64_t{1} << 32;
// Small enough that a piece put in front of the others moves little, large enough that the map
// holds few blocks: a file written backwards puts every record in front.
constexpr std::size_t kBlockPieces = 64;
constexpr std::size_t kLargestPiece = std::numeric_limits<std::uint32_t>::max();

// The block whose pieces may hold address: the last that begins at or before it, else the
// first.
template <typename Blocks>
auto BlockIn(Blocks& blocks, std::uint32_t address) {
  // At once for data beyond or before all the rest, as a file written forwards or backwards
  // brings it: the tree's ends are at hand.
  if (!blocks.empty()) {
    if (const auto last = std::prev(blocks.end()); address >= last->first) {
      return last;
    }
    if (address < blocks.begin()->first) {
      return blocks.begin();
    }
  }
  auto block = blocks.upper_bound(address);
  if (block != blocks.begin()) {
    --block;
  }
  return block;
}

// The first piece that begins after address.
template <typename Block>
auto PieceAfter(Block& pieces, std::uint32_t address) {
  return std::upper_bound(pieces.begin(), pieces.end(), address,
                          [](std::uint32_t at, const auto& piece) { return at < piece.address; });
}

template <typename Piece>
std::uint64_t EndOf(const Piece& piece) {
  return piece.address + std::uint64_t{piece.size};
}

// A block of one piece, with room for all it will hold: it grows without moving.
template <typename Block, typename Piece>
Block NewBlock(const Piece& piece) {
  Block block;
  block.reserve(kBlockPieces);
  block.push_back(piece);
  return block;
}

}  // namespace

HexRangeSet::Blocks::iterator HexRangeSet::BlockFor(std::uint32_t address) {
  return BlockIn(blocks_, address);
}

HexRangeSet::Blocks::const_iterator HexRangeSet::BlockFor(std::uint32_t address) const {
  return BlockIn(blocks_, address);
}

std::optional<std::uint32_t> HexRangeSet::FirstDifference(std::uint32_t address,
                                                          const std::uint8_t* data,
                                                          std::size_t count, bool* overlaps) const {
  const std::uint64_t end = address + static_cast<std::uint64_t>(count);
  auto differs = [&](const Block& pieces) -> std::optional<std::uint32_t> {
    auto piece = PieceAfter(pieces, address);
    if (piece != pieces.begin()) {
      --piece;  // The one piece that may begin before address and reach into it.
    }
    for (; piece != pieces.end() && piece->address < end; ++piece) {
      const std::uint64_t from = std::max<std::uint64_t>(piece->address, address);
      const std::uint64_t to = std::min(EndOf(*piece), end);
      for (std::uint64_t at = from; at < to; ++at) {
        *overlaps = true;
        if (bytes_[piece->offset + (at - piece->address)] != data[at - address]) {
          return static_cast<std::uint32_t>(at);
        }
      }
    }
    return std::nullopt;
  };
  // The block that may hold address, then those that begin before the end. (Stepping past the
  // last block would climb the whole tree for every record.)
  if (blocks_.empty()) {
    return std::nullopt;
  }
  const auto block = BlockFor(address);
  if (auto at = differs(block->second)) {
    return at;
  }
  if (block == std::prev(blocks_.end())) {
    return std::nullopt;
  }
  for (auto next = std::next(block); next != blocks_.end() && next->first < end; ++next) {
    if (auto at = differs(next->second)) {
      return at;
    }
  }
  return std::nullopt;
}

void HexRangeSet::Insert(std::uint32_t address, const std::uint8_t* data, std::size_t count) {
  while (count > 0) {
    const std::size_t size = std::min(count, kLargestPiece);
    InsertPiece(address, data, size);
    address += static_cast<std::uint32_t>(size);
    data += size;
    count -= size;
  }
}

void HexRangeSet::InsertPiece(std::uint32_t address, const std::uint8_t* data, std::size_t size) {
  const std::uint64_t offset = bytes_.size();
  bytes_.insert(bytes_.end(), data, data + size);
  const Piece piece{address, static_cast<std::uint32_t>(size), offset};
  if (blocks_.empty()) {
    blocks_.emplace(address, NewBlock<Block>(piece));
    return;
  }
  const auto block = BlockFor(address);
  Block& pieces = block->second;
  const auto after = PieceAfter(pieces, address);
  // Data that goes on where the last bytes stored ended: the usual case, one piece.
  if (after != pieces.begin()) {
    Piece& before = *std::prev(after);
    if (EndOf(before) == address && before.offset + before.size == offset &&
        before.size + size <= kLargestPiece) {
      before.size += static_cast<std::uint32_t>(size);
      return;
    }
  }
  if (pieces.size() < kBlockPieces) {
    const bool first = after == pieces.begin();
    pieces.insert(after, piece);
    if (first && address < block->first) {
      // In front of every block: the first block begins here now.
      auto node = blocks_.extract(block);
      node.key() = address;
      blocks_.insert(std::move(node));
    }
    return;
  }
  // A full block: beyond its end or in front of it a block of its own begins; inside it, its
  // upper half becomes a block of its own.
  if (after == pieces.end()) {
    blocks_.emplace_hint(std::next(block), address, NewBlock<Block>(piece));
    return;
  }
  if (after == pieces.begin()) {
    blocks_.emplace_hint(block, address, NewBlock<Block>(piece));
    return;
  }
  const auto half = pieces.begin() + static_cast<std::ptrdiff_t>(pieces.size() / 2);
  Block upper;
  upper.reserve(kBlockPieces);
  upper.assign(half, pieces.end());
  pieces.erase(half, pieces.end());
  const std::uint32_t upperStart = upper.front().address;
  const auto upperBlock = blocks_.emplace_hint(std::next(block), upperStart, std::move(upper));
  Block& into = address < upperStart ? pieces : upperBlock->second;
  into.insert(PieceAfter(into, address), piece);
}

void HexRangeSet::StoreNew(std::uint32_t address, const std::uint8_t* data, std::size_t count) {
  // The parts that no piece holds yet, found before any is stored.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> gaps;
  const std::uint64_t end = address + static_cast<std::uint64_t>(count);
  std::uint64_t at = address;
  for (auto block = BlockFor(address); block != blocks_.end() && block->first < end; ++block) {
    for (const Piece& piece : block->second) {
      if (piece.address >= end) {
        break;
      }
      if (EndOf(piece) <= at) {
        continue;
      }
      if (at < piece.address) {
        gaps.emplace_back(at, piece.address);
      }
      at = EndOf(piece);
    }
  }
  if (at < end) {
    gaps.emplace_back(at, end);
  }
  for (const auto& [from, to] : gaps) {
    Insert(static_cast<std::uint32_t>(from), data + (from - address),
           static_cast<std::size_t>(to - from));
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

HexRanges HexRangeSet::Take() {
  HexRanges ranges;
  // Bytes stored in the order of their addresses, as a file written in that order stores them,
  // are the ranges' bytes as they are; otherwise they are copied in that order.
  bool inOrder = true;
  std::uint64_t expected = 0;
  for (const auto& [start, pieces] : blocks_) {
    for (const Piece& piece : pieces) {
      inOrder = inOrder && piece.offset == expected;
      expected += piece.size;
    }
  }
  if (inOrder) {
    ranges.bytes_ = std::move(bytes_);
  } else {
    ranges.bytes_.reserve(bytes_.size());
  }
  bool any = false;
  std::uint64_t end = 0;
  for (auto block = blocks_.begin(); block != blocks_.end(); block = blocks_.erase(block)) {
    for (const Piece& piece : block->second) {
      std::uint64_t offset = piece.offset;
      if (!inOrder) {
        offset = ranges.bytes_.size();
        const auto from = bytes_.begin() + static_cast<std::ptrdiff_t>(piece.offset);
        ranges.bytes_.insert(ranges.bytes_.end(), from, from + piece.size);
      }
      if (!any || end != piece.address) {
        ranges.starts_.push_back({piece.address, offset});  // Else it goes on where one ends.
      }
      any = true;
      end = EndOf(piece);
    }
  }
  bytes_ = {};
  return ranges;
}

}  // namespace q73::conversion
