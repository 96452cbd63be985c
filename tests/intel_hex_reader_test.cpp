/*
 * Checks how Intel HEX text becomes sorted, merged byte ranges with a list of problems by line,
 * and how those ranges are split into six memories and a rest. Small builders make records with
 * correct checksums, so that most tables can speak of addresses and values; malformed records are
 * written out by hand. Lines go through the reader one at a time and the result is taken at the
 * end. The range set is also checked directly against a plain byte map, with random records. The
 * later tests build on the reader: they pass its image on to the split and compare two such
 * splits.
 */
#include "conversion/intel_hex_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <ostream>
#include <random>

#include "conversion/hex_range_set.h"
#include "conversion/six_memories.h"
#include "tests/test_support.h"

namespace q73::conversion {

// "0xB000: 01 02; 0xB010: 03" in a failure rather than the raw bytes.
void PrintTo(const HexRanges& ranges, std::ostream* out) {
  // The longest text is "0x", eight digits, a colon and the terminating null, 12 bytes for a
  // 32-bit address.
  char text[16];
  for (const HexRange range : ranges) {
    std::snprintf(text, sizeof text, "0x%X:", range.address);
    *out << text;
    for (const std::uint8_t byte : range.bytes) {
      std::snprintf(text, sizeof text, " %02X", byte);
      *out << text;
    }
    *out << ";";
  }
}

namespace {

// Adds no end record, so a test can leave it out or put lines after it. Finish has to follow the
// last line: only then can a missing end record be known.
HexImage Read(const std::vector<std::string>& lines) {
  IntelHexReader reader;
  for (const std::string& line : lines) {
    reader.AddLine(line);
  }
  return reader.Finish();
}

using Bytes = std::vector<std::uint8_t>;

// A record with its checksum: the tables below read as addresses and values.
std::string Record(unsigned type, unsigned offset, const Bytes& data) {
  // Byte count, address high, address low, type: the order in which a record carries them. The
  // casts keep the low 8 bits, so data may hold at most 255 bytes for the count to be true.
  Bytes body = {static_cast<std::uint8_t>(data.size()), static_cast<std::uint8_t>(offset >> 8),
                static_cast<std::uint8_t>(offset), static_cast<std::uint8_t>(type)};
  body.insert(body.end(), data.begin(), data.end());
  unsigned sum = 0;
  std::string line = ":";
  char hex[4];
  for (const std::uint8_t byte : body) {
    std::snprintf(hex, sizeof hex, "%02X", byte);
    line += hex;
    sum += byte;
  }
  // The checksum brings the sum of all bytes to 0 modulo 256. Record(0, 0x10, {1, 2}) sums 02 00
  // 10 00 01 02 to 0x15, so it ends in EB. The outer mask matters when the sum is already 0 modulo
  // 256: 0x100 would print as three digits.
  std::snprintf(hex, sizeof hex, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
  return line + hex;
}
std::string Data(unsigned offset, const Bytes& data) {
  return Record(0, offset, data);
}
// upper becomes bits 16 to 31 of the addresses that follow: after Linear(1), offset 0x0000 means
// 0x10000. It stays in force until the next address record.
std::string Linear(unsigned upper) {
  return Record(4, 0, {Bytes::value_type(upper >> 8), Bytes::value_type(upper)});
}
// The base is the segment times 16, so Segment(0x1000) gives the same base, 0x10000, as Linear(1).
std::string Segment(unsigned segment) {
  return Record(2, 0, {Bytes::value_type(segment >> 8), Bytes::value_type(segment)});
}
const std::string kEnd = ":00000001FF";

// The lines and the end record.
HexImage ReadFile(std::vector<std::string> lines) {
  // lines is a copy, so the caller's table stays as it is. The end record takes the line number
  // after the last given line.
  lines.push_back(kEnd);
  return Read(lines);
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
  EXPECT_EQ(image.ranges, (HexRanges{{0xB000, {0xDE, 0xAD, 0xBE, 0xEF}}, {0x10010, {0xAA, 0xBB}}}));
}

TEST(IntelHexReader, KeepsDataAsSortedRangesMergedWhereTheyTouch) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    HexRanges ranges;
  };
  // Two cases turn on address arithmetic. 0xFFFE plus two bytes ends at 0xFFFF, so the byte at
  // 0x10000 joins them across the change of upper address. At 0xFFFFFFFF the second byte wraps
  // round to 0; the two stay separate ranges, and the one at 0 sorts first.
  const Case cases[] = {
      {"adjacent records", {Data(0x10, {1, 2}), Data(0x12, {3, 4})}, {{0x10, {1, 2, 3, 4}}}},
      {"a gap between", {Data(0x10, {1}), Data(0x12, {3})}, {{0x10, {1}}, {0x12, {3}}}},
      {"out of order",
       {Data(0x14, {5, 6}), Data(0x10, {1, 2}), Data(0x12, {3, 4})},
       {{0x10, {1, 2, 3, 4, 5, 6}}}},
      {"the same bytes twice", {Data(0xB000, {1, 2}), Data(0xB000, {1, 2})}, {{0xB000, {1, 2}}}},
      {"the same bytes and more",
       {Data(0x10, {1, 2, 3}), Data(0x12, {3, 4, 5})},
       {{0x10, {1, 2, 3, 4, 5}}}},
      {"a record over two earlier ones",
       {Data(0x11, {2}), Data(0x13, {4}), Data(0x10, {1, 2, 3, 4, 5})},
       {{0x10, {1, 2, 3, 4, 5}}}},
      {"across an extended linear address",
       {Linear(0), Data(0xFFFE, {1, 2}), Linear(1), Data(0x0000, {3})},
       {{0xFFFE, {1, 2, 3}}}},
      {"an extended segment address", {Segment(0x1000), Data(0x0010, {5})}, {{0x10010, {5}}}},
      {"past the last address",
       {Linear(0xFFFF), Data(0xFFFF, {1, 2})},
       {{0, {2}}, {0xFFFFFFFF, {1}}}},
      {"a record without data", {Data(0x10, {})}, {}},
  };
  for (const Case& c : cases) {
    const HexImage image = ReadFile(c.lines);
    // gtest evaluates the streamed text only when the check fails, so problems[0] is read only if
    // there is a problem.
    EXPECT_TRUE(image.valid()) << c.what << ": " << image.problems[0].message;
    EXPECT_EQ(image.ranges, c.ranges) << c.what;
  }
}

TEST(IntelHexReader, RecordsInAnyOrderGiveTheSameRanges) {
  // 64 records of 16 bytes from 0xFC00 on, over the 64 KiB boundary.
  auto lines = [](const std::vector<int>& order) {
    std::vector<std::string> lines;
    for (const int n : order) {
      // n = 0 starts at 0xFC00 and n = 63 at 0xFFF0, so the records touch without overlapping and
      // together hold 1024 bytes.
      const unsigned address = 0xFC00 + 16 * static_cast<unsigned>(n);
      Bytes data(16);
      for (size_t i = 0; i < data.size(); ++i) {
        // Neighbouring records start 7 apart in value, so a record put in the wrong place changes
        // the bytes: record 1 begins with 7, record 2 with 14.
        data[i] = static_cast<std::uint8_t>(n * 7 + static_cast<int>(i));
      }
      // Each record brings its own upper address, so its meaning does not depend on the record
      // before it and the order can change freely.
      lines.push_back(Linear(address >> 16));
      lines.push_back(Data(address & 0xFFFF, data));
    }
    return lines;
  };
  std::vector<int> order(64);
  for (int n = 0; n < 64; ++n) {
    order[static_cast<size_t>(n)] = n;
  }
  const HexImage inOrder = ReadFile(lines(order));
  ASSERT_TRUE(inOrder.valid());
  ASSERT_EQ(inOrder.ranges.size(), 1u);
  EXPECT_EQ(inOrder.ranges[0].address, 0xFC00u);
  EXPECT_EQ(inOrder.ranges[0].bytes.size(), 64u * 16);
  std::reverse(order.begin(), order.end());
  EXPECT_EQ(ReadFile(lines(order)).ranges, inOrder.ranges) << "reversed";
  std::vector<int> interleaved;  // Every fifth, then the rest: ranges that meet only later.
  // The first pass takes 0, 5, 10 up to 60, which touch nowhere; later passes extend these pieces,
  // and the last one, from 4 on, closes the gaps.
  for (int start = 0; start < 5; ++start) {
    for (int n = start; n < 64; n += 5) {
      interleaved.push_back(n);
    }
  }
  EXPECT_EQ(ReadFile(lines(interleaved)).ranges, inOrder.ranges) << "interleaved";
}

// A sparse file, a record every other address, keeps a piece per record in blocks that fill
// and split: in address order, backwards or shuffled, the same ranges and the same problems.
TEST(IntelHexReader, SparseRecordsInAnyOrderGiveTheSameRanges) {
  constexpr unsigned kRecords = 1000;
  std::vector<unsigned> order(kRecords);
  for (unsigned n = 0; n < kRecords; ++n) {
    order[n] = n;
  }
  auto lines = [](const std::vector<unsigned>& order) {
    std::vector<std::string> lines;
    for (const unsigned n : order) {
      lines.push_back(Data(2 * n, {static_cast<std::uint8_t>(n)}));
    }
    lines.push_back(Data(2 * 500, {0x55}));  // Another value where record 500 wrote one.
    return lines;
  };
  HexRanges expected;
  for (unsigned n = 0; n < kRecords; ++n) {
    const std::uint8_t byte = static_cast<std::uint8_t>(n);
    // Append is called in rising address order. The odd addresses stay free, so no two bytes touch
    // and each makes a range of its own.
    expected.Append(2 * n, &byte, 1);
  }
  std::vector<std::vector<unsigned>> orders = {order, {order.rbegin(), order.rend()}, order};
  // A fixed seed, so a failure can be repeated with the same library.
  std::shuffle(orders[2].begin(), orders[2].end(), std::mt19937(7));
  for (const std::vector<unsigned>& each : orders) {
    const HexImage image = ReadFile(lines(each));
    ASSERT_EQ(image.problems.size(), 1u);
    EXPECT_EQ(image.problems[0].line, kRecords + 1);
    EXPECT_EQ(image.ranges.size(), kRecords);
    EXPECT_EQ(image.ranges, expected);
  }
  // The gaps filled afterwards, backwards: one range.
  std::vector<std::string> filled = lines(order);
  // Takes off the conflicting record, as this part expects a valid image.
  filled.pop_back();
  // n is unsigned, so it is tested before the decrement: the body sees 999 down to 0. A test for n
  // >= 0 would never end.
  for (unsigned n = kRecords; n-- > 0;) {
    filled.push_back(Data(2 * n + 1, {0xEE}));
  }
  const HexImage image = ReadFile(filled);
  ASSERT_TRUE(image.valid());
  ASSERT_EQ(image.ranges.size(), 1u);
  EXPECT_EQ(image.ranges[0].bytes.size(), 2 * kRecords);
  // Record 999 wrote 999 modulo 256, which is 231, at address 1998; its filler follows at 1999.
  EXPECT_EQ(image.ranges[0].bytes[2 * 999], 999 % 256);
  EXPECT_EQ(image.ranges[0].bytes[2 * 999 + 1], 0xEE);
}

// Records at random places, of random lengths, now and then writing another value where one was
// written: the blocks fill, split and are put in front of each other, and every answer is the
// one a map of byte by byte gives.
TEST(HexRangeSet, AnswersAsAByteMapDoes) {
  // Seeded once, outside the rounds, so the rounds differ from each other while a rerun gives the
  // same records.
  std::mt19937 random(42);
  for (int round = 0; round < 20; ++round) {
    HexRangeSet set;
    std::map<std::uint32_t, std::uint8_t> bytes;
    for (int record = 0; record < 2000; ++record) {
      const std::uint32_t address = random() % 4000;
      const std::size_t count = 1 + random() % 20;
      const bool other = random() % 50 == 0;
      Bytes data(count);
      for (std::size_t i = 0; i < count; ++i) {
        // The value follows from the address, so ordinary records agree wherever they overlap. A
        // record with other set is one higher throughout. If it lands on free addresses it is
        // accepted, and ordinary records that touch it later are the ones that conflict.
        data[i] = static_cast<std::uint8_t>((address + i) * 7 + (other ? 1 : 0));
      }
      std::optional<std::uint32_t> differs;
      // Stops at the lowest differing address, the one Add has to return; no difference leaves
      // differs empty.
      for (std::size_t i = 0; i < count && !differs; ++i) {
        const auto held = bytes.find(address + static_cast<std::uint32_t>(i));
        if (held != bytes.end() && held->second != data[i]) {
          differs = address + static_cast<std::uint32_t>(i);
        }
      }
      ASSERT_EQ(set.Add(address, data.data(), count), differs) << round << " " << record;
      // A record with a single differing byte is refused whole, so the map takes none of its bytes
      // either. In an accepted one, emplace leaves the bytes already held, which are equal.
      if (!differs) {
        for (std::size_t i = 0; i < count; ++i) {
          bytes.emplace(address + static_cast<std::uint32_t>(i), data[i]);
        }
      }
    }
    HexRanges expected;
    for (const auto& [address, byte] : bytes) {
      expected.Append(address, &byte, 1);
    }
    EXPECT_EQ(set.Take(), expected) << round;
  }
}

// What the six memories leave of the ranges, cut in place: intervals inside a range, over
// several, at their edges, and between them.
TEST(HexRanges, RemoveLeavesOnlyWhatLiesOutsideTheIntervals) {
  struct Case {
    const char* what;
    HexRanges ranges;
    std::vector<AddressInterval> intervals;
    HexRanges left;
  };
  // An interval's end is not part of it: {0x11, 0x13} removes 0x11 and 0x12 and leaves 0x13.
  // Removing the last address therefore takes the end 0x100000000, which needs more than 32 bits.
  const Case cases[] = {
      {"inside one range",
       {{0x10, {1, 2, 3, 4, 5}}},
       {{0x11, 0x13}},
       {{0x10, {1}}, {0x13, {4, 5}}}},
      {"two inside one range",
       {{0x10, {1, 2, 3, 4, 5, 6}}},
       {{0x11, 0x12}, {0x13, 0x15}},
       {{0x10, {1}}, {0x12, {3}}, {0x15, {6}}}},
      {"over several ranges",
       {{0x10, {1, 2}}, {0x14, {5}}, {0x16, {7, 8}}},
       {{0x11, 0x17}},
       {{0x10, {1}}, {0x17, {8}}}},
      {"a whole range and the edges of others",
       {{0x10, {1, 2}}, {0x20, {3}}, {0x30, {4, 5}}},
       {{0x11, 0x12}, {0x20, 0x21}, {0x30, 0x31}},
       {{0x10, {1}}, {0x31, {5}}}},
      {"between ranges", {{0x10, {1}}, {0x20, {2}}}, {{0x12, 0x1F}}, {{0x10, {1}}, {0x20, {2}}}},
      {"everything", {{0x10, {1}}, {0x20, {2}}}, {{0, 0x100}}, {}},
      {"the last address",
       {{0xFFFFFFFE, {1, 2}}},
       {{0xFFFFFFFF, 0x100000000}},
       {{0xFFFFFFFE, {1}}}},
  };
  for (const Case& c : cases) {
    // Remove cuts in place and the cases are const, so it works on a copy.
    HexRanges ranges = c.ranges;
    ranges.Remove(c.intervals);
    EXPECT_EQ(ranges, c.left) << c.what;
  }
}

TEST(IntelHexReader, RecordsThatWriteAnotherValueWhereOneWasWrittenAreAProblem) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    size_t line;
    const char* address;
  };
  // The address named is the first that differs, not the record's start: {3, 9} at 0xB002 repeats
  // the 3 and differs at 0xB003. It has four digits in files without an extended address record
  // and eight in those with one, even after Linear(0). In the last case the bytes 3 and 4 wrapped
  // round to 0 and 1, so the 5 meets the 4 at address 1.
  const Case cases[] = {
      {"the last record's bytes", {Data(0xB000, {1, 2, 3, 4}), Data(0xB002, {3, 9})}, 2, "0xB003"},
      {"with an extended linear address",
       {Linear(0), Data(0xB000, {1, 2, 3, 4, 5, 6, 7, 8}), Data(0xB005, {0xFF})},
       3,
       "0x0000B005"},
      {"an earlier range, not the last",
       {Data(0x100, {1, 2}), Data(0x200, {3}), Data(0x0FF, {0, 1, 7})},
       3,
       "0x0101"},
      {"the first difference of a record over two ranges",
       {Data(0x10, {1}), Data(0x12, {3}), Data(0x10, {1, 2, 4, 4})},
       3,
       "0x0012"},
      {"through a segment address",
       {Linear(1), Data(0x0010, {5, 6}), Segment(0x1000), Data(0x0010, {5, 7})},
       4,
       "0x00010011"},
      {"past the last address",
       {Linear(0xFFFF), Data(0xFFFE, {1, 2, 3, 4}), Linear(0), Data(0x0000, {3, 5})},
       4,
       "0x00000001"},
  };
  for (const Case& c : cases) {
    const HexImage image = ReadFile(c.lines);
    ASSERT_EQ(image.problems.size(), 1u) << c.what;
    EXPECT_EQ(image.problems[0].line, c.line) << c.what;
    EXPECT_EQ(image.problems[0].message,
              std::string("地址 ") + c.address + " 已由前面的记录写过不同的值")
        << c.what;
  }
  // The earlier value stays; the record with the other one adds nothing.
  EXPECT_EQ(ReadFile({Data(0x10, {1, 2}), Data(0x11, {9, 3})}).ranges, (HexRanges{{0x10, {1, 2}}}));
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
  // Types 03 and 05 carry a start address, not data; the test asks only that they cause no
  // problem.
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
    EXPECT_EQ(image.ranges, (HexRanges{{0xB000, {1, 2}}}));
  }
  EXPECT_EQ(ReadIntelHexFile(folder.Path("none.hex")).problems[0].line, 0u);
}

