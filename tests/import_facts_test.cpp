// What an import found stays with the bytes it wrote, and only with those.
#include <gtest/gtest.h>

#include <chrono>

#include "conversion/import_facts.h"
#include "conversion/parameter_import.h"
#include "platform/sha256.h"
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

TEST_F(ImportFactsTest, AnImportThatConvertedNoSectionLeavesTheTemplatesBytesWithoutFacts) {
  const std::string sha256 = Import("\"mem0:1 2 3\"");
  EXPECT_EQ(sha256, platform::Sha256OfFile(templatePath));
  EXPECT_FALSE(conversion::ImportFactsOf(sha256));
}

}  // namespace
}  // namespace q73
