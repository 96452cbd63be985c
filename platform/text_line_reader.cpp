/*
 * Hands out lines from a block buffer that is refilled from the FileReader when used up. The bytes
 * from begin_ to end_ are those read but not yet handed out, and they carry over between calls.
 */
#include "platform/text_line_reader.h"

#include <cstring>

namespace q73::platform {

TextLineReader::TextLineReader(FileReader& file, size_t blockSize)
    : file_(file), block_(blockSize > 0 ? blockSize : 1) {}

TextLineReader::Result TextLineReader::ReadLine(std::string& line) {
  line.clear();
  bool anyByte = false;
  for (;;) {
    if (begin_ < end_) {
      const char* start = block_.data() + begin_;
      const size_t available = end_ - begin_;
      const void* newline = std::memchr(start, '\n', available);
      if (newline != nullptr) {
        const size_t length = static_cast<size_t>(static_cast<const char*>(newline) - start);
        line.append(start, length);
        begin_ += length + 1;
        // Tested on the gathered line, not the block, so a CR that ended the previous block is
        // found too. Only one CR goes.
        if (!line.empty() && line.back() == '\r') {
          line.pop_back();
        }
        return Result::kLine;
      }
      line.append(start, available);
      anyByte = true;
      begin_ = end_;
    }
    if (atEnd_) {
      // "a" without a line end is a line; after "a\n" comes kEnd.
      return anyByte ? Result::kLine : Result::kEnd;
    }
    const std::ptrdiff_t count = file_.Read(block_.data(), block_.size());
    if (count < 0) {
      return Result::kError;
    }
    begin_ = 0;
    end_ = static_cast<size_t>(count);
    atEnd_ = count == 0;
  }
}

}  // namespace q73::platform