TEST(SixMemories, TakeTheirBytesAndKeepTheRestAsRanges) {
  // A memory is 96 bytes, so mem0 ends at 0xB05F and mem1 runs from 0xB800 to 0xB85F. Bytes(98,
  // 10) needs its parentheses: 98 bytes of value 10, where braces would give the two bytes 98 and
  // 10.
  const HexContent content = ContentOf(ReadFile({
      Data(0xAFFC, {1, 2, 3, 4, 5, 6}),  // Two bytes into mem0.
      Data(0xB05E, {7, 8, 9}),           // mem0's last two, then one after it.
      Data(0xB7FF, Bytes(98, 10)),       // One before mem1, all of it, one after.
      Linear(1), Data(0xB000, {11}),     // 0x1B000: not mem0.
  }));
  ASSERT_TRUE(content.ok) << content.error;
  EXPECT_EQ(content.memories[0][0], 5);
  EXPECT_EQ(content.memories[0][1], 6);
  // An entry that no record wrote tests as false.
  EXPECT_FALSE(content.memories[0][2]);
  EXPECT_EQ(content.memories[0][94], 7);
  EXPECT_EQ(content.memories[0][95], 8);
  for (size_t index = 0; index < kMemoryBytes; ++index) {
    EXPECT_EQ(content.memories[1][index], 10) << index;
    EXPECT_FALSE(content.memories[2][index]) << index;
  }
  // Ranges are cut at the memory edges. 0x1B000 stays outside although its low 16 bits are those
  // of mem0: the full address decides.
  EXPECT_EQ(
      content.outside,
      (HexRanges{
          {0xAFFC, {1, 2, 3, 4}}, {0xB060, {9}}, {0xB7FF, {10}}, {0xB860, {10}}, {0x1B000, {11}}}));
}

