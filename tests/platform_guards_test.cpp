// The OS guards a burn stands on: a file held so nothing replaces it, a lock the whole
// computer sees, and text decoded however it was saved.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>

#include "platform/file_system.h"
#include "platform/machine_lock.h"
#include "platform/output_tail.h"
#include "platform/paths.h"
#include "platform/process_runner.h"
#include "platform/system_error.h"
#include "platform/text_decoding.h"
#include "tests/test_support.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace q73::platform {
namespace {

TEST(HoldForReading, NothingReplacesAHeldFileUntilItIsLetGo) {
  test::ScratchFolder folder;
  const std::string held = folder.Path("dst.hex");
  const std::string replacement = folder.Path("new.hex");
  test::WriteBytes(held, "burnt");
  {
    const UniqueHandle hold = HoldForReading(held);
    ASSERT_TRUE(hold);
    test::WriteBytes(replacement, "other");
    EXPECT_FALSE(MoveIntoPlace(replacement, held));
    EXPECT_EQ(LastSystemError(), FileHeldError());
    EXPECT_EQ(test::ReadBytes(held), "burnt");
    // Others may still read it, as the programmer does.
    EXPECT_TRUE(OpenForReading(held));
#ifdef _WIN32
    // On Windows nobody may write or delete it either.
    EXPECT_EQ(CreateFileW(test::FsPath(held).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                          OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_FALSE(DeleteFileW(test::FsPath(held).c_str()));
#endif
  }
  EXPECT_TRUE(MoveIntoPlace(replacement, held));
  EXPECT_EQ(test::ReadBytes(held), "other");
  EXPECT_FALSE(HoldForReading(folder.Path("none.hex")));
}

TEST(MachineLock, OneHolderAtATimeAndAnEndedHolderLetsGo) {
  // Another holder is another thread here: on Windows the lock belongs to the thread.
  std::promise<void> taken, letGo;
  std::thread other([&] {
    const MachineLock::Attempt attempt = MachineLock::TryTake("q73-test-lock");
    EXPECT_TRUE(attempt.lock.has_value());
    taken.set_value();
    letGo.get_future().wait();
  });
  taken.get_future().wait();
  const MachineLock::Attempt refused = MachineLock::TryTake("q73-test-lock");
  EXPECT_FALSE(refused.lock.has_value());
  EXPECT_TRUE(refused.heldElsewhere);
  letGo.set_value();
  other.join();
  const MachineLock::Attempt mine = MachineLock::TryTake("q73-test-lock");
  EXPECT_TRUE(mine.lock.has_value());
  EXPECT_FALSE(mine.heldElsewhere);
}

#ifndef _WIN32
// No other account can keep every burn out by what it puts where the lock file goes, nor let
// two processes both take the lock by removing the file from under a burn. (Root, to play the
// other account.)
TEST(MachineLock, NoOtherAccountCanBlockItOrLetTwoTakeIt) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root to give files to another account";
  }
  constexpr uid_t kOther = 65534;
  test::ScratchFolder folder;
  int number = 0;
  struct Case {
    const char* what;
    bool administrators;  // The administrator made /var/lib/q73fit.
    std::function<void(const std::string& administrator, const std::string& lockFile)> arrange;
    bool taken;
    bool untrusted;
    long long owner;
  };
  auto file = [](mode_t mode, uid_t owner) {
    return [=](const std::string&, const std::string& lockFile) {
      test::WriteBytes(lockFile, "");
      ASSERT_EQ(chmod(lockFile.c_str(), mode), 0);
      ASSERT_EQ(chown(lockFile.c_str(), owner, owner), 0);
    };
  };
  const auto nothing = [](const std::string&, const std::string&) {};
  const Case cases[] = {
      {"nothing in /tmp yet", false, nothing, true, false, -1},
      {"root's file in /tmp", false, file(0644, 0), true, false, -1},
      {"another account's file in /tmp, 0600", false, file(0600, kOther), false, true, kOther},
      {"another account's file in /tmp, open to all", false, file(0666, kOther), false, true,
       kOther},
      {"the administrator's file", true, file(0640, 0), true, false, -1},
      {"the administrator's folder without the file: root makes it", true, nothing, true, false,
       -1},
      {"another account's file in the administrator's folder", true, file(0644, kOther), false,
       true, kOther},
      {"the administrator's folder open to all", true,
       [](const std::string& administrator, const std::string&) {
         ASSERT_EQ(chmod(administrator.c_str(), 0777), 0);
       },
       false, true, -1},
  };
  for (const Case& c : cases) {
    MachineLockFolders folders;
    folders.shared = folder.Path("shared" + std::to_string(++number));
    folders.administrator = folder.Path("administrator" + std::to_string(number));
    std::filesystem::create_directories(test::FsPath(folders.shared));
    ASSERT_EQ(chmod(folders.shared.c_str(), 01777), 0);
    std::string lockFile = folders.shared + "/q73fit-flashloader.lock";
    if (c.administrators) {
      std::filesystem::create_directories(test::FsPath(folders.administrator));
      ASSERT_EQ(chmod(folders.administrator.c_str(), 0755), 0);
      lockFile = folders.administrator + "/flashloader.lock";
    }
    c.arrange(folders.administrator, lockFile);
    const MachineLock::Attempt attempt = TryTakeMachineLock("flashloader", folders);
    EXPECT_EQ(attempt.lock.has_value(), c.taken) << c.what;
    EXPECT_EQ(attempt.place, lockFile) << c.what;
    EXPECT_EQ(attempt.untrusted, c.untrusted) << c.what;
    EXPECT_EQ(attempt.foreignOwner, c.owner) << c.what;
    EXPECT_FALSE(attempt.heldElsewhere) << c.what;
    if (c.taken) {
      // Held: the next one is refused.
      EXPECT_TRUE(TryTakeMachineLock("flashloader", folders).heldElsewhere) << c.what;
    } else {
      // The other account removes its file and makes it again while the first burn runs: had
      // that burn taken the lock, a second one would now take another.
      std::filesystem::remove(test::FsPath(lockFile));
      c.arrange(folders.administrator, lockFile);
      EXPECT_FALSE(TryTakeMachineLock("flashloader", folders).lock) << c.what;
    }
    EXPECT_FALSE(std::filesystem::exists(test::FsPath(
        c.administrators ? folders.shared + "/q73fit-flashloader.lock" : folders.administrator)))
        << c.what << ": only one place";
  }
}
#endif

TEST(DecodeText, ReadsEachWayPeopleSaveText) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string text;
    bool lossy;
  };
  const Case cases[] = {
      {"UTF-8", "记录=1", "记录=1", false},
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF记录", "记录", false},
      {"UTF-16 little-endian", std::string("\xFF\xFE\xB0\x8B\x55\x5F\x0D\x00\x0A\x00", 10),
       "记录\r\n", false},
      {"UTF-16 big-endian", std::string("\xFE\xFF\x8B\xB0\x5F\x55", 6), "记录", false},
      {"UTF-16 with a character beyond the first plane", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6),
       "\xF0\x9F\x98\x80", false},
      {"UTF-16 cut in half a unit", std::string("\xFF\xFE\x41\x00\x42", 5), "A\xEF\xBF\xBD", true},
      {"a lone surrogate", std::string("\xFF\xFE\x00\xD8\x41\x00", 6),
       "\xEF\xBF\xBD"
       "A",
       true},
  };
  for (const Case& c : cases) {
    bool lossy = !c.lossy;
    EXPECT_EQ(DecodeText(c.bytes, &lossy), c.text) << c.what;
    EXPECT_EQ(lossy, c.lossy) << c.what;
  }
  EXPECT_FALSE(IsUtf8("\xC0\x80"));      // Overlong.
  EXPECT_FALSE(IsUtf8("\xED\xA0\x80"));  // A surrogate.
  // ANSI text, here GBK's 记录: read as such where the code page is GBK; where the system's
  // text is UTF-8, it cannot be read without loss, and says so.
  bool lossy = false;
