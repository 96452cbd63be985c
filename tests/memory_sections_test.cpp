/*
 * Pins how ExtractMemorySections splits a text at commas and gives each section the first
 * double-quoted run of a piece holding its key. The key must stand behind at least one other
 * character of its piece, and its own occurrences are cut from the run. A matched piece without a
 * double quote fails the extraction.
 */
#include "conversion/memory_sections.h"

#include <gtest/gtest.h>

namespace q73::conversion {
namespace {

using Lists = std::array<std::string, kSectionCount>;

Lists Extract(const std::string& text) {
  const MemorySections sections = ExtractMemorySections(text);
  EXPECT_TRUE(sections.ok) << text;
  return sections.valueLists;
}

TEST(ExtractMemorySections, TakesTheFirstQuotedRunOfAPieceThatHoldsTheKey) {
  struct Case {
    const char* what;
    std::string text;
    // Short initializers leave the remaining strings empty, so {"1 2 3"} also asserts that the
    // later sections received nothing.
    Lists expected;
  };
  const Case cases[] = {
      {"quoted key and values", "\"mem0:1 2 3\"", {"1 2 3"}},
      {"bracket before the quote", "[\"mem0:1 2 3\"", {"1 2 3"}},
      {"realistic list", "[\"mem0:1 2\",\"mem3:7 8\"]", {"1 2", "", "", "7 8"}},
      {"key at the very start", "mem0:\"1 2 3\"", {}},
      {"key right behind a comma", "x,mem0:\"1 2 3\"", {}},
      {"upper-case key", "\"MEM0:1 2 3\"", {}},
      {"no key at all", "\"1 2 3\",\"4 5\"", {}},
      {"the later piece wins", "\"mem3:1\",\"mem3:2\"", {"", "", "", "2"}},
      {"other text in the first run", "\"other\" \"mem2:1 2\"", {"", "", "other"}},
      {"adjacent quotes skip to the next run", "a mem1:\"\"5 6\"", {"", "5 6"}},
      {"a single quote takes the rest and a blank", "a mem1:\"5 6", {"", "5 6 "}},
      {"commas cut the values", "\"mem0:1,2,3\"", {"1 "}},
      {"keys removed anywhere in the run", "\"mem4:1 mem4:2\"", {"", "", "", "", "1 2"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Extract(c.text), c.expected) << c.what;
  }
}

TEST(ExtractMemorySections, OneRunFeedsEverySectionWhoseKeyItHolds) {
  const Lists lists = Extract("\"mem1:mem2:9 9\"");
  // Each section strips only its own key, so the other key stays in the list as text.
  EXPECT_EQ(lists[1], "mem2:9 9");
  EXPECT_EQ(lists[2], "mem1:9 9");
}

TEST(ExtractMemorySections, FailsOnAMatchedPieceWithoutDoubleQuote) {
  // The comma makes "x mem4:5 6" a piece of its own; its failure counts although mem0 was read.
  const MemorySections sections = ExtractMemorySections("\"mem0:1\",x mem4:5 6");
  EXPECT_FALSE(sections.ok);
  EXPECT_EQ(sections.failedSection, 4);
}

TEST(ExtractMemorySections, KeysAreNamedMemZeroToFive) {
  EXPECT_EQ(SectionKey(0), "mem0:");
  EXPECT_EQ(SectionKey(5), "mem5:");
}

}  // namespace
}  // namespace q73::conversion
