#include "conversion/split_string.h"

#include <gtest/gtest.h>

namespace q73::conversion {
namespace {

struct SplitCase {
  std::string text;
  std::string separator;
  std::vector<std::string> pieces;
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
    std::vector<std::string> pieces;
    SplitString(c.text, c.separator, pieces);
    EXPECT_EQ(pieces, c.pieces) << "text \"" << c.text << "\" at \"" << c.separator << "\"";
  }
}

TEST(SplitString, AppendsToWhatTheArrayHolds) {
  std::vector<std::string> pieces = {"x"};
  SplitString("a,b", ",", pieces);
  EXPECT_EQ(pieces, (std::vector<std::string>{"x", "a", "b"}));
}

TEST(SplitString, StaysLinearWithAMillionSeparators) {
  // The naive "the text becomes what follows" copy takes minutes on this.
  std::string text;
  for (int i = 0; i < 1000000; ++i) {
    text += "12,";
  }
  std::vector<std::string> pieces;
  SplitString(text, ",", pieces);
  ASSERT_EQ(pieces.size(), 1000000u);
  EXPECT_EQ(pieces.back(), "12");
}

}  // namespace
}  // namespace q73::conversion
