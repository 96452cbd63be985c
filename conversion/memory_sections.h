// Cutting a parameter text saved by the fitting tool into its six memory sections.
//
// The text is a comma-separated list; a piece that holds the key "memN:" anywhere but at
// its very start feeds section N with its first run between double quotes, the key
// removed from it. For ["mem3:1 2 3"] section 3 gets "1 2 3".
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace q73::conversion {

inline constexpr int kSectionCount = 6;

// "mem0:" to "mem5:".
std::string SectionKey(int section);

struct MemorySections {
  bool ok = false;
  // The value list of each section; empty where no piece fed it.
  std::array<std::string, kSectionCount> valueLists;
  // When not ok: the section whose piece held its key but no double quote.
  int failedSection = -1;
};

MemorySections ExtractMemorySections(std::string_view parameterText);

}  // namespace q73::conversion
