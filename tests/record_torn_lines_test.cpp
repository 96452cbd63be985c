// Nothing torn stays in the record: an append that fails half-way is cut back, a last line
// left without its end is cut off before the next append (or ended, when only its end is
// missing), and the attempt it belonged to goes in once, from its journal.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "platform/file_system.h"
#include "platform/locked_file.h"
#include "platform/system_error.h"
#include "platform/system_identity.h"
#include "record/record_chain.h"
#include "record/record_file.h"
#include "record/record_format.h"
#include "record/record_journal.h"
#include "tests/recorded_attempts.h"
#include "tests/test_support.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace q73::record {
namespace {

BurnRecord Attempt(int number, std::string note = "") {
  BurnRecord record;
  record.startTime = "2026-12-15T09:3" + std::to_string(number % 10) + ":05+08:00";
  record.durationMs = 4000 + number;
  record.outcome = "成功";
  record.exitCode = 0u;
  record.hexPath = "C:\\fit\\dst_q73_parameters.hex";
  record.sha256 = std::string(64, 'a');
  record.user = "技术员";
  record.computer = platform::ComputerName();  // Journals name the computer that wrote them.
  record.toolPath = "C:\\Tools\\flashloader.exe";
  record.note = std::move(note);
  record.serial = "SN" + std::to_string(number);
  return record;
}

// The line the record would get for record after a line whose chain is previous.
std::string LineAfter(const std::string& previous, const BurnRecord& record) {
  const std::string body = RecordLineBody(record);
  return ChainedLine(body, ChainAfter(previous, body));
}

// A record whose last line a write left without its end: the line is cut off before the next
// append, whatever part of it is there, unless only its end is missing; the log is told what
// was cut; the attempt goes in once, from its journal; the chain holds.
TEST(TornLines, ALastLineWithoutItsEndIsCutBeforeTheNextAppend) {
  const BurnRecord first = Attempt(1);
  const BurnRecord torn = Attempt(2);
  const std::string head = RecordHeader() + LineAfter(std::string(kChainStart), first);
  const std::string firstChain = ChainAfter(kChainStart, RecordLineBody(first));
  const std::string whole = LineAfter(firstChain, torn);  // With its CR LF.
  BurnRecord forged = torn;
  forged.outcome = "失败";
  const std::string forgedLine =
      ChainedLine(RecordLineBody(forged), whole.substr(whole.size() - 66, 64));
  struct Case {
    const char* what;
    std::string tail;
    bool cut;  // Else only its end was missing, and it stays.
  };
  const Case cases[] = {
      {"inside a quoted field", whole.substr(0, whole.find("dst_q73")), true},
      {"after its 12th column, so that it reads as an older line",
       whole.substr(0, whole.find(",,技术员") + 1), true},
      {"inside its chain", whole.substr(0, whole.size() - 30), true},
      {"a tail of NULs", std::string(5000, '\0'), true},
      {"a chain that does not follow", forgedLine.substr(0, forgedLine.size() - 2), true},
      {"its CR LF missing", whole.substr(0, whole.size() - 2), false},
      {"its LF missing", whole.substr(0, whole.size() - 1), false},
  };
  for (const Case& c : cases) {
    test::ScratchFolder folder;
    const std::string path = folder.Path("burns-x.csv");
    test::WriteBytes(path, head + c.tail);
    {
      // The attempt the torn line belonged to: its journal holds what it meant to record.
      AttemptJournal journal = AttemptJournal::Begin(path, torn);
      ASSERT_TRUE(journal.ok()) << journal.error();
      ASSERT_TRUE(journal.Expect(torn));
      journal.Leave();
    }
    const Recovery recovery = RecoverUnfinishedAttempts(path);
    EXPECT_EQ(recovery.error, "") << c.what;
    ASSERT_EQ(recovery.recovered.size(), 1u) << c.what;
    const std::vector<std::string> expectedNotices = {
        "烧录记录:" + path + " 的最后一行没有写完(可能是断电、磁盘已满或程序被终止),已删去这 " +
        std::to_string(c.tail.size()) + " 个字节;那次烧录仍在它的日志里,会补记进去"};
    EXPECT_EQ(recovery.notices, c.cut ? expectedNotices : std::vector<std::string>{}) << c.what;
    const AppendResult next = AppendBurnRecord(path, Attempt(3));
    ASSERT_TRUE(next.ok) << c.what << ": " << next.error;
    EXPECT_TRUE(next.notices.empty()) << c.what;
    // The torn attempt's line once and whole, as if nothing had happened to it.
    const std::string bytes = test::ReadBytes(path);
    EXPECT_EQ(bytes.substr(0, head.size()), head) << c.what;
    const std::string second =
        bytes.substr(head.size(), bytes.find('\n', head.size()) - head.size());
    EXPECT_EQ(UnsignedBody(LineBody(second).value_or("")), RecordLineBody(torn)) << c.what;
    EXPECT_EQ(test::RecordedAttempts(path), (std::vector<BurnRecord>{first, torn, Attempt(3)}))
        << c.what;
    const ChainCheck check = CheckRecordChain(path, "");
    EXPECT_TRUE(check.intact()) << c.what << ": " << check.why;
    EXPECT_EQ(check.chained, 3u) << c.what;
  }
}

// The cut itself, on both systems: under the lock, on the file that is held, which stays held
// and appended to after it.
TEST(TornLines, ALockedFileIsCutBackAndStaysHeld) {
  test::ScratchFolder folder;
  const std::string path = folder.Path("burns-x.csv");
  platform::LockedFile file = platform::LockedFile::Open(path);
  ASSERT_TRUE(file.ok());
  ASSERT_TRUE(file.AppendFlushed("whole line\r\n"));
  ASSERT_TRUE(file.Append("half a li"));
  ASSERT_TRUE(file.Truncate(12));
  EXPECT_EQ(file.Size(), 12u);
  ASSERT_TRUE(file.AppendFlushed("next line\r\n"));
  EXPECT_EQ(test::ReadBytes(path), "whole line\r\nnext line\r\n");
  const platform::LockedFile other = platform::LockedFile::Open(
      path, platform::LockedFile::IfMissing::kFail, platform::LockedFile::IfLocked::kGiveUp);
  EXPECT_TRUE(other.lockedElsewhere());
}

#ifndef _WIN32
// What the child on the full disk saw, for the test to check.
struct FullDiskRun {
  bool appended = true;
  std::string error;
  std::uint64_t sizeBefore = 0;
  std::uint64_t sizeAfter = 0;
  size_t recovered = 0;
  size_t recoveredAgain = 0;
};

constexpr int kCannotMount = 77;

// In a mount namespace of its own, on a 64 KiB tmpfs at disk: a record of two lines, an
// attempt journalled, the disk filled so that the attempt's line fits only half, the append,
// then space again and the recovery. What it saw goes into seen; the record is copied there.
int RunOnAFullDisk(const std::string& disk, const std::string& seen) {
  if (unshare(CLONE_NEWNS) != 0 ||
      mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      mount("q73-full-disk", disk.c_str(), "tmpfs", 0, "size=64k") != 0) {
    return kCannotMount;
  }
  const std::string path = disk + "/burns-x.csv";
  FullDiskRun run;
  for (int i = 1; i <= 2; ++i) {
    if (!AppendBurnRecord(path, Attempt(i)).ok) {
      return 1;
    }
  }
  // The line is longer than what is left of the record's last page: a part of it is written,
  // then the disk is full.
  run.sizeBefore = std::filesystem::file_size(path);
  const size_t left = 4096 - run.sizeBefore % 4096;
  const BurnRecord attempt = Attempt(3, std::string(left, 'n'));
  {
    AttemptJournal journal = AttemptJournal::Begin(path, attempt);
    if (!journal.ok() || !journal.Expect(attempt)) {
      return 2;
    }
    const int filler = open((disk + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
    const std::string page(4096, 'f');
    while (write(filler, page.data(), page.size()) > 0) {
    }
    close(filler);
    const AppendResult appended = AppendBurnRecord(path, attempt);
    run.appended = appended.ok;
    run.error = appended.error;
    run.sizeAfter = std::filesystem::file_size(path);
    journal.Leave();  // As a burn leaves it when its line could not go in.
  }
  std::filesystem::remove(disk + "/filler");
  run.recovered = RecoverUnfinishedAttempts(path).recovered.size();
  run.recoveredAgain = RecoverUnfinishedAttempts(path).recovered.size();
  std::filesystem::copy_file(path, seen + "/burns-x.csv");
  test::WriteBytes(seen + "/run", std::to_string(run.appended) + "\n" + run.error + "\n" +
                                      std::to_string(run.sizeBefore) + "\n" +
                                      std::to_string(run.sizeAfter) + "\n" +
                                      std::to_string(run.recovered) + "\n" +
                                      std::to_string(run.recoveredAgain) + "\n");
  return 0;
}

TEST(TornLines, AnAppendThatFillsTheDiskLeavesNothingAndGoesInOnceLater) {
  test::ScratchFolder folder;
  std::filesystem::create_directory(folder.root() / "disk");
  std::filesystem::create_directory(folder.root() / "seen");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    _exit(RunOnAFullDisk(folder.Path("disk"), folder.Path("seen")));
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == kCannotMount) {
    GTEST_SKIP() << "a 64 KiB tmpfs cannot be mounted here: it takes root and a mount namespace "
                    "of its own (run the tests under scripts/isolated.sh)";
  }
  ASSERT_EQ(WEXITSTATUS(status), 0);
  std::istringstream run(test::ReadBytes(folder.Path("seen/run")));
  std::string appended, error, before, after, recovered, again;
  std::getline(run, appended);
  std::getline(run, error);
  std::getline(run, before);
  std::getline(run, after);
  std::getline(run, recovered);
  std::getline(run, again);
  EXPECT_EQ(appended, "0");
  EXPECT_EQ(error, platform::SystemErrorText(ENOSPC));
  EXPECT_EQ(after, before) << "the half-written line was not cut back";
  EXPECT_EQ(recovered, "1");
  EXPECT_EQ(again, "0");
  const std::string record = folder.Path("seen/burns-x.csv");
  const BurnRecord third = Attempt(3, std::string(4096 - std::stoull(before) % 4096, 'n'));
  EXPECT_EQ(test::RecordedAttempts(record),
            (std::vector<BurnRecord>{Attempt(1), Attempt(2), third}));
  const ChainCheck check = CheckRecordChain(record, "");
  EXPECT_TRUE(check.intact()) << check.why;
  EXPECT_EQ(check.chained, 3u);
}
#endif

}  // namespace
}  // namespace q73::record
