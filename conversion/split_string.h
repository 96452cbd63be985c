// Splitting a text at a separator into its non-empty pieces, in order, and taking off the
// blanks around a piece.
//
// "a,,b" split at "," gives a and b; ",,," and "" give nothing; "abc" gives abc. After a
// match the search goes on behind the whole separator, so "aXYbXY" at "XY" gives a and b.
// The separator must not be empty.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace q73::conversion {

// Calls visit(piece) for each non-empty piece, in one pass and without storing them.
template <typename Visit>
void ForEachPiece(std::string_view text, std::string_view separator, Visit visit) {
  size_t start = 0;
  // An empty separator would match everywhere; the text then stays whole.
  while (!separator.empty()) {
    const size_t found = text.find(separator, start);
    if (found == std::string_view::npos) {
      break;
    }
    if (found > start) {
      visit(text.substr(start, found - start));
    }
    start = found + separator.size();
  }
  if (start < text.size()) {
    visit(text.substr(start));
  }
}

// The pieces as views into text.
std::vector<std::string_view> SplitString(std::string_view text, std::string_view separator);

// text without the blanks, tabs, CRs and LFs before and after it.
std::string_view Trimmed(std::string_view text);

}  // namespace q73::conversion
