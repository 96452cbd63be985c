#include "platform/output_tail.h"

#include "platform/text_decoding.h"

namespace q73::platform {

namespace {

// Blanks and control characters (a NUL, an escape): nothing that makes a line of text.
bool IsBlank(char c) {
  return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F;
}

std::string_view Trimmed(std::string_view line) {
  while (!line.empty() && IsBlank(line.front())) {
    line.remove_prefix(1);
  }
  while (!line.empty() && IsBlank(line.back())) {
    line.remove_suffix(1);
  }
  return line;
}

// A few bytes more than a line keeps, so that the last character cut by the limit can be
// recognised as UTF-8 and dropped whole.
constexpr size_t kKeptBytes = OutputTail::kLongestLine + 4;

std::string Clean(std::string_view raw) {
  std::string_view text = raw;
  for (size_t drop = 1; drop <= 3 && !IsUtf8(text) && raw.size() > drop; ++drop) {
    if (IsUtf8(raw.substr(0, raw.size() - drop))) {
      text = raw.substr(0, raw.size() - drop);
    }
  }
  const std::string cleaned = CleanOutputText(text);
  return std::string(Trimmed(CutAtCharacter(cleaned, OutputTail::kLongestLine)));
}

}  // namespace

void OutputTail::Add(std::string_view bytes) {
  const std::lock_guard<std::mutex> lock(mutex_);
  for (;;) {
    const size_t newline = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, newline);
    current_.append(piece.substr(0, kKeptBytes - std::min(kKeptBytes, current_.size())));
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
  return Clean(unfinished.empty() ? std::string_view(lastLine_) : unfinished);
}

}  // namespace q73::platform
