#include "conversion/split_string.h"

namespace q73::conversion {

std::vector<std::string_view> SplitString(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> pieces;
  ForEachPiece(text, separator, [&](std::string_view piece) { pieces.push_back(piece); });
  return pieces;
}

}  // namespace q73::conversion
