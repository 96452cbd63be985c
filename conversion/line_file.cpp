/*
 * Splits a file into lines while holding one block and at most one unfinished line in memory.
 * ForEachLine opens the file and hands it to ForEachLineOf, which reads blocks until the end, an
 * error or a visit that returns false; stopping early counts as success.
 */
#include "conversion/line_file.h"

#include <cstring>
#include <vector>

#include "conversion/texts.h"
#include "platform/file_system.h"
#include "platform/system_error.h"

namespace q73::conversion {

FileResult FileFailure(std::string_view message, const std::string& path, unsigned long cause) {
  return {false, std::string(message) + path + "\n" + platform::SystemErrorText(cause)};
}

FileResult ForEachLine(const std::string& path,
                       const std::function<bool(std::string_view line)>& visit, size_t blockSize) {
  const platform::UniqueHandle file = platform::OpenForReading(path);
  if (!file) {
    return FileFailure(kOpenFileFailed, path, platform::LastSystemError());
  }
  return ForEachLineOf(file, path, visit, blockSize);
}

FileResult ForEachLineOf(const platform::UniqueHandle& file, const std::string& path,
                         const std::function<bool(std::string_view line)>& visit,
                         size_t blockSize) {
  // A block size of 0 becomes 1, since a read into no space would look like the end of the file.
  std::vector<char> block(blockSize > 0 ? blockSize : 1);
  std::string partial;  // The start of a line that runs past the block read so far.
  for (;;) {
    const std::ptrdiff_t count = platform::ReadSome(file, block.data(), block.size());
    if (count < 0) {
      return FileFailure(kReadFileFailed, path, platform::LastSystemError());
    }
    if (count == 0) {
      // No LF ended this line, so a CR at its end stays part of it.
      if (!partial.empty()) {
        visit(partial);
      }
      return {true, {}};
    }
    const char* start = block.data();
    const char* const end = block.data() + count;
    while (const void* found = std::memchr(start, '\n', static_cast<size_t>(end - start))) {
      const char* newline = static_cast<const char*>(found);
      std::string_view line;
      if (partial.empty()) {
        line = std::string_view(start, static_cast<size_t>(newline - start));
      } else {
        // With blocks "ab\nc" and "d\n", the "c" waits in partial and becomes "cd" here. The view
        // given to visit points into partial or the block, so it holds only during the call.
        partial.append(start, newline);
        line = partial;
      }
      if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
      }
      if (!visit(line)) {
        return {true, {}};
      }
      partial.clear();
      start = newline + 1;
    }
    partial.append(start, end);
  }
}

}  // namespace q73::conversion