#ifdef _WIN32
  if (GetACP() == 936) {
    EXPECT_EQ(DecodeText("\xBC\xC7\xC2\xBC", &lossy), "记录");
    EXPECT_FALSE(lossy);
  }
#else
  test::EnvironmentGuard environment;
  environment.Set("LC_ALL", "C.UTF-8");
  EXPECT_EQ(DecodeText("\xBC\xC7\xC2\xBC", &lossy),
            "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_TRUE(lossy);
#endif
}

// A program's last output line as the record keeps it: a line ends at LF or CR, valid UTF-8, no
// control characters, at most about 2,000 bytes: of a longer one its end, cut between characters.
TEST(OutputTail, KeepsTheLastLineAsCleanText) {
  std::string longLine;
  while (longLine.size() < 2000 + 2) {
    longLine += "中";  // Three bytes: 2,000 falls inside a character.
  }
  struct Case {
    const char* what;
    std::string written;
    std::string lastLine;
  };
  std::string progress;  // A programmer that draws its progress over one line with CR.
  for (int block = 1; block <= 120; ++block) {
    progress += "programming block " + std::to_string(block) + "/120\r";
  }
  const std::string reason = "ERROR: verify failed at 0xB000";
  const Case cases[] = {
      {"lines: the last that is not empty", "one\r\ntwo\n\n  \n", "two"},
      {"CR ends a line as LF does", progress + reason + "\r\n", reason},
      {"CR ends a line as LF does, the last one unfinished", progress + reason, reason},
      {"of a long line its end, where the reason is", std::string(5000, '#') + " " + reason + "\n",
       "\xE2\x80\xA6" + std::string(2000 - 3 - reason.size() - 1, '#') + " " + reason},
      {"an unfinished line counts", "one\ntw", "tw"},
      {"control characters become blanks",
       std::string("a\0b\x1B[31mc\x07"
                   "d\n",
                   12),
       "a b [31mc d"},
      {"a line of control characters is an empty line", std::string("last\n\0\x1B", 7), "last"},
      {"cut between characters", longLine + "\n",
       "\xE2\x80\xA6" + longLine.substr(longLine.size() - 1995)},
  };
  for (const Case& c : cases) {
    OutputTail tail;
    tail.Add(c.written);
    const std::string line = tail.LastLine();
    EXPECT_EQ(line, c.lastLine) << c.what;
    EXPECT_TRUE(IsUtf8(line)) << c.what;
    EXPECT_LE(line.size(), 2000u) << c.what;
  }
  // Bytes that are no UTF-8 come out as text all the same.
  OutputTail other;
  other.Add("\xBC\xC7\xC2\xBC ok\n");
  EXPECT_TRUE(IsUtf8(other.LastLine()));
  EXPECT_TRUE(other.LastLine().ends_with(" ok"));
}

