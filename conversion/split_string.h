// Splitting a text at a separator into its non-empty pieces, in order.
//
// "a,,b" split at "," gives a and b; ",,," and "" give nothing; "abc" gives abc. After a
// match the search goes on behind the whole separator, so "aXYbXY" at "XY" gives a and b.
// The separator must not be empty.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace q73::conversion {

// Appends the pieces to the end of pieces.
void SplitString(std::string_view text, std::string_view separator, std::vector<std::string>& pieces);

// The same pieces as views into text, for callers that only look at them.
std::vector<std::string_view> SplitStringViews(std::string_view text, std::string_view separator);

}  // namespace q73::conversion
