/*
 * Runs ForEachLine over small files written byte for byte and compares the lines its callback
 * receives. ReadAllLines gathers them for a chosen block size, so one table of cases is read with
 * line ends falling both inside a block and between two. The second test covers the other ways
 * out: a callback that asks to stop, and a path that cannot be read.
 */
#include "conversion/line_file.h"

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace q73::conversion {
namespace {

// The callback returns true to go on. It copies each line because a view is only good while the
// buffer behind it is.
std::vector<std::string> ReadAllLines(const std::string& path, size_t blockSize) {
  std::vector<std::string> lines;
  const FileResult read = ForEachLine(
      path,
      [&](std::string_view line) {
        lines.emplace_back(line);
        return true;
      },
      blockSize);
  EXPECT_TRUE(read.ok) << read.error;
  return lines;
}

TEST(ForEachLine, EndsLinesAtLfAndDropsOnlyTheCrBeforeIt) {
  using namespace std::string_literals;
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
  };
  // The NUL case needs the s suffix: a plain literal turned into a string would stop at its first
  // NUL, leaving just "a".
  const Case cases[] = {
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"LF", "a\nb\n", {"a", "b"}},
      {"last line without end", "a\nb", {"a", "b"}},
      {"empty lines are lines", "\n\r\n\nx", {"", "", "", "x"}},
      {"empty file", "", {}},
      {"lone CR is kept", "a\rb\r", {"a\rb\r"}},
      {"CR CR LF drops one CR", "a\r\r\n", {"a\r"}},
      {"NUL bytes are kept", "a\0b\n\0"s, {"a\0b"s, "\0"s}},
  };
  test::ScratchFolder folder;
  for (const Case& c : cases) {
    const std::string path = folder.Path("lines.txt");
    test::WriteBytes(path, c.bytes);
    // Tiny blocks put every line end across a block boundary at least once.
    for (size_t blockSize : {1u, 2u, 3u, 64u * 1024u}) {
      EXPECT_EQ(ReadAllLines(path, blockSize), c.lines) << c.what << ", block " << blockSize;
    }
  }
}

TEST(ForEachLine, StopsWhenAskedAndNamesAFileItCannotOpen) {
  test::ScratchFolder folder;
  const std::string path = folder.Path("lines.txt");
  test::WriteBytes(path, "a\nb\nc\n");
  std::vector<std::string> seen;
  // Returning false at "b" still delivers "b" but not "c", and stopping early is no failure.
  EXPECT_TRUE(ForEachLine(path, [&](std::string_view line) {
                seen.emplace_back(line);
                return line != "b";
              }).ok);
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));

  const std::pair<std::string, unsigned long> unreadable[] = {
      {folder.Path("missing.txt"), test::kFileNotFound}, {folder.Path(""), test::kOpenedAFolder}};
  for (const auto& [path, cause] : unreadable) {
    const FileResult read = ForEachLine(path, [](std::string_view) { return true; });
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.error, "打开文件失败:" + path + test::Reason(cause));
  }
}

}  // namespace
}  // namespace q73::conversion