// The cause of a folder that cannot be made is the first one on the way, not the last.
TEST(CreateFolders, NamesTheFirstCause) {
  test::ScratchFolder folder;
  test::WriteBytes(folder.Path("file"), "a file where a folder would be");
  unsigned long error = 0;
  EXPECT_FALSE(
      CreateFolders(folder.Path("file") + kPathSeparator + "a" + kPathSeparator + "b", &error));
  // The file that stands where the first folder would be, not the folders below it.
#ifndef _WIN32
  EXPECT_EQ(error, static_cast<unsigned long>(EEXIST));
#else
  EXPECT_EQ(error, 183u);  // ERROR_ALREADY_EXISTS
#endif
  EXPECT_TRUE(CreateFolders(folder.Path("x") + kPathSeparator + "y" + kPathSeparator, &error));
  EXPECT_TRUE(IsDirectory(folder.Path("x") + kPathSeparator + "y"));
}

TEST(StartAgainOn, MakesAgainOnlyAStartThatFailedTheWayThatRanNothing) {
  struct Started final : RunningProcess {
    std::optional<ProcessEnd> Wait(std::chrono::milliseconds) override { return ProcessEnd{}; }
    long long id() const override { return 1; }
    std::string LastOutputLine() override { return ""; }
  };
  constexpr unsigned long kRanNothing = 1359;
  struct Case {
    std::vector<unsigned long> errors;  // Of the starts in turn; 0: it started.
    int expectedStarts;
    unsigned long expectedError;  // 0: a process is given.
  };
  const Case cases[] = {
      {{0}, 1, 0},
      {{kRanNothing, kRanNothing, 0}, 3, 0},
      {{kRanNothing, kRanNothing, kRanNothing, 0}, 3, kRanNothing},
      {{2}, 1, 2},                  // Not found: given at once.
      {{kRanNothing, 5, 0}, 2, 5},  // Another failure after the first ends it.
  };
  for (const Case& c : cases) {
    int starts = 0;
    const StartResult result =
        StartAgainOn(kRanNothing, 3, std::chrono::milliseconds(1), [&]() -> StartResult {
          const unsigned long error = c.errors[starts++];
          return error == 0 ? StartResult{std::make_unique<Started>(), 0}
                            : StartResult{nullptr, error};
        });
    EXPECT_EQ(starts, c.expectedStarts) << c.expectedStarts;
    EXPECT_EQ(result.process != nullptr, c.expectedError == 0) << c.expectedStarts;
    EXPECT_EQ(result.error, c.expectedError) << c.expectedStarts;
  }
}

}  // namespace
}  // namespace q73::platform
