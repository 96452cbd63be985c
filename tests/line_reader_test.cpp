/*
 * Reads one set of bytes forward and backward and expects the same lines from both. Read is an
 * owned copy of what a reader hands out, and Forward and Backward gather these copies in file
 * order, so both can be compared with one expected list. The later tests drive the ForwardLines
 * and BackwardLines readers directly, to check reading between two offsets, stopping early, and
 * lines over the length limit.
 */
#include "record/line_reader.h"

#include <gtest/gtest.h>

#include <tuple>

#include "platform/file_system.h"
#include "tests/test_support.h"

namespace q73::record {
namespace {

using namespace std::string_literals;

// Owns its text, so it can be kept after the reader has moved on. PrintTo gives the text's size
// instead of the text, as a failed case may hold lines of some 200 KB.
struct Read {
  std::uint64_t start;
  std::string text;
  bool ended;
  bool operator==(const Read&) const = default;
  friend void PrintTo(const Read& read, std::ostream* out) {
    *out << read.start << ":" << read.text.size() << (read.ended ? " ended" : " torn");
  }
};

std::vector<Read> Forward(const platform::UniqueHandle& file, std::uint64_t from = 0) {
  std::vector<Read> lines;
  EXPECT_EQ(ForEachLineForward(file, from,
                               [&](const FileLine& line) {
                                 lines.push_back({line.start, std::string(line.text), line.ended});
                                 return true;
                               }),
            LinesRead::kToTheEnd);
  return lines;
}

// Lines arrive last first, so each goes in at the front to bring the list back to file order.
std::vector<Read> Backward(const platform::UniqueHandle& file) {
  std::vector<Read> lines;
  EXPECT_EQ(ForEachLineBackward(
                file,
                [&](const FileLine& line) {
                  lines.insert(lines.begin(), {line.start, std::string(line.text), line.ended});
                  return true;
                }),
            LinesRead::kToTheEnd);
  return lines;
}

// Forward and backward give the same lines, where they start, and whether an LF ends them,
// whatever their length against the blocks the file is read in.
TEST(LineReader, ForwardAndBackwardGiveTheSameLines) {
  const std::string longLine(200 * 1024 + 7, 'x');  // Across four blocks.
  const std::string nuls(3 * 64 * 1024, '\0');      // As a full disk leaves them.
  std::string manyShort;
  std::vector<Read> manyShortLines;
  for (int i = 0; i < 30000; ++i) {
    manyShortLines.push_back({manyShort.size(), std::to_string(i) + "\r", true});
    manyShort += std::to_string(i) + "\r\n";
  }
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<Read> lines;
  };
  // Starts are byte offsets. In the long-line case "a\n" fills 0 and 1, the long line starts at 2,
  // its LF is at its size + 2, and "b" follows at size + 3.
  const Case cases[] = {
      {"an empty file", "", {}},
      {"one empty line", "\n", {{0, "", true}}},
      {"a last line without its LF", "a\r\nbc", {{0, "a\r", true}, {3, "bc", false}}},
      {"empty lines", "\n\nx\n", {{0, "", true}, {1, "", true}, {2, "x", true}}},
      {"a lone CR", "a\rb\r", {{0, "a\rb\r", false}}},
      {"a long line between short ones",
       "a\n" + longLine + "\nb\n",
       {{0, "a", true}, {2, longLine, true}, {longLine.size() + 3, "b", true}}},
      {"a long tail of NULs without an LF", "a\n" + nuls, {{0, "a", true}, {2, nuls, false}}},
      {"a line feed on a block's edge",
       std::string(64 * 1024 - 1, 'y') + "\nz",
       {{0, std::string(64 * 1024 - 1, 'y'), true}, {64 * 1024, "z", false}}},
      {"many short lines", manyShort, manyShortLines},
  };
  test::ScratchFolder folder;
  for (const Case& c : cases) {
    test::WriteBytes(folder.Path("lines"), c.bytes);
    const platform::UniqueHandle file = platform::OpenForReading(folder.Path("lines"));
    ASSERT_TRUE(file);
    EXPECT_EQ(Forward(file), c.lines) << c.what;
    EXPECT_EQ(Backward(file), c.lines) << c.what;
  }
}

TEST(LineReader, ReadsFromAPlaceToAnEndAndStopsWhenTold) {
  test::ScratchFolder folder;
  test::WriteBytes(folder.Path("lines"), "one\ntwo\nthree\nfour");
  const platform::UniqueHandle file = platform::OpenForReading(folder.Path("lines"));
  // Offset 4 is where "two" starts, and the starts reported still count from the beginning of the
  // file, not from there.
  EXPECT_EQ(Forward(file, 4),
            (std::vector<Read>{{4, "two", true}, {8, "three", true}, {14, "four", false}}));
  // The end is exclusive: "three" starts at 8, so an end of 10 leaves the bytes 8 and 9, "th".
  ForwardLines upTo(file, 4, 10);  // A line cut by the end is not ended.
  EXPECT_EQ(upTo.Next()->text, "two");
  const std::optional<FileLine> cut = upTo.Next();
  EXPECT_EQ(cut->text, "th");
  EXPECT_FALSE(cut->ended);
  EXPECT_FALSE(upTo.Next());
  BackwardLines before(file, 8);  // Back from the end of "two\n".
  EXPECT_EQ(before.Next()->text, "two");
  // Each Next() moves on, so this one reads "one", and the call after it finds the start of the
  // file.
  EXPECT_TRUE(before.Next()->ended);
  EXPECT_FALSE(before.Next());
  int seen = 0;
  // The callback returns true for "four" and false for "three". The line that stops the reading
  // has been handed over too, hence two seen.
  EXPECT_EQ(ForEachLineBackward(file, [&](const FileLine&) { return ++seen < 2; }),
            LinesRead::kStopped);
  EXPECT_EQ(seen, 2);
}

// A line too long to be ours (a full disk's run of NULs) comes without its text whichever way it
// is read, and the lines around it as they are: no reader holds its bytes.
TEST(LineReader, ALineTooLongToBeOursComesWithoutItsText) {
  test::ScratchFolder folder;
  // One byte over the limit is enough to make a line overlong.
  const std::string nuls(kLongestLine + 1, '\0');
  test::WriteBytes(folder.Path("lines"), "a\n" + nuls + "\nb\n" + nuls);
  const platform::UniqueHandle file = platform::OpenForReading(folder.Path("lines"));
  BackwardLines back(file);
  // Only the text is withheld: start and ended must still be exact. The first run starts at 2 and
  // its LF is at its size + 2, so "b" is at size + 3 and the last run, which has no LF, at size +
  // 5.
  for (const auto& [start, text, ended, overlong] :
       {std::tuple<std::uint64_t, std::string, bool, bool>{nuls.size() + 5, "", false, true},
        {nuls.size() + 3, "b", true, false},
        {2, "", true, true},
        {0, "a", true, false}}) {
    const std::optional<FileLine> line = back.Next();
    ASSERT_TRUE(line) << start;
    EXPECT_EQ(line->start, start);
    EXPECT_EQ(line->text, text) << start;
    EXPECT_EQ(line->ended, ended) << start;
    EXPECT_EQ(line->overlong, overlong) << start;
  }
  EXPECT_FALSE(back.Next());
  ForwardLines forward(file);
  // The same four lines the other way round; an overlong line must not shift the offsets of those
  // after it.
  for (const auto& [start, text, ended, overlong] :
       {std::tuple<std::uint64_t, std::string, bool, bool>{0, "a", true, false},
        {2, "", true, true},
        {nuls.size() + 3, "b", true, false},
        {nuls.size() + 5, "", false, true}}) {
    const std::optional<FileLine> line = forward.Next();
    ASSERT_TRUE(line) << start;
    EXPECT_EQ(line->start, start);
    EXPECT_EQ(line->text, text) << start;
    EXPECT_EQ(line->ended, ended) << start;
    EXPECT_EQ(line->overlong, overlong) << start;
  }
  EXPECT_FALSE(forward.Next());
}

}  // namespace
}  // namespace q73::record
