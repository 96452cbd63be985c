// Reading a text file line by line, the one way every reader here does it.
//
// A line ends at LF; a CR right before that LF belongs to the line end. A last line
// without a line end is still a line. Every other byte, NUL and lone CR included, is part
// of the line. The file is read in blocks, so its size does not matter.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/unique_handle.h"

namespace q73::conversion {

struct FileResult {
  bool ok = false;
  // When not ok: the message for the user, naming the file, and on a second line the
  // system's own words for the cause.
  std::string error;
};

// A failed FileResult: "打开文件失败:" and the like, the path, then the cause.
FileResult FileFailure(std::string_view message, const std::string& path, unsigned long cause);

// Calls visit with each line, without its line end, until the end of the file or until
// visit returns false. Fails with "打开文件失败:" or "读取文件失败:" and the path.
FileResult ForEachLine(const std::string& path,
                       const std::function<bool(std::string_view line)>& visit,
                       size_t blockSize = 64 * 1024);

// The same over a file already open for reading; path names it in a message.
FileResult ForEachLineOf(const platform::UniqueHandle& file, const std::string& path,
                         const std::function<bool(std::string_view line)>& visit,
                         size_t blockSize = 64 * 1024);

}  // namespace q73::conversion
