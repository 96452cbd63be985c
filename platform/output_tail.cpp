#include "platform/output_tail.h"

#include <algorithm>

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

// A few bytes more than a line keeps, so that a character cut by the limit at either end can be
// recognised as UTF-8 and dropped whole.
constexpr size_t kKeptBytes = OutputTail::kLongestLine + 4;

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // …

bool IsContinuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The last bytes of text that are at most limit long and start on a character.
std::string_view EndAtCharacter(std::string_view text, size_t limit) {
  if (text.size() <= limit) {
    return text;
  }
  text.remove_prefix(text.size() - limit);
  while (!text.empty() && IsContinuation(text.front())) {
    text.remove_prefix(1);
  }
  return text;
}

std::string Clean(std::string_view raw, bool cut) {
  std::string_view text = raw;
  // A character cut short at the end, by a line still being written.
  for (size_t drop = 1; drop <= 3 && !IsUtf8(text) && raw.size() > drop; ++drop) {
    if (IsUtf8(raw.substr(0, raw.size() - drop))) {
      text = raw.substr(0, raw.size() - drop);
    }
  }
  for (int i = 0; cut && i < 3 && !text.empty() && IsContinuation(text.front()); ++i) {
    text.remove_prefix(1);  // Its first character lost its start.
  }
  const std::string cleaned = CleanOutputText(text);
  std::string_view line = Trimmed(cleaned);
  if (!cut && line.size() <= OutputTail::kLongestLine) {
    return std::string(line);
  }
  // Of a long line, its end: where a programmer says why it failed.
  return std::string(kEllipsis) +
         std::string(Trimmed(EndAtCharacter(line, OutputTail::kLongestLine - kEllipsis.size())));
}

}  // namespace

void OutputTail::Add(std::string_view bytes) {
  const std::lock_guard<std::mutex> lock(mutex_);
  for (;;) {
    const size_t end = bytes.find_first_of("\r\n");
    current_.bytes.append(bytes.substr(0, end));
    if (current_.bytes.size() > 2 * kKeptBytes) {
      // Only the line's end is kept: its start goes, once, in large pieces.
      current_.bytes.erase(0, current_.bytes.size() - kKeptBytes);
      current_.cut = true;
    }
    if (end == std::string_view::npos) {
      return;
    }
    if (!Trimmed(current_.bytes).empty()) {
      lastLine_ = std::move(current_);
    }
    current_ = Line();
    bytes.remove_prefix(end + 1);
  }
}

std::string OutputTail::LastLine() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  const Line& line = Trimmed(current_.bytes).empty() ? lastLine_ : current_;
  const std::string_view bytes(line.bytes);
  return Clean(bytes.substr(bytes.size() - std::min(bytes.size(), kKeptBytes)),
               line.cut || bytes.size() > kKeptBytes);
}

}  // namespace q73::platform