TEST(SixMemories, TellWhetherTwoFilesDifferOutsideThem) {
  const std::vector<std::string> base = {Data(0xB000, {1, 2}), Data(0xF000, {3, 4, 5})};
  struct Case {
    const char* what;
    std::vector<std::string> other;
    bool differOutside;
    size_t differingBytes;
  };
  // differingBytes counts within the memories only, so changes at 0xF000 leave it at 0, while the
  // 7 in place of 2 at 0xB001 makes it 1 and leaves the outside equal. The additional byte at
  // 0xF003 is 0 and still differs, because written and unwritten are not the same.
  const Case cases[] = {
      {"the same", base, false, 0},
      {"the same bytes in other records and order",
       {Data(0xF002, {5}), Data(0xF000, {3, 4}), Data(0xB000, {1, 2})},
       false,
       0},
      {"another byte outside", {Data(0xB000, {1, 2}), Data(0xF000, {3, 9, 5})}, true, 0},
      {"one byte more outside", {Data(0xB000, {1, 2}), Data(0xF000, {3, 4, 5, 0})}, true, 0},
      {"one byte less outside", {Data(0xB000, {1, 2}), Data(0xF000, {3, 4})}, true, 0},
      {"the same bytes elsewhere", {Data(0xB000, {1, 2}), Data(0xF001, {3, 4, 5})}, true, 0},
      {"another byte in a memory", {Data(0xB000, {1, 7}), Data(0xF000, {3, 4, 5})}, false, 1},
  };
  const HexContent a = ContentOf(ReadFile(base));
  for (const Case& c : cases) {
    const HexContent b = ContentOf(ReadFile(c.other));
    ASSERT_TRUE(b.ok) << c.what;
    EXPECT_EQ(DifferOutside(a, b), c.differOutside) << c.what;
    // Asked both ways round, since a byte that only one file has must count whichever file comes
    // first.
    EXPECT_EQ(DifferOutside(b, a), c.differOutside) << c.what;
    EXPECT_EQ(DifferingBytes(a, b).size(), c.differingBytes) << c.what;
  }
}

}  // namespace
}  // namespace q73::conversion
