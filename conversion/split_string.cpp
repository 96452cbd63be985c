/*
 * Gathers the pieces ForEachPiece finds into a list, and trims blanks. Both functions return
 * views, so the characters behind their argument must outlive the result.
 */
#include "conversion/split_string.h"

namespace q73::conversion {

std::vector<std::string_view> SplitString(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> pieces;
  ForEachPiece(text, separator, [&](std::string_view piece) { pieces.push_back(piece); });
  return pieces;
}

std::string_view Trimmed(std::string_view text) {
  const size_t begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string_view::npos) {
    return {};
  }
  return text.substr(begin, text.find_last_not_of(" \t\r\n") + 1 - begin);
}

}  // namespace q73::conversion
