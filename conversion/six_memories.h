// What a HEX file holds for the device's six parameter memories: the bytes at 0xB000 +
// n·0x800 for n = 0 to 5, 96 of each (the part of a section that its six records carry).
// A byte the file does not hold is absent. Everything else the file holds is kept too, as
// ranges, so that two files can be told apart outside the memories as well.
//
//   const HexContent content = ReadHexContent(path);
//   if (!content.ok) ... content.error
//   content.memories[2][17]   // std::optional<std::uint8_t>
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "conversion/intel_hex_reader.h"
#include "conversion/memory_sections.h"

namespace q73::conversion {

inline constexpr int kMemoryBytes = 96;
using Memory = std::array<std::optional<std::uint8_t>, kMemoryBytes>;

// mem0 at 0xB000 ... mem5 at 0xD800.
std::uint32_t MemoryAddress(int memory);
// "mem2"
std::string MemoryName(int memory);
// "mem2、mem4"
std::string MemoryNames(const std::vector<int>& memories);

struct HexContent {
  bool ok = false;
  std::string error;  // When not ok: the first problem, for the user.
  std::array<Memory, kSectionCount> memories;
  // The data outside the memories: sorted by address, not overlapping, and never two
  // that touch, so that equal data gives equal ranges.
  HexRanges outside;
};

// The content of an Intel HEX image, whose ranges it takes over.
HexContent ContentOf(HexImage image);
// Reads and checks the file: an invalid one is not ok, with its first problem.
HexContent ReadHexContent(const std::string& path);

struct ByteDifference {
  int memory = 0;
  int index = 0;
  std::optional<std::uint8_t> a;
  std::optional<std::uint8_t> b;
  bool operator==(const ByteDifference&) const = default;
};
// The bytes of the six memories in which a and b differ, memory by memory, in order.
std::vector<ByteDifference> DifferingBytes(const HexContent& a, const HexContent& b);
// Whether a and b differ outside the six memories.
bool DifferOutside(const HexContent& a, const HexContent& b);

}  // namespace q73::conversion
