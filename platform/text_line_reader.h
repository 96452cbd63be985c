// Reads a file line by line, in blocks.
//
// A line ends at LF; a CR right before that LF belongs to the line end. A last line
// without a line end is still a line. Every other byte, NUL and lone CR included, is
// part of the line.
#pragma once

#include <string>
#include <vector>

#include "platform/file_reader.h"

namespace q73::platform {

class TextLineReader {
 public:
  enum class Result { kLine, kEnd, kError };

  explicit TextLineReader(FileReader& file, size_t blockSize = 64 * 1024);

  // The next line, without its line end, replaces the content of line.
  Result ReadLine(std::string& line);

 private:
  FileReader& file_;
  std::vector<char> block_;
  size_t begin_ = 0;
  size_t end_ = 0;
  bool atEnd_ = false;
};

}  // namespace q73::platform
