// Inputs a parameter file should never be, each with its one defined outcome: converted
// (these sections give records), rejected (these sections shown as 格式不对), or refused
// (nothing written, a message). Never a crash or a hang.
#include <gtest/gtest.h>

#include <random>

#include "conversion/parameter_conversion.h"
#include "conversion/parameter_text_file.h"
#include "tests/test_support.h"

namespace q73::conversion {
namespace {

// Values wrap at 256 so that each fits a byte: 255 is followed by 0. The separator also follows
// the last value, so Values(2) gives "1 2 ".
std::string Values(int count, const std::string& separator = " ") {
  std::string text;
  for (int i = 1; i <= count; ++i) {
    text += std::to_string(i % 256) + separator;
  }
  return text;
}

// Six sections as the fitting tool saves them, one per line.
std::string Sonavia(const std::string& lineEnd = "\r\n") {
  std::string text = "[" + lineEnd;
  for (int section = 0; section < 6; ++section) {
    text += "\"mem" + std::to_string(section) + ":" + Values(100) + "\"" +
            (section < 5 ? "," : "") + lineEnd;
  }
  return text + "]" + lineEnd;
}

// Little-endian UTF-16 behind its byte-order mark. The zero after each byte is right for ASCII
// only, and it splits the keys: "mem" becomes m, 0, e, 0, m, 0.
std::string Utf16(const std::string& ascii) {
  std::string wide = "\xFF\xFE";
  for (const char c : ascii) {
    wide.push_back(c);
    wide.push_back('\0');
  }
  return wide;
}

struct Outcome {
  bool refused = false;
  size_t convertedSections = 0;
  std::vector<int> rejectedSections;
};

Outcome Convert(const std::string& fileBytes) {
  test::ScratchFolder folder;
  const std::string path = folder.Path("params.txt");
  test::WriteBytes(path, fileBytes);
  const ParameterText text = ReadParameterTextFile(path);
  // Reading succeeds even for files that are refused: the refusal comes from collecting the
  // records.
  EXPECT_TRUE(text.ok);
  const ParameterRecordList list = CollectParameterRecords(text.text);
  Outcome outcome;
  outcome.refused = !list.ok;
  // Six records make one section. The division rounds down, so 35 records would count as five
  // sections.
  outcome.convertedSections = list.records.size() / 6;
  for (const SectionRejection& rejection : list.rejections) {
    outcome.rejectedSections.push_back(rejection.section);
  }
  return outcome;
}

TEST(BadParameterFiles, EachHasItsDefinedOutcome) {
  // The fixed seed gives the same junk on every run.
  std::mt19937 random(73);
  std::string junk(64 * 1024, '\0');
  for (char& c : junk)
    c = static_cast<char>(random() & 0xFF);

  // A hundred tokens go round six sections, so mem0 to mem3 get 17 values each, mem4 and mem5 get
  // 16.
  std::string interleaved = "\"";
  for (int i = 0; i < 100; ++i)
    interleaved += "mem" + std::to_string(i % 6) + ":" + std::to_string(i) + " ";
  interleaved += "\"";

  std::string withNul = Sonavia();
  // "mem0:" is five characters, so offset 7 is the 2 after "1 ", and the separators stay whole.
  // The length is given because "\0" alone would make an empty string.
  withNul.insert(withNul.find("mem0:") + 7, std::string("\0", 1));

  struct Case {
    const char* what;
    std::string bytes;
    Outcome expected;
  };
  // An absent section 0 is listed as rejected, other absent ones are not: the file with only mem3
  // gives {0} and nothing for 1, 2, 4 and 5.
  const Case cases[] = {
      {"the fitting tool's file", Sonavia(), {false, 6, {}}},
      // No section key anywhere: no parameter file at all, so nothing is written.
      {"binary junk without keys", junk, {true, 0, {}}},
      {"an empty file", "", {true, 0, {}}},
      {"UTF-16: no key matches byte for byte", Utf16(Sonavia()), {true, 0, {}}},
      {"a file with only some sections: section 0 is missing",
       "[\"mem3:" + Values(100) + "\"]",
       {false, 1, {0}}},
      {"UTF-8 byte-order mark before the list", "\xEF\xBB\xBF" + Sonavia(), {false, 6, {}}},
      {"CR-only line ends", Sonavia("\r"), {false, 6, {}}},
      {"a NUL byte ends a value early but keeps the count", withNul, {false, 6, {}}},
      {"a section of 100 000 values",
       "[\"mem0:" + Values(100) + "\",\"mem1:" + Values(100000) + "\"]",
       {false, 1, {1}}},
      {"keys in every other token: each section keeps its own", interleaved, {false, 6, {}}},
      {"a key without quotes", "[\"mem0:" + Values(100) + "\", mem4:1 2]", {true, 0, {}}},
  };
  for (const Case& c : cases) {
    const Outcome outcome = Convert(c.bytes);
    EXPECT_EQ(outcome.refused, c.expected.refused) << c.what;
    EXPECT_EQ(outcome.convertedSections, c.expected.convertedSections) << c.what;
    EXPECT_EQ(outcome.rejectedSections, c.expected.rejectedSections) << c.what;
  }
}

TEST(BadParameterFiles, AHundredMegabyteSingleLineConverts) {
  // Section 0 first, then 100 MB of comma-separated filler on the same line.
  std::string bytes = "[\"mem0:" + Values(100) + "\",";
  const std::string filler = "123456789,";
  // Room for the whole text, so it is not copied while growing: the loop ends at most 9 bytes past
  // 100 MiB and the last section adds 300, within the 301 bytes already there plus 16.
  bytes.reserve(bytes.size() + 100 * 1024 * 1024 + 16);
  while (bytes.size() < 100 * 1024 * 1024)
    bytes += filler;
  bytes += "\"mem5:" + Values(100) + "\"]";
  const Outcome outcome = Convert(bytes);
  EXPECT_FALSE(outcome.refused);
  // Sections 0 and 5. The second is found only if the search goes on past all the filler.
  EXPECT_EQ(outcome.convertedSections, 2u);
  EXPECT_TRUE(outcome.rejectedSections.empty());
}

}  // namespace
}  // namespace q73::conversion
