#include "conversion/split_string.h"

namespace q73::conversion {

namespace {

// Calls emit for each non-empty piece; one pass over the text.
template <typename Emit>
void ForEachPiece(std::string_view text, std::string_view separator, Emit emit) {
  size_t start = 0;
  // An empty separator would match everywhere; the text then stays whole.
  while (!separator.empty()) {
    const size_t found = text.find(separator, start);
    if (found == std::string_view::npos) {
      break;
    }
    if (found > start) {
      emit(text.substr(start, found - start));
    }
    start = found + separator.size();
  }
  if (start < text.size()) {
    emit(text.substr(start));
  }
}

}  // namespace

void SplitString(std::string_view text, std::string_view separator, std::vector<std::string>& pieces) {
  ForEachPiece(text, separator, [&](std::string_view piece) { pieces.emplace_back(piece); });
}

std::vector<std::string_view> SplitStringViews(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> pieces;
  ForEachPiece(text, separator, [&](std::string_view piece) { pieces.push_back(piece); });
  return pieces;
}

}  // namespace q73::conversion
