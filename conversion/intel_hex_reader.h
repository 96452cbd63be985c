// Reads and checks an Intel HEX file: the memory image it describes, and each problem
// with its line number.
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

namespace q73::conversion {

struct HexProblem {
  size_t line = 0;  // 1-based; 0 when the file as a whole is the problem.
  std::string message;
};

struct HexDataChunk {
  std::uint32_t address = 0;  // Full address, extended address records applied.
  std::vector<std::uint8_t> bytes;
};

struct HexImage {
  std::vector<HexDataChunk> chunks;  // In file order.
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
  size_t lineNumber_ = 0;
  std::uint32_t base_ = 0;
  bool sawEnd_ = false;
  bool reportedAfterEnd_ = false;
};

// Reads the whole file; a file that cannot be read is a problem at line 0.
HexImage ReadIntelHexFile(const std::string& path);

}  // namespace q73::conversion
