// Journals left behind by a program that ended during a burn: only this computer's are taken,
// in the order their attempts started, and one whose tool still runs is not closed but
// followed to the tool's end.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/process_runner.h"
#include "platform/process_watch.h"
#include "platform/system_identity.h"
#include "programming/followed_burn.h"
#include "record/device_history.h"
#include "record/record_chain.h"
#include "record/record_file.h"
#include "record/record_journal.h"
#include "record/station_key.h"
#include "tests/recorded_attempts.h"
#include "tests/test_support.h"

namespace q73::record {
namespace {

using namespace std::chrono_literals;

BurnRecord Start(const std::string& time, const std::string& serial) {
  BurnRecord record;
  record.startTime = time;
  record.outcome = "未结束";
  record.hexPath = "C:\\fit\\" + serial + ".hex";
  record.sha256 = std::string(64, 'a');
  record.computer = platform::ComputerName();
  record.toolPath = "C:\\Tools\\flashloader.exe";
  record.serial = serial;
  return record;
}

BurnRecord Succeeded(BurnRecord start) {
  start.outcome = "成功";
  start.exitCode = 0u;
  start.durationMs = 4000;
  return start;
}

// A journal as a killed program leaves it, under the name given (in journal/ beside the record).
void LeaveJournal(const std::string& recordPath, const BurnRecord& start,
                  const std::optional<BurnRecord>& end, const std::string& name) {
  AttemptJournal journal = AttemptJournal::Begin(recordPath, start);
  ASSERT_TRUE(journal.ok()) << journal.error();
  if (end) {
    ASSERT_TRUE(journal.Expect(*end));
  }
  const std::string path = journal.path();
  journal.Leave();
  std::filesystem::rename(test::FsPath(path), test::FsPath(JournalFolder(recordPath) + name));
}

// Station vm must not take vm-2's journals, which its name begins with.
TEST(JournalRecovery, OnlyThisComputersJournalsAreTaken) {
  test::ScratchFolder folder;
  const std::string path = folder.Path("burns-x.csv");
  const std::string computer = platform::ComputerName();
  const BurnRecord ours = Start("2026-12-15T09:00:00+08:00", "SN1");
  BurnRecord other = Start("2026-12-15T09:05:00+08:00", "SN2");
  other.computer = computer + "-2";
  LeaveJournal(path, ours, std::nullopt, computer + "-20261215090000-100-1.csv");
  LeaveJournal(path, other, std::nullopt, computer + "-2-20261215090500-200-1.csv");
  // vm-2's key, as vm-2 would have published it: here this computer's.
  PublishOwnKey(folder.Path(""), ComputerFileName(other.computer), LoadOwnKey(false).value());
  EXPECT_EQ(JournalledAttempts(path, /*allComputers=*/false).size(), 1u);
  EXPECT_EQ(JournalledAttempts(path, /*allComputers=*/true).size(), 2u);
  const Recovery recovery = RecoverUnfinishedAttempts(path);
  ASSERT_EQ(recovery.recovered.size(), 1u);
  EXPECT_EQ(recovery.recovered[0].serial, "SN1");
  EXPECT_EQ(test::ListFolder(test::FsPath(JournalFolder(path))),
            computer + "-2-20261215090500-200-1.csv\n");
  ASSERT_EQ(test::RecordedAttempts(path).size(), 1u);
  EXPECT_EQ(test::RecordedAttempts(path)[0].serial, "SN1");
}

// Two attempts on one device left behind, their journals named against the order they started
// in: they go in in the order they started, and the device's last burn is the later one.
TEST(JournalRecovery, AttemptsLeftBehindGoInInTheOrderTheyStarted) {
  test::ScratchFolder folder;
  const std::string computer = platform::ComputerName();
  const std::string path = RecordPath(folder.Path(""));
  const BurnRecord earlier = Start("2026-12-15T09:00:00+08:00", "SN7");
  BurnRecord later = Start("2026-12-15T02:30:00+00:00", "SN7");  // 10:30 in UTC+8.
  later.hexPath = "C:\\fit\\later.hex";
  LeaveJournal(path, earlier, Succeeded(earlier), computer + "-20261215090000-1-9.csv");
  LeaveJournal(path, later, Succeeded(later), computer + "-20261215023000-2-1.csv");
  const Recovery recovery = RecoverUnfinishedAttempts(path);
  ASSERT_EQ(recovery.recovered.size(), 2u);
  EXPECT_EQ(test::RecordedAttempts(path),
            (std::vector<BurnRecord>{Succeeded(earlier), Succeeded(later)}));
  const std::vector<BurnRecord> last = LastSuccessfulBurns(folder.Path(""), "SN7", "");
  ASSERT_EQ(last.size(), 1u);
  EXPECT_EQ(last[0].hexPath, "C:\\fit\\later.hex");
  EXPECT_TRUE(CheckRecordChain(path, "").intact());
}

class OrphanedToolTest : public ::testing::Test {
 protected:
  OrphanedToolTest() {
    environment.Set("FLASHSIM_RUN_MS", "1500");
    test::CopyProgram(test::SimulatorPath(), tool);
  }

