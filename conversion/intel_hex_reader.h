// Reads and checks an Intel HEX file: the memory image it describes, and each problem
// with its line number. Records that write different bytes to the same address are a
// problem, on the later one's line; the same bytes again are not.
//
//   IntelHexReader reader;
//   for each line: reader.AddLine(line);
//   HexImage image = reader.Finish();   // image.problems empty when the file is valid
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/hex_range_set.h"

namespace q73::conversion {

struct HexProblem {
  size_t line = 0;  // 1-based; 0 when the file as a whole is the problem.
  std::string message;
};

struct HexImage {
  // At full addresses, extended address records applied: sorted by address, not
  // overlapping, and merged where one ends where the next begins.
  HexRanges ranges;
  std::vector<HexProblem> problems;
  bool valid() const { return problems.empty(); }
};

class IntelHexReader {
 public:
  void AddLine(std::string_view line);
  HexImage Finish();

 private:
  void Problem(std::string message);

  HexImage image_;
  HexRangeSet data_;
  size_t lineNumber_ = 0;
  std::uint32_t base_ = 0;
  bool extended_ = false;  // Addresses are shown with 8 digits once a file sets their top.
  bool sawEnd_ = false;
  bool reportedAfterEnd_ = false;
};

// Reads the whole file; a file that cannot be read is a problem at line 0.
HexImage ReadIntelHexFile(const std::string& path);

}  // namespace q73::conversion
