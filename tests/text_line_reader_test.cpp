/*
 * Runs TextLineReader over small files at several block sizes, expecting the same lines each time,
 * and checks that FileReader refuses to open a missing file or a folder. ReadAllLines joins the
 * two: it opens the file, then collects lines until the reader returns something other than a
 * line.
 */
#include "platform/text_line_reader.h"

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace q73::platform {
namespace {

std::vector<std::string> ReadAllLines(const std::string& path, size_t blockSize) {
  FileReader file;
  EXPECT_TRUE(file.Open(path));
  TextLineReader reader(file, blockSize);
  std::vector<std::string> lines;
  std::string line;
  while (reader.ReadLine(line) == TextLineReader::Result::kLine) {
    lines.push_back(line);
  }
  return lines;
}

TEST(TextLineReader, EndsLinesAtLfAndDropsOnlyTheCrBeforeIt) {
  using namespace std::string_literals;
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
  };
  // The NUL case needs the s suffix: a string made from a plain literal would end at the first
  // NUL, leaving only "a".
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

TEST(FileReader, RefusesMissingFilesAndDirectories) {
  test::ScratchFolder folder;
  FileReader file;
  EXPECT_FALSE(file.Open(folder.Path("missing.txt")));
  // An empty name yields the scratch folder itself.
  EXPECT_FALSE(file.Open(folder.Path("")));
}

}  // namespace
}  // namespace q73::platform
