#include "platform/output_tail.h"

namespace q73::platform {

namespace {

std::string_view Trimmed(std::string_view line) {
  const size_t end = line.find_last_not_of(" \t\r\n\v\f");
  if (end == std::string_view::npos) {
    return {};
  }
  const size_t begin = line.find_first_not_of(" \t\r\n\v\f");
  return line.substr(begin, end + 1 - begin);
}

}  // namespace

void OutputTail::Add(std::string_view bytes) {
  const std::lock_guard<std::mutex> lock(mutex_);
  for (;;) {
    const size_t newline = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, newline);
    current_.append(piece.substr(0, kLongestLine - std::min(kLongestLine, current_.size())));
    if (newline == std::string_view::npos) {
      return;
    }
    if (const std::string_view line = Trimmed(current_); !line.empty()) {
      lastLine_ = line;
    }
    current_.clear();
    bytes.remove_prefix(newline + 1);
  }
}

std::string OutputTail::LastLine() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  const std::string_view unfinished = Trimmed(current_);
  return std::string(unfinished.empty() ? std::string_view(lastLine_) : unfinished);
}

}  // namespace q73::platform
