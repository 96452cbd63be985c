/*
 * Checks the path from a parameter text to the hex records that are burnt, and the messages about
 * what was refused or altered. A section needs exactly 100 values, of which the first 96 become
 * six records of 16 bytes. CollectParameterRecords extracts the sections, converts them and sorts
 * problems into rejections, odd values and odd values that are not burnt. The text helpers then
 * turn those results into lines for the user. Expected records and messages are compared
 * literally, so a change of format or wording shows up here.
 */
#include "conversion/parameter_records.h"

#include <gtest/gtest.h>

#include "conversion/parameter_conversion.h"

namespace q73::conversion {
namespace {

std::string Values(int first, int count, int step = 1, const char* separator = " ") {
  std::string text;
  for (int i = 0; i < count; ++i) {
    if (i > 0)
      text += separator;
    text += std::to_string(first + i * step);
  }
  return text;
}

std::string Repeat(const std::string& value, int count) {
  std::string text;
  for (int i = 0; i < count; ++i)
    text += (i ? " " : "") + value;
  return text;
}

TEST(BuildParameterRecords, ValuesOneToHundredGiveTheSixKnownRecords) {
  std::vector<std::string> records;
  // Values 97 to 100 are required but appear in no record. The checksum is the two's complement of
  // the byte sum: for the first record 0x10 + 0xB0 + 0x00 + 0x00 plus 1 to 16 (0x88) gives 0x148,
  // and 0x100 - 0x48 is B8.
  ASSERT_TRUE(BuildParameterRecords(0xB000, Values(1, 100), records));
  EXPECT_EQ(records, (std::vector<std::string>{
                         ":10B000000102030405060708090A0B0C0D0E0F10B8",
                         ":10B010001112131415161718191A1B1C1D1E1F20A8",
                         ":10B020002122232425262728292A2B2C2D2E2F3098",
                         ":10B030003132333435363738393A3B3C3D3E3F4088",
                         ":10B040004142434445464748494A4B4C4D4E4F5078",
                         ":10B050005152535455565758595A5B5C5D5E5F6068",
                     }));
}

TEST(BuildParameterRecords, LastRecordOfAFullSection) {
  std::vector<std::string> records;
  ASSERT_TRUE(BuildParameterRecords(0xD800, Repeat("255", 100), records));
  // The sixth record starts 5 * 16 = 0x50 bytes behind the section's base address, hence D850.
  EXPECT_EQ(records.back(), ":10D85000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFD8");
  std::vector<std::string> zeros;
  ASSERT_TRUE(BuildParameterRecords(0xB000, Repeat("0", 100), zeros));
  EXPECT_EQ(zeros.front(), ":10B000000000000000000000000000000000000040");
}

TEST(BuildParameterRecords, AcceptsExactlyHundredBlankSeparatedValues) {
  struct Case {
    const char* what;
    std::string list;
    bool accepted;
  };
  const Case cases[] = {
      {"99 values", Values(1, 99), false},
      {"101 values", Values(1, 101), false},
      {"empty list", "", false},
      {"tabs do not separate", Values(1, 100, 1, "\t"), false},
      {"runs of blanks and blanks at the ends", "  " + Values(1, 100, 1, "   ") + "  ", true},
  };
  for (const Case& c : cases) {
    // The entry already present shows both outcomes: success appends six records behind it (7),
    // and refusal leaves the vector at its old size (1).
    std::vector<std::string> records = {"kept"};
    EXPECT_EQ(BuildParameterRecords(0xB000, c.list, records), c.accepted) << c.what;
    EXPECT_EQ(records.size(), c.accepted ? 7u : 1u) << c.what;
  }
}

TEST(BuildParameterRecords, ChecksumMakesEveryRecordSumToZero) {
  std::vector<std::string> records;
  // Steps of 37 run past 255 from the seventh value on (7 + 6 * 37 = 229, then 266), so the
  // checksum has to be built from the reduced bytes, not the parsed values.
  ASSERT_TRUE(BuildParameterRecords(0xC800, Values(7, 100, 37), records));
  for (const std::string& record : records) {
    ASSERT_EQ(record.size(), kRecordLength);
    unsigned sum = 0;
    // Starts at 1 to skip the colon; from there each pair of digits is one byte, the checksum
    // included.
    for (size_t i = 1; i < record.size(); i += 2) {
      sum += static_cast<unsigned>(std::stoul(record.substr(i, 2), nullptr, 16));
    }
    EXPECT_EQ(sum % 256, 0u) << record;
  }
}

TEST(ValueToByte, ReadsLikeAtoiAndKeepsTheLowByte) {
  struct Case {
    const char* text;
    std::int32_t value;
    std::uint8_t byte;
  };
  // Parsing skips leading whitespace, takes one optional sign and stops at the first non-digit.
  // Out-of-range numbers clamp to the 32-bit limits before the low byte is taken: 300 is 0x12C and
  // gives 2C, while 2147483648 clamps to 0x7FFFFFFF and gives FF.
  const Case cases[] = {
      {"255", 255, 0xFF},
      {"256", 256, 0x00},
      {"300", 300, 0x2C},
      {"-1", -1, 0xFF},
      {"12abc", 12, 0x0C},
      {"abc", 0, 0x00},
      {"+7", 7, 0x07},
      {"\t\n 42", 42, 0x2A},
      {"- 5", 0, 0x00},
      {"", 0, 0x00},
      {"2147483647", 2147483647, 0xFF},
      {"2147483648", 2147483647, 0xFF},
      {"99999999999999999999999", 2147483647, 0xFF},
      {"-2147483648", -2147483647 - 1, 0x00},
      {"-2147483649", -2147483647 - 1, 0x00},
      {"-99999999999999999999999", -2147483647 - 1, 0x00},
      {"4294967297", 2147483647, 0xFF},  // Not wrapped to 1.
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseDecimalValue(c.text), c.value) << c.text;
    EXPECT_EQ(ValueToByte(c.text), c.byte) << c.text;
  }
}

TEST(CollectParameterRecords, ConvertsSectionZeroAlwaysAndTheOthersWhenPresent) {
  const std::string text = "[\"mem0:" + Values(1, 100) + "\",\"mem2:" + Values(1, 99) +
                           "\",\"mem5:" + Values(1, 100) + "\"]";
  const ParameterRecordList list = CollectParameterRecords(text);
  ASSERT_TRUE(list.ok);
  // Two accepted sections of six records each. The refused mem2 adds none and does not clear ok,
  // so mem5 follows mem0 directly at index 6. The absent mem1, mem3 and mem4 cause no rejection.
  ASSERT_EQ(list.records.size(), 12u);
  EXPECT_EQ(list.records[0].substr(0, 7), ":10B000");
  EXPECT_EQ(list.records[6].substr(0, 7), ":10D800");
  ASSERT_EQ(list.rejections.size(), 1u);
  EXPECT_EQ(list.rejections[0].section, 2);
  EXPECT_EQ(list.rejections[0].valueList, Values(1, 99));
}

TEST(CollectParameterRecords, ATextWithoutAnySectionKeyIsNoParameterText) {
  for (const std::string text : {"", "PNG\x89\r\n", "mem6:1 2 3", "MEM0:\"1 2\""}) {
    const ParameterRecordList list = CollectParameterRecords(text);
    EXPECT_FALSE(list.ok) << text;
    EXPECT_TRUE(list.notParameterText) << text;
    EXPECT_EQ(list.error, "不是 Sonavia 参数文件:文件里没有 mem0: 到 mem5: 中的任何一段");
  }
  // A key anywhere, even where it feeds nothing: a parameter text whose section 0 is missing.
  const ParameterRecordList list = CollectParameterRecords("mem3:\"1 2\"");
  // The key at the very start selects no value list, yet it marks the text as a parameter text.
  // Section 0 is converted even when absent, so its empty list is what gets rejected.
  ASSERT_TRUE(list.ok);
  ASSERT_EQ(list.rejections.size(), 1u);
  EXPECT_EQ(list.rejections[0].section, 0);
  EXPECT_EQ(list.rejections[0].valueList, "");
}

// The bytes stay what atoi makes of each value; what is not a plain decimal integer from 0
// to 255 is reported, with what it became.
TEST(CollectParameterRecords, ValuesThatAreNotBytesAreReportedAndBurntAsBefore) {
  struct Case {
    std::string value;
    // True for anything but plain digits from 0 to 255: leading zeros pass, while a sign, a
    // fraction or trailing letters count as odd even if the resulting byte looks right, as with
    // "+5".
    bool odd;
    std::uint8_t byte;
    const char* hex;  // The byte as the record writes it.
  };
  const Case cases[] = {
      {"0", false, 0, "00"},   {"255", false, 255, "FF"}, {"007", false, 7, "07"},
      {"256", true, 0, "00"},  {"300", true, 44, "2C"},   {"1000", true, 232, "E8"},
      {"-1", true, 255, "FF"}, {"-5", true, 251, "FB"},   {"12.5", true, 12, "0C"},
      {"0x10", true, 0, "00"}, {"1e2", true, 1, "01"},    {"abc", true, 0, "00"},
      {"+5", true, 5, "05"},   {"１２", true, 0, "00"},   {"12abc", true, 12, "0C"},
  };
  for (const Case& c : cases) {
    const std::string text = "\"mem3:" + c.value + " " + Values(2, 99) + "\"";
    const ParameterRecordList list = CollectParameterRecords(text);
    ASSERT_TRUE(list.ok) << c.value;
    ASSERT_EQ(list.records.size(), 6u) << c.value;
    // The first data byte follows nine characters: the colon, two digits of length, four of
    // address and two of type.
    EXPECT_EQ(list.records[0].substr(9, 2), c.hex) << c.value;
    if (c.odd) {
      // The position is zero-based here; the user-facing lines count from 1.
      EXPECT_EQ(list.oddValues, (std::vector<OddValue>{{3, 0, c.value, c.byte}})) << c.value;
    } else {
      EXPECT_TRUE(list.oddValues.empty()) << c.value;
    }
  }
  // Each section's odd values on one line: the first few, then only how many.
  std::string many = "\"mem3:300 -5 abc ";
  // Fills the list up to 100 values. Indexes 3 to 7 are 999, which with the three values in front
  // makes eight odd ones; 999 is 0x3E7, so each is written as 0xE7 = 231.
  for (int i = 3; i < 100; ++i) {
    many += i < 8 ? "999 " : "1 ";
  }
  const ParameterRecordList list =
      CollectParameterRecords(many + "\",\"mem5:" + Values(1, 99) + "\"");
  // Five of the eight are spelled out, and the ellipsis stands for the rest.
  EXPECT_EQ(OddValueLines(list.oddValues),
            std::vector<std::string>{"mem3:8 个值不是 0 到 255 的整数:第 1 个 \"300\" 写成 44,"
                                     "第 2 个 \"-5\" 写成 251,第 3 个 \"abc\" 写成 0,"
                                     "第 4 个 \"999\" 写成 231,第 5 个 \"999\" 写成 231,……"});
  // A rejected section's values reach no record, and are not reported as odd (mem0 is missing
  // and mem5 has 99 values).
  ASSERT_EQ(list.rejections.size(), 2u);
  EXPECT_EQ(list.rejections[1].section, 5);
}

// Only values 1 to 96 reach a record: an odd value among 97 to 100 is told apart, once, and is
// no odd value of what is burnt.
TEST(CollectParameterRecords, OddValuesAmongTheLastFourReachNoDeviceAndAreToldApart) {
  struct Case {
    int position;  // 1 to 100, as the user counts.
    bool burnt;
  };
  const Case cases[] = {{1, true}, {96, true}, {97, false}, {99, false}, {100, false}};
  for (const Case& c : cases) {
    std::string values;
    for (int i = 1; i <= 100; ++i) {
      if (i > 1) {
        values += ' ';
      }
      values += i == c.position ? std::string("300") : std::to_string(i);
    }
    const ParameterRecordList list = CollectParameterRecords("\"mem3:" + values + "\"");
    ASSERT_TRUE(list.ok) << c.position;
    // 300 - 256 = 44, reported in one list or the other but never in both. The boundary lies
    // between positions 96 and 97.
    const std::vector<OddValue> odd{{3, c.position - 1, "300", 44}};
    EXPECT_EQ(list.oddValues, c.burnt ? odd : std::vector<OddValue>{}) << c.position;
    EXPECT_EQ(list.oddValuesNotBurnt, c.burnt ? std::vector<OddValue>{} : odd) << c.position;
  }
  // Every section's in one line.
  const ParameterRecordList list = CollectParameterRecords(
      "\"mem0:" + Values(1, 98) + " abc 100\",\"mem5:" + Values(1, 96) + " -1 98 99 1000\"");
  EXPECT_TRUE(list.oddValues.empty());
  EXPECT_EQ(NotBurntLine(list.oddValuesNotBurnt),
            "mem0 第 99 个 \"abc\"、mem5 第 97 个 \"-1\"、mem5 第 100 个 \"1000\" "
            "不写入设备(每个存储区只有前 96 个值写入设备)");
  EXPECT_EQ(NotBurntLine({}), "");
}

TEST(RejectionText, AtMostTheFirst200CharactersAndTheCount) {
  EXPECT_EQ(RejectionText(""), "");
  EXPECT_EQ(RejectionText(Values(1, 10)), Values(1, 10));
  std::string million;
  million.reserve(2'000'000);
  for (int i = 0; i < 1'000'000; ++i) {
    million += "1 ";
  }
  // The 200 characters kept here are 100 values with their blanks, whereas the count covers the
  // whole list.
  EXPECT_EQ(RejectionText(million), million.substr(0, 200) + "…(共 1,000,000 个值)");
  // Characters, not bytes: a value list of Chinese is not cut inside a character.
  std::string chinese;
  for (int i = 0; i < 300; ++i) {
    chinese += "值 ";
  }
  const std::string shown = RejectionText(chinese);
  // Each "值 " is two characters but four bytes in UTF-8, so 200 characters are 100 pairs, or 400
  // bytes. Cutting at 200 bytes would show only half as much.
  EXPECT_EQ(shown, chinese.substr(0, 100 * 4) + "…(共 300 个值)");
}

TEST(CollectParameterRecords, AMissingQuoteStopsEverythingAndNamesTheSection) {
  // The leading "x " matters: a key at the very start of a piece selects nothing, so the missing
  // quote would not be reached.
  const ParameterRecordList list = CollectParameterRecords("x mem3:1 2 3");
  EXPECT_FALSE(list.ok);
  EXPECT_TRUE(list.records.empty());
  EXPECT_NE(list.error.find("mem3:"), std::string::npos) << list.error;
}

}  // namespace
}  // namespace q73::conversion
