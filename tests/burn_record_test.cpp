/*
 * Checks the burn record from single values up to the shared file: the outcome words, the CSV
 * quoting, appending and reading back, the day's counts, and the setting that names the folder.
 * Records built by one helper are appended to a file in a scratch folder and compared whole after
 * reading, also when two threads write at once. The local time with its UTC offset and the SHA-256
 * of a file are checked on their own against fixed values.
 */
#include "programming/burn_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <thread>

#include "platform/paths.h"
#include "platform/sha256.h"
#include "platform/system_identity.h"
#include "tests/test_support.h"

namespace q73::programming {
namespace {

// Even numbers give a success with exit code 0, odd ones a failure with 1. The number is also kept
// in durationMs, from which it can be recovered after reading. Commas, quotes and Chinese text in
// the fields make each record exercise the CSV quoting.
BurnRecord Example(int number) {
  BurnRecord record;
  record.startTime = "2026-12-15T09:30:05+08:00";
  record.durationMs = 1200 + number;
  record.outcome = number % 2 == 0 ? "成功" : "失败";
  record.exitCode = number % 2 == 0 ? 0u : 1u;
  record.hexPath = "C:\\参数,\"第 " + std::to_string(number) + " 号\"\\dst.hex";
  record.sha256 = std::string(64, 'a');
  record.parameterFile = "D:\\Sonavia\\张三.txt";
  record.user = "技术员";
  record.computer = "LINE-3";
  record.toolPath = "C:\\Tools\\flashloader.exe";
  record.lastOutputLine = "done, \"ok\"";
  return record;
}

TEST(BurnRecord, OutcomesAsRecorded) {
  using Kind = BurnOutcome::Kind;
  // A tool that failed and one that was killed are recorded with the same word, so the record
  // alone does not tell them apart.
  const std::pair<Kind, const char*> cases[] = {
      {Kind::kSucceeded, "成功"},
      {Kind::kToolFailed, "失败"},
      {Kind::kKilled, "失败"},
      {Kind::kStillRunning, "超时"},
      {Kind::kToolNotFound, "找不到工具"},
      {Kind::kLaunchFailed, "无法启动"},
  };
  for (const auto& [kind, text] : cases) {
    BurnOutcome outcome;
    outcome.kind = kind;
    EXPECT_EQ(RecordedOutcome(outcome), text);
  }
}

TEST(BurnRecord, CsvQuotesWhatNeedsItAndReadsBack) {
  const std::vector<std::string> fields = {"plain",        "a,b", "say \"hi\"",
                                           "two\r\nlines", "",    "中文"};
  const std::string line = CsvLine(fields);
  // Only a comma, quote or line break brings quotes around a field; inner quotes are doubled, and
  // an empty field stays bare.
  EXPECT_EQ(line, "plain,\"a,b\",\"say \"\"hi\"\"\",\"two\r\nlines\",,中文\r\n");
  // The added line ends in LF alone and must still be a row of its own, while the CRLF inside
  // quotes stays in its field.
  EXPECT_EQ(ParseCsv(line + "x,y\n"),
            (std::vector<std::vector<std::string>>{
                {"plain", "a,b", "say \"hi\"", "two\r\nlines", "", "中文"}, {"x", "y"}}));
}

TEST(BurnRecord, AppendsWithAHeaderOnceAndReadsBack) {
  test::ScratchFolder folder;
  const std::string path = folder.Path("records") + platform::kPathSeparator + "burns-x.csv";
  std::string error;
  ASSERT_TRUE(AppendBurnRecord(path, Example(0), error)) << error;
  ASSERT_TRUE(AppendBurnRecord(path, Example(1), error)) << error;
  const std::string bytes = test::ReadBytes(path);
  EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
  // The header starts right after the three bytes of the byte-order mark, so a search from 4 would
  // find only a second one.
  EXPECT_EQ(bytes.find("开始时间", 3), 3u);
  EXPECT_EQ(bytes.find("开始时间", 4), std::string::npos);  // One header.
  const auto records = ReadBurnRecords(path);
  ASSERT_TRUE(records);
  EXPECT_EQ(*records, (std::vector<BurnRecord>{Example(0), Example(1)}));
  EXPECT_EQ(CountDay(*records, "2026-12-15").succeeded, 1);
  EXPECT_EQ(CountDay(*records, "2026-12-15").failed, 1);
  EXPECT_EQ(CountDay(*records, "2026-12-16").succeeded, 0);
}

TEST(BurnRecord, TwoWritersAtOnceLoseNoLine) {
  test::ScratchFolder folder;
  const std::string path = folder.Path("burns-x.csv");
  constexpr int kEach = 200;
  auto writer = [&](int first) {
    std::string error;
    for (int i = 0; i < kEach; ++i) {
      EXPECT_TRUE(AppendBurnRecord(path, Example(first + i), error)) << error;
    }
  };
  // The ranges 0 to 199 and 1000 to 1199 do not overlap, so each number read back belongs to one
  // writer.
  std::thread one(writer, 0);
  std::thread other(writer, 1000);
  one.join();
  other.join();
  const auto records = ReadBurnRecords(path);
  ASSERT_TRUE(records);
  // Must stop the test on a mismatch, since the loop at the end indexes seen up to 2 * kEach - 1.
  ASSERT_EQ(records->size(), 2u * kEach);
  std::vector<int> seen;
  for (const BurnRecord& record : *records) {
    seen.push_back(static_cast<int>(record.durationMs - 1200));
    EXPECT_EQ(record, Example(seen.back()));  // Every line whole.
  }
  std::sort(seen.begin(), seen.end());
  for (int i = 0; i < kEach; ++i) {
    EXPECT_EQ(seen[i], i);
    EXPECT_EQ(seen[kEach + i], 1000 + i);
  }
}

TEST(BurnRecord, TheSettingBesideTheProgramNamesTheRecordFolder) {
  test::ScratchFolder folder;
  const std::string programFolder = folder.Path("");
  test::WriteBytes(programFolder + "Q73_Fit.ini",
                   "\xEF\xBB\xBF# where the burn record goes\r\nrecord_folder = " +
                       folder.Path("shared") + "\r\n");
  const std::optional<std::string> recordFolder = RecordFolder(programFolder);
  ASSERT_TRUE(recordFolder);
  // The folder comes back with one more character at its end than the setting has, so that a file
  // name can be appended directly.
  EXPECT_EQ(recordFolder->substr(0, recordFolder->size() - 1), folder.Path("shared"));
  EXPECT_EQ(RecordPath(*recordFolder).rfind(*recordFolder + "burns-", 0), 0u);
}

#ifndef _WIN32
TEST(LocalIsoTime, CarriesTheUtcOffset) {
  // 2026-12-15 01:30:05 UTC. POSIX TZ rules need no time zone database.
  const auto time = std::chrono::system_clock::from_time_t(1797298205);
  // POSIX TZ counts hours west of UTC, so its sign is the reverse of the ISO offset: CST-8 is
  // +08:00. NST+3:30 covers an offset with minutes and a change of date, 01:30:05 less 3:30 being
  // 22:00:05 the day before.
  const std::pair<const char*, const char*> cases[] = {
      {"CST-8", "2026-12-15T09:30:05+08:00"},
      {"NST+3:30", "2026-12-14T22:00:05-03:30"},
      {"UTC0", "2026-12-15T01:30:05+00:00"},
  };
  {
    // The inner block ends the guard before the last tzset, which has to see the restored TZ.
    test::EnvironmentGuard environment;
    for (const auto& [zone, expected] : cases) {
      environment.Set("TZ", zone);
      tzset();
      EXPECT_EQ(platform::LocalIsoTime(time), expected) << zone;
    }
  }
  tzset();  // The zone this process had before.
}
#endif

TEST(Sha256, OfAFileAndOfNothing) {
  test::ScratchFolder folder;
  test::WriteBytes(folder.Path("abc"), "abc");
  EXPECT_EQ(platform::Sha256OfFile(folder.Path("abc")),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // A file that does not exist gives no hash, not the hash of empty input.
  EXPECT_EQ(platform::Sha256OfFile(folder.Path("none")), std::nullopt);
}

}  // namespace
}  // namespace q73::programming
