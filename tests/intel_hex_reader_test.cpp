#include "conversion/intel_hex_reader.h"

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace q73::conversion {
namespace {

HexImage Read(const std::vector<std::string>& lines) {
  IntelHexReader reader;
  for (const std::string& line : lines) {
    reader.AddLine(line);
  }
  return reader.Finish();
}

TEST(IntelHexReader, ReadsDataAtFullAddresses) {
  const HexImage image = Read({
      ":04B00000DEADBEEF14",
      ":020000040001F9",  // Upper 16 bits 0x0001.
      ":02001000AABB89",
      ":020000021000EC",  // Segment 0x1000: base 0x10000.
      ":0100200055 8A",
      ":00000001FF",
  });
  ASSERT_EQ(image.problems.size(), 1u);  // The blank in ":0100200055 8A".
  EXPECT_EQ(image.problems[0].line, 5u);
  ASSERT_EQ(image.chunks.size(), 2u);
  EXPECT_EQ(image.chunks[0].address, 0xB000u);
  EXPECT_EQ(image.chunks[0].bytes, (std::vector<std::uint8_t>{0xDE, 0xAD, 0xBE, 0xEF}));
  EXPECT_EQ(image.chunks[1].address, 0x10010u);
}

TEST(IntelHexReader, ReportsEachProblemWithItsLine) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    size_t line;
    const char* message;  // Part of the message.
  };
  const Case cases[] = {
      {"bad checksum", {":10B000000000000000000000000000000000000041", ":00000001FF"}, 1, "校验和"},
      {"wrong byte count",
       {":11B000000000000000000000000000000000000040", ":00000001FF"},
       1,
       "字节数"},
      {"bad hex digit",
       {":10B00000000000000000000000000000000000G040", ":00000001FF"},
       1,
       "十六进制"},
      {"odd digit count", {":10B0000", ":00000001FF"}, 1, "奇数"},
      {"unknown type", {":00000006FA", ":00000001FF"}, 1, "类型 06"},
      {"no colon", {"10B000", ":00000001FF"}, 1, "冒号"},
      {"empty line", {":00000001FF", "", ":00000001FF"}, 3, "结束记录之后"},
      {"missing end record", {":10B000000000000000000000000000000000000040"}, 2, "结束记录"},
      {"data after the end",
       {":00000001FF", ":10B000000000000000000000000000000000000040"},
       2,
       "之后"},
      {"short extended address", {":0100000400FB", ":00000001FF"}, 1, "扩展地址"},
  };
  for (const Case& c : cases) {
    const HexImage image = Read(c.lines);
    ASSERT_FALSE(image.valid()) << c.what;
    EXPECT_EQ(image.problems[0].line, c.line) << c.what;
    EXPECT_NE(image.problems[0].message.find(c.message), std::string::npos)
        << c.what << ": " << image.problems[0].message;
  }
}

TEST(IntelHexReader, AcceptsLowerCaseDigitsAndStartAddresses) {
  EXPECT_TRUE(Read({":10b000000000000000000000000000000000000040", ":0400000300001000E9",
                    ":04000005000000CD2A", ":00000001ff"})
                  .valid());
}

TEST(IntelHexReader, ReadsFilesWithCrLfOrLfLineEnds) {
  test::ScratchFolder folder;
  for (const char* end : {"\r\n", "\n"}) {
    const std::string path = folder.Path("a.hex");
    test::WriteBytes(path, std::string(":02B0000001024B") + end + ":00000001FF" + end);
    const HexImage image = ReadIntelHexFile(path);
    EXPECT_TRUE(image.valid()) << (image.valid() ? "" : image.problems[0].message);
    ASSERT_EQ(image.chunks.size(), 1u);
    EXPECT_EQ(image.chunks[0].bytes, (std::vector<std::uint8_t>{1, 2}));
  }
  EXPECT_EQ(ReadIntelHexFile(folder.Path("none.hex")).problems[0].line, 0u);
}

}  // namespace
}  // namespace q73::conversion
