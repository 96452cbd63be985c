/*
 * Fits text into lines of a limited width, as measured by the caller's function. Each stretch
 * between line feeds is cut into pieces after blanks and punctuation, and pieces are gathered
 * until the next would not fit. A piece too wide alone is split between UTF-8 characters.
 */
#include "app/text_wrap.h"

#include <string_view>
#include <vector>

namespace q73::app {

namespace {

// Bytes in a UTF-8 character, told from its first byte: 0xE6 gives 3. A stray continuation byte
// gives 4, so callers clamp the result to the text's end.
size_t CharacterLength(unsigned char lead) {
  return lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 4;
}

// A line may end after these (the blank stays with the text before it).
bool BreaksAfter(std::string_view character) {
  static constexpr std::string_view kAfter[] = {" ", ",", ";", ":",  ")", "。", ",",
                                                ";", ":", ")", "、", "?", "?"};
  for (const std::string_view after : kAfter) {
    if (character == after) {
      return true;
    }
  }
  return false;
}

// The text cut after each place where a line may end.
std::vector<std::string> Pieces(const std::string& text) {
  std::vector<std::string> pieces(1);
  for (size_t at = 0; at < text.size();) {
    const size_t length =
        std::min(CharacterLength(static_cast<unsigned char>(text[at])), text.size() - at);
    const std::string_view character(text.data() + at, length);
    pieces.back().append(character);
    at += length;
    // Only the last blank of a run ends the piece, so no piece starts with leftover blanks.
    const bool moreBlanks = at < text.size() && text[at] == ' ';
    if (BreaksAfter(character) && !moreBlanks) {
      pieces.emplace_back();
    }
  }
  // Text ending at a break leaves an empty last piece; empty text gives no pieces.
  if (pieces.back().empty()) {
    pieces.pop_back();
  }
  return pieces;
}

std::string TrimmedEnd(std::string line) {
  while (!line.empty() && line.back() == ' ') {
    line.pop_back();
  }
  return line;
}

}  // namespace

std::string WrapText(const std::string& text, int most,
                     const std::function<int(const std::string&)>& width) {
  std::string wrapped;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = std::min(text.find('\n', start), text.size());
    std::string line;
    for (const std::string& piece : Pieces(text.substr(start, end - start))) {
      if (!line.empty() && width(TrimmedEnd(line + piece)) > most) {
        wrapped += line + "\n";  // A blank at its end stays: the lines joined are the text.
        line.clear();
      }
      line += piece;
      // A piece too wide alone: broken between its characters.
      while (width(TrimmedEnd(line)) > most && line.size() > 1) {
        size_t fits = 0;
        for (size_t at = 0; at < line.size();) {
          const size_t next = at + CharacterLength(static_cast<unsigned char>(line[at]));
          // The first character is taken even if too wide, so each pass shortens the line. With
          // one unit per byte and most 4, "ab cdefg" becomes "ab ", "cdef" and "g".
          if (at > 0 && width(line.substr(0, next)) > most) {
            break;
          }
          fits = at = std::min(next, line.size());
        }
        if (fits == 0 || fits >= line.size()) {
          break;
        }
        wrapped += line.substr(0, fits) + "\n";
        line.erase(0, fits);
      }
    }
    wrapped += line;
    if (end >= text.size()) {
      break;
    }
    wrapped += "\n";
    start = end + 1;
  }
  return wrapped;
}

}  // namespace q73::app