  test::EnvironmentGuard environment;
  test::ScratchFolder folder;
  std::string path = folder.Path("burns-x.csv");
  std::string tool = folder.Path("flashloader.exe");
  platform::SystemProcessRunner runner;
};

// The program ended while its tool wrote on: no start closes the attempt while the tool runs;
// the window follows it to its end and records that: its exit code where the system tells it,
// else 未结束 with the note that the end was not seen.
TEST_F(OrphanedToolTest, AnAttemptWhoseToolStillRunsIsFollowedToItsEnd) {
  const std::string hex = folder.Path("a.hex");
  test::WriteBytes(hex, ":10B000000102030405060708090A0B0C0D0E0F10B8\r\n:00000001FF\r\n");
  platform::StartResult started =
      runner.Start({tool, "    program " + hex + " -v  ", "", "", nullptr});
  ASSERT_TRUE(started.process);
  const long long id = started.process->id();
  const BurnRecord attempt = Start("2026-12-15T09:00:00+08:00", "SN3");
  {
    AttemptJournal journal = AttemptJournal::Begin(path, attempt);
    ASSERT_TRUE(journal.NoteTool(id, platform::ProcessStart(id)));
    journal.Leave();
  }
  const Recovery recovery = RecoverUnfinishedAttempts(path);
  EXPECT_TRUE(recovery.recovered.empty());
  ASSERT_EQ(recovery.stillRunning.size(), 1u);
  EXPECT_EQ(recovery.stillRunning[0].toolProcess, id);
  EXPECT_EQ(RecoveryLines(recovery),
            (std::vector<std::string>{"上次的烧录仍在进行,请不要取下设备:2026-12-15T09:00:00+08:00 "
                                      "C:\\fit\\SN3.hex(flashloader.exe 进程号 " +
                                      std::to_string(id) + ")"}));
  EXPECT_FALSE(test::Exists(path));
  const std::vector<BurnRecord> underWay = JournalledAttempts(path, false);
  ASSERT_EQ(underWay.size(), 1u);
  EXPECT_NE(underWay[0].note.find("烧录正在进行"), std::string::npos);

  const programming::FollowedBurn followed =
      programming::FollowToItsEnd(path, recovery.stillRunning[0]);
  EXPECT_TRUE(started.process->Wait(0ms)) << "followed to an end that had not come";
  ASSERT_TRUE(followed.recorded()) << followed.recovery.error;
  const std::vector<BurnRecord> records = test::RecordedAttempts(path);
  ASSERT_EQ(records.size(), 1u);
#ifdef _WIN32
  EXPECT_EQ(records[0].outcome, "成功");
  EXPECT_EQ(records[0].exitCode, 0u);
  EXPECT_EQ(records[0].note, "烧录时程序结束了,工具仍在运行;重新启动的程序等到了工具结束");
  EXPECT_TRUE(followed.succeeded());
#else
  EXPECT_EQ(records[0].outcome, "未结束");
  EXPECT_EQ(records[0].note,
            "烧录时程序结束了,工具仍在运行;重新启动的程序等到了工具结束,但看不到它的退出码,"
            "不知道烧录是否成功");
  EXPECT_FALSE(followed.succeeded());
#endif
  EXPECT_EQ(test::ListFolder(test::FsPath(JournalFolder(path))), "");
  EXPECT_TRUE(RecoverUnfinishedAttempts(path).recovered.empty());
  EXPECT_TRUE(CheckRecordChain(path, "").intact());
}

// A process id the system has since given to another process is not the tool: the attempt
// goes in at once.
TEST_F(OrphanedToolTest, AnotherProcessWithTheToolsIdIsNotTheTool) {
  const BurnRecord attempt = Start("2026-12-15T09:00:00+08:00", "SN4");
  {
    AttemptJournal journal = AttemptJournal::Begin(path, attempt);
    const long long us = platform::CurrentProcessId();
    ASSERT_FALSE(platform::ProcessStart(us).empty());
    ASSERT_TRUE(journal.NoteTool(us, platform::ProcessStart(us) + "0"));
    journal.Leave();
  }
  const Recovery recovery = RecoverUnfinishedAttempts(path);
  EXPECT_TRUE(recovery.stillRunning.empty());
  ASSERT_EQ(recovery.recovered.size(), 1u);
  EXPECT_EQ(recovery.recovered[0].outcome, "未结束");
}

}  // namespace
}  // namespace q73::record
