#include "conversion/split_string.h"

#include <gtest/gtest.h>

namespace q73::conversion {
namespace {

struct SplitCase {
  std::string text;
  std::string separator;
  std::vector<std::string_view> pieces;
};

TEST(SplitString, KeepsNonEmptyPiecesInOrder) {
  const SplitCase cases[] = {
      {"a,,b", ",", {"a", "b"}},
      {",,,", ",", {}},
      {"", ",", {}},
      {"abc", ",", {"abc"}},
      {",a,b,", ",", {"a", "b"}},
      {"aXYbXY", "XY", {"a", "b"}},
      {"aXXXb", "XX", {"a", "Xb"}},  // No overlapping matches: the search goes on behind one.
      {"\"mem0:1 2\"", "\"", {"mem0:1 2"}},
      {"  1   2 ", " ", {"1", "2"}},
      {"1\t2", " ", {"1\t2"}},
  };
  for (const SplitCase& c : cases) {
    EXPECT_EQ(SplitString(c.text, c.separator), c.pieces)
        << "text \"" << c.text << "\" at \"" << c.separator << "\"";
  }
}

TEST(SplitString, StaysLinearWithAMillionSeparators) {
  // The naive "the text becomes what follows" copy takes minutes on this.
  std::string text;
  for (int i = 0; i < 1000000; ++i) {
    text += "12,";
  }
  const std::vector<std::string_view> pieces = SplitString(text, ",");
  ASSERT_EQ(pieces.size(), 1000000u);
  EXPECT_EQ(pieces.back(), "12");
}

}  // namespace
}  // namespace q73::conversion
