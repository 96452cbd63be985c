// What an import found stays with the bytes it wrote, and only with those.
#include <gtest/gtest.h>

#include <chrono>

#include "conversion/import_facts.h"
#include "conversion/parameter_import.h"
#include "platform/paths.h"
#include "platform/sha256.h"
#include "programming/burn_checks.h"
#include "tests/test_support.h"

namespace q73 {
namespace {

class ImportFactsTest : public ::testing::Test {
 protected:
  ImportFactsTest() {
    environment.Set("XDG_DATA_HOME", folder.Path("data"));
    // A template of its own: on Windows the facts go into the user's real data folder, where
    // other runs may have left facts for the shipped template's bytes.
    const auto now = std::chrono::system_clock::now().time_since_epoch().count();
    test::WriteBytes(templatePath, test::ReadBytes(test::ProgramFolder() + "q73_parameters.hex") +
                                       ";" + std::to_string(now) + "\r\n");
  }

  // Imports text; the SHA-256 of the output.
  std::string Import(const std::string& text) {
    test::WriteBytes(folder.Path("params.txt"), text);
    const conversion::ImportResult result = conversion::ImportParameterFile(
        {folder.Path("params.txt"), templatePath, folder.Path("out.hex")},
        [](const conversion::SectionRejection&) {});
    EXPECT_TRUE(result.ok) << result.error;
    return platform::Sha256OfFile(folder.Path("out.hex")).value_or("");
  }

  test::EnvironmentGuard environment;
  test::ScratchFolder folder;
  std::string templatePath = folder.Path("template.hex");
};

TEST_F(ImportFactsTest, AConvertedImportIsKnownByItsBytes) {
  std::string values;
  for (int i = 0; i < 100; ++i) {
    values += std::to_string(i) + (i == 7 ? "00 " : " ");  // 700 is no byte.
  }
  const std::string sha256 = Import("\"mem0:" + values + "\",\"mem1:1 2 3\"");
  const std::optional<conversion::ImportFacts> facts = conversion::ImportFactsOf(sha256);
  ASSERT_TRUE(facts);
  EXPECT_EQ(facts->parameterFile, folder.Path("params.txt"));
  EXPECT_EQ(facts->rejected, std::vector<int>{1});
  ASSERT_EQ(facts->oddValues.size(), 1u);
  EXPECT_EQ(facts->oddValues[0].text, "700");
}

// Two parameter files that differ only in values 97 to 100 give the same bytes: the facts of
// those bytes keep both, and a burn of them names both.
TEST_F(ImportFactsTest, EveryParameterFileThatGaveTheBytesIsKept) {
  auto section = [](const std::string& ninetyNinth) {
    std::string values;
    for (int i = 1; i <= 100; ++i) {
      values += (i == 99 ? ninetyNinth : std::to_string(i)) + " ";
    }
    return "\"mem0:" + values + "\"";
  };
  auto importAs = [&](const std::string& name, const std::string& text) {
    const std::string path = folder.Path(name);
    test::WriteBytes(path, text);
    const conversion::ImportResult result = conversion::ImportParameterFile(
        {path, templatePath, folder.Path("out.hex")}, [](const conversion::SectionRejection&) {});
    EXPECT_TRUE(result.ok) << result.error;
    return result;
  };
  const conversion::ImportResult a = importAs("a.txt", section("300"));
  EXPECT_TRUE(a.facts.oddValues.empty()) << "value 99 reaches no device";
  ASSERT_EQ(a.oddValuesNotBurnt.size(), 1u);
  const conversion::ImportResult b = importAs("b.txt", section("99"));
  ASSERT_EQ(a.facts.sha256, b.facts.sha256);
  importAs("b.txt", section("99"));  // Again: still one import of b, the latest.

  std::optional<conversion::ImportFacts> facts = conversion::ImportFactsOf(b.facts.sha256);
  ASSERT_TRUE(facts);
  EXPECT_EQ(facts->parameterFile, folder.Path("b.txt"));
  ASSERT_EQ(facts->earlier.size(), 1u);
  EXPECT_EQ(facts->earlier[0].parameterFile, folder.Path("a.txt"));
  EXPECT_EQ(facts->earlier[0].when, a.facts.when);
  EXPECT_EQ(conversion::ParameterFilesText(*facts),
            folder.Path("b.txt") + "; " + folder.Path("a.txt"));
  EXPECT_EQ(conversion::ParameterFilesIn(conversion::ParameterFilesText(*facts)),
            (std::vector<std::string>{folder.Path("b.txt"), folder.Path("a.txt")}));

  // What a burn of those bytes names and asks, with no import of its own to go by.
  programming::BurnCheckRequest request;
  request.hexPath = folder.Path("out.hex");
  request.templatePath = templatePath;
  const programming::BurnCheck check = programming::CheckBeforeBurn(request);
  for (const std::string& doubt : check.doubts) {  // This template asks for its own reason.
    EXPECT_EQ(doubt.find("300"), std::string::npos) << doubt;
  }
  EXPECT_EQ(programming::BurnOfChecked(request.hexPath, check, std::nullopt).parameterFile,
            conversion::ParameterFilesText(*facts));

  // Facts an older version kept name values 97 to 100 among the odd values: they are no doubt.
  const std::string kept = conversion::UserDataFolder().value() + "imports" +
                           platform::kPathSeparator + b.facts.sha256 + ".txt";
  ASSERT_TRUE(test::Exists(kept));
  test::WriteBytes(kept, "parameter_file=old.txt\nodd=0 98 44 300\nodd=0 95 44 300\n");
  facts = conversion::ImportFactsOf(b.facts.sha256);
  ASSERT_TRUE(facts);
  ASSERT_EQ(facts->oddValues.size(), 1u);
  EXPECT_EQ(facts->oddValues[0].index, 95);
}

TEST_F(ImportFactsTest, AnImportThatConvertedNoSectionLeavesTheTemplatesBytesWithoutFacts) {
  const std::string sha256 = Import("\"mem0:1 2 3\"");
  EXPECT_EQ(sha256, platform::Sha256OfFile(templatePath));
  EXPECT_FALSE(conversion::ImportFactsOf(sha256));
}

}  // namespace
}  // namespace q73
