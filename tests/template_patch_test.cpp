/*
 * Exercises the replacement of template lines by parameter records, first line by line through
 * TemplatePatcher and then from file to file through PatchTemplateFile. The file tests share a
 * fixture whose scratch folder starts empty, so each one writes the template and any earlier
 * output it needs. Several list the folder afterwards, which would reveal a leftover temporary
 * file. The tests that need POSIX limits and modes are not built on Windows.
 */
#include "conversion/template_patch.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "conversion/parameter_records.h"
#include "conversion/texts.h"
#include "platform/system_error.h"
#include "tests/test_support.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#endif

namespace q73::conversion {
namespace {

// Intel HEX: 0x10 data bytes at address 0xB000, type 00. The checksum brings the sum of the bytes
// to zero modulo 256: 0x10 + 0xB0 + 0x88 for the data is 0x148, and 0xB8 makes it 0x200.
const std::string kRecordB000 = ":10B000000102030405060708090A0B0C0D0E0F10B8";
const std::string kRecordC010 = ":10C010001112131415161718191A1B1C1D1E1F2098";

// The seven characters are the colon, two digits of byte count and four of address, compared as
// text: b000 is not B000, and the type, data and checksum play no part in the match.
TEST(TemplatePatcher, ReplacesLinesWhoseFirstSevenCharactersMatchARecord) {
  const std::vector<std::string> records = {kRecordB000, kRecordC010};
  struct Case {
    const char* what;
    std::string line;
    std::string expected;
  };
  const Case cases[] = {
      {"same prefix", ":10B000000000000000000000000000000000000040", kRecordB000},
      {"other type and data, replaced whole", ":10B00005FFFF", kRecordB000},
      {"just the prefix", ":10B000", kRecordB000},
      {"lower-case address", ":10b000000000000000000000000000000000000040",
       ":10b000000000000000000000000000000000000040"},
      {"other byte count", ":08B0000000000000000000000048", ":08B0000000000000000000000048"},
      {"shorter than a prefix", ":10B00", ":10B00"},
      {"empty", "", ""},
      {"not a record", "; comment", "; comment"},
      {"second record", ":10C010000000000000000000000000000000000020", kRecordC010},
  };
  for (const Case& c : cases) {
    // A new patcher for each case, because a patcher carries the upper address over from the lines
    // it has seen.
    TemplatePatcher patcher(records);
    EXPECT_EQ(patcher.PatchLine(c.line), c.expected) << c.what;
  }
}

TEST(TemplatePatcher, PatchesOnlyWhileTheUpperAddressIsZero) {
  const std::vector<std::string> records = {kRecordB000};
  const std::string plain = ":10B000000000000000000000000000000000000040";
  // The order matters, as each address record governs the plain lines after it. Segment 0x1000
  // stands for 0x10000; segment 0x0001 adds only 0x10, yet that moves 0xB000 to 0xB010, where the
  // record no longer belongs.
  const std::pair<std::string, std::string> lines[] = {
      {plain, kRecordB000},
      {":020000040001F9", ":020000040001F9"},  // Linear upper address 0x0001.
      {plain, plain},
      {":020000021000EC", ":020000021000EC"},  // Segment 0x1000: still not zero.
      {plain, plain},
      {":020000040000FA", ":020000040000FA"},  // Back to the lower 64 KiB.
      {plain, kRecordB000},
      {":020000020001FB", ":020000020001FB"},  // Segment 0x0001 moves addresses by 16.
      {plain, plain},
  };
  TemplatePatcher patcher(records);
  for (const auto& [line, expected] : lines) {
    EXPECT_EQ(patcher.PatchLine(line), expected) << line;
  }
}

class PatchTemplateFileTest : public ::testing::Test {
 protected:
  // Declared first, since the two paths below are built from it; neither file exists until a test
  // writes it.
  test::ScratchFolder folder;
  std::string templatePath = folder.Path("q73_parameters.hex");
  std::string outputPath = folder.Path("dst_q73_parameters.hex");
};

TEST_F(PatchTemplateFileTest, CopiesEveryLineWithCrLfAndReplacesMatches) {
  // Six lines, ended by LF, by CR LF or, for the last, by nothing. The CR after x and the LF
  // opening the next literal form one line end.
  test::WriteBytes(templatePath,
                   ":10B000000000000000000000000000000000000040\n"
                   "\n"
                   ":10B000FFFF\r\n"
                   ":08B0000000000000000000000048\n"
                   "x\r"
                   "\n:00000001FF");
  const FileResult result = PatchTemplateFile(templatePath, outputPath, {kRecordB000, kRecordC010});
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(test::ReadBytes(outputPath), kRecordB000 + "\r\n\r\n" + kRecordB000 +
                                             "\r\n:08B0000000000000000000000048\r\nx\r\n"
                                             ":00000001FF\r\n");
  EXPECT_EQ(test::ListFolder(folder.root()), "dst_q73_parameters.hex\nq73_parameters.hex\n");
}

TEST_F(PatchTemplateFileTest, ReplacesAnExistingOutputWhole) {
  // Far longer than the three bytes that replace it, so any old tail left behind would show.
  test::WriteBytes(outputPath, std::string(10000, 'o'));
  test::WriteBytes(templatePath, "a\n");
  ASSERT_TRUE(PatchTemplateFile(templatePath, outputPath, {}).ok);
  EXPECT_EQ(test::ReadBytes(outputPath), "a\r\n");
}

TEST_F(PatchTemplateFileTest, RefusesAndKeepsThePreviousOutputWhenAFileCannotBeOpened) {
  const std::string previous = "previous output\r\n";
  struct Case {
    const char* what;
    std::string templateFile;
    std::string outputFile;
    std::string message;
  };
  const std::string missingFolderOutput = folder.Path("missing") + "/out.hex";
  const Case cases[] = {
      {"template missing", folder.Path("none.hex"), outputPath,
       std::string(kOpenFileFailed) + folder.Path("none.hex") + test::Reason(test::kFileNotFound)},
      {"template is a folder", folder.Path("sub"), outputPath,
       std::string(kOpenFileFailed) + folder.Path("sub") + test::Reason(test::kOpenedAFolder)},
      {"output folder missing", templatePath, missingFolderOutput,
       std::string(kOpenFileFailed) + missingFolderOutput + test::Reason(test::kFolderNotFound)},
      {"output is a folder", templatePath, folder.Path("sub"),
       std::string(kOpenFileFailed) + folder.Path("sub") +
           test::Reason(platform::IsADirectoryError())},
  };
  std::filesystem::create_directory(folder.root() / "sub");
  test::WriteBytes(templatePath, ":10B000000000000000000000000000000000000040\n");
  test::WriteBytes(outputPath, previous);
  for (const Case& c : cases) {
    const FileResult result = PatchTemplateFile(c.templateFile, c.outputFile, {kRecordB000});
    EXPECT_FALSE(result.ok) << c.what;
    EXPECT_EQ(result.error, c.message) << c.what;
    EXPECT_EQ(test::ReadBytes(outputPath), previous) << c.what;
    EXPECT_EQ(test::ListFolder(folder.root()), "dst_q73_parameters.hex\nq73_parameters.hex\nsub\n")
        << c.what;
  }
}

#ifndef _WIN32
TEST_F(PatchTemplateFileTest, AWriteThatFailsMidwayLeavesThePreviousOutputAndNoTemporaryFile) {
  std::string largeTemplate;
  for (int i = 0; i < 20000; ++i) {
    largeTemplate += ":10B000000000000000000000000000000000000040\n";
  }
  // Written before the limit is set, as the limit would stop this file too. The output would take
  // 20,000 lines of 45 bytes, 900,000 in all, against a limit of 204,800.
  test::WriteBytes(templatePath, largeTemplate);
  test::WriteBytes(outputPath, "previous\r\n");

  // The kernel refuses writes past a file-size limit; the signal it sends is ignored so
  // the write simply fails.
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  const auto previousHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit limited = saved;
  // Only the soft limit is lowered; with the hard limit untouched, an unprivileged process may
  // raise it again.
  limited.rlim_cur = 200 * 1024;
  setrlimit(RLIMIT_FSIZE, &limited);
  const FileResult result = PatchTemplateFile(templatePath, outputPath, {kRecordB000});
  // Put back before any expectation runs, so that test output and later tests can write freely.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previousHandler);

  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, std::string(kWriteFileFailed) + outputPath + test::Reason(EFBIG));
  EXPECT_EQ(test::ReadBytes(outputPath), "previous\r\n");
  EXPECT_EQ(test::ListFolder(folder.root()), "dst_q73_parameters.hex\nq73_parameters.hex\n");
}

TEST_F(PatchTemplateFileTest, ANewOutputGetsTheModeOfAPlainNewFile) {
  test::WriteBytes(templatePath, "a\n");
  // A fixed mask makes the expected mode independent of the caller's: 0666 without 022 is 0644.
  const mode_t mask = umask(022);
  ASSERT_TRUE(PatchTemplateFile(templatePath, outputPath, {}).ok);
  umask(mask);
  struct stat info {};
  ASSERT_EQ(stat(outputPath.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
}
#endif

}  // namespace
}  // namespace q73::conversion
