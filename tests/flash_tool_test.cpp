/*
 * Checks how a hex file is burned: finding the tool, starting it, following it to its end and
 * wording the result. Most burns run a real child process, a simulator copied into a scratch
 * folder as flashloader.exe; FLASHSIM_ variables set before the start tell it how long to run, how
 * to end and what to write down. A FlashToolSearch goes into BurnHexFile with a runner, and the
 * BurnOutcome that comes back feeds the functions that make the lines shown or recorded. One test
 * swaps the runner for a fake, and tests that change the current directory put it back themselves.
 */
#include "programming/flash_tool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#endif

#include "platform/paths.h"
#include "platform/process_runner.h"
#include "platform/unique_handle.h"
#include "programming/recorded_burn.h"
#include "tests/test_support.h"

namespace q73::programming {
namespace {

using namespace std::chrono_literals;
using Kind = BurnOutcome::Kind;

TEST(ComposeToolParameters, FramesThePathAndQuotesOneWithBlanks) {
  // Compared to the last blank: four in front, two behind. Quotes go round a path only where a
  // blank, a tab or a quote needs them, and a quote inside gets a backslash; the path's own
  // backslashes stay single.
  EXPECT_EQ(ComposeToolParameters(R"(D:\hex\a.hex)"), R"(    program D:\hex\a.hex -v  )");
  EXPECT_EQ(ComposeToolParameters(R"(D:\my hex\a.hex)"), R"(    program "D:\my hex\a.hex" -v  )");
  EXPECT_EQ(ComposeToolParameters("a\tb.hex"), "    program \"a\tb.hex\" -v  ");
  EXPECT_EQ(ComposeToolParameters(R"(/p/"q".hex)"), R"(    program "/p/\"q\".hex" -v  )");
}

class FlashToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(folder.root() / "app");
    std::filesystem::create_directories(folder.root() / "bin");
    std::filesystem::create_directories(folder.root() / "work");
    // A variable left in the shell that runs the tests would steer the simulator, for instance
    // make a burn end with another exit code.
    for (const char* name :
         {"FLASHSIM_ARGS", "FLASHSIM_RUN_MS", "FLASHSIM_EXIT_CODE", "FLASHSIM_SIGNAL",
          "FLASHSIM_IMAGE", "FLASHSIM_CWD", "FLASHSIM_CHATTER", "FLASHSIM_PROBE"}) {
      environment.Unset(name);
    }
    // A record of 16 bytes with a right checksum. In hex, 10 + B0 + 88, where 88 is the sum of the
    // bytes 01 to 10, is 148; its low byte 48 and the checksum B8 add up to 100.
    test::WriteBytes(hexPath, ":10B000000102030405060708090A0B0C0D0E0F10B8\n:00000001FF\n");
  }

  std::string Dir(const std::string& name) const {
    return folder.Path(name) + platform::kPathSeparator;
  }
  // Where the tool's output file goes.
  std::string Out() const { return Dir("out"); }
  // Places the simulator as flashloader.exe in the named folder and returns its path.
  FlashToolSearch PlaceTool(const std::string& name) const {
    const std::string path = Dir(name) + "flashloader.exe";
    test::CopyProgram(test::SimulatorPath(), path);
    return {path, {Dir(name)}};
  }

  test::EnvironmentGuard environment;
  test::ScratchFolder folder;
  // Its initialiser uses folder, and members are built in the order declared, so folder must stay
  // above it.
  std::string hexPath = folder.Path("a.hex");
  platform::SystemProcessRunner runner;
};

TEST_F(FlashToolTest, LooksBesideTheProgramThenOnThePathNeverInTheCurrentDirectory) {
  // The "." stands for whatever directory is current. It is expected to be missing from
  // searchedFolders, not merely to find nothing.
  const std::string pathList = Dir("bin") + platform::kPathListSeparator + ".";
  FlashToolSearch search = FindFlashTool(Dir("app"), pathList);
  EXPECT_EQ(search.path, std::nullopt);
  EXPECT_EQ(search.searchedFolders, (std::vector<std::string>{Dir("app"), Dir("bin")}));

  // Planted in the current directory, and reachable through a relative PATH entry: unused.
  PlaceTool("work");
  const auto previous = platform::CurrentDirectory();
  std::filesystem::current_path(folder.root() / "work");
  EXPECT_EQ(FindFlashTool(Dir("app"), pathList).path, std::nullopt);
  // An empty folder joined with the file name would be a bare flashloader.exe, which the system
  // looks up in the current directory, where one lies now.
  EXPECT_EQ(FindFlashTool("", "").path, std::nullopt);

  const std::string onPath = PlaceTool("bin").path.value();
  EXPECT_EQ(FindFlashTool(Dir("app"), pathList).path, onPath);
  const std::string beside = PlaceTool("app").path.value();
  search = FindFlashTool(Dir("app"), pathList);
  EXPECT_EQ(search.path, beside);
  // The search stops at the first hit: bin is not even listed, although a tool lies there too.
  EXPECT_EQ(search.searchedFolders, std::vector<std::string>{Dir("app")});
  // The current directory belongs to the whole process, so without this later tests would start in
  // this test's scratch folder.
  std::filesystem::current_path(test::FsPath(*previous));
}

TEST_F(FlashToolTest, SucceedsOnlyWhenTheToolExitsWithZero) {
  const FlashToolSearch tool = PlaceTool("bin");
  struct Case {
    const char* exitCode;
    Kind kind;
    std::vector<std::string> failureLines;
  };
  const Case cases[] = {
      {"0", Kind::kSucceeded, {}},
      {"1", Kind::kToolFailed, {"原因:flashloader.exe 返回了退出码 1"}},
      {"255", Kind::kToolFailed, {"原因:flashloader.exe 返回了退出码 255"}},
  };
  const std::string said = "flashloader.exe 的最后输出:programming " + hexPath;
  for (const Case& c : cases) {
    environment.Set("FLASHSIM_EXIT_CODE", c.exitCode);
    const BurnOutcome outcome = BurnHexFile(runner, tool, hexPath, Out(), 20s);
    EXPECT_EQ(outcome.kind, c.kind) << c.exitCode;
    EXPECT_EQ(outcome.exitCode, static_cast<std::uint32_t>(std::stoul(c.exitCode)));
    std::vector<std::string> lines = c.failureLines;
    // Success has no failure lines even though the tool said something; a failure gives the reason
    // first, then the tool's last words.
    if (!lines.empty()) {
      lines.push_back(said);
    }
    EXPECT_EQ(FailureLines(outcome), lines) << c.exitCode;
  }
  BurnOutcome outcome;
  outcome.kind = Kind::kSucceeded;
  EXPECT_EQ(BurnResultLine(outcome, "D:\\a.hex"), "完成烧录:D:\\a.hex");
  outcome.kind = Kind::kToolFailed;
  EXPECT_EQ(BurnResultLine(outcome, "D:\\a.hex"), "烧录出错,请重试,或者手动运行flashloader.exe");
}

TEST_F(FlashToolTest, AFailedBurnGivesTheToolsLastOutputLine) {
  const FlashToolSearch tool = PlaceTool("bin");
  // Only the checksum differs from SetUp's file: B9 for B8. The simulator finds that itself, so no
  // exit code is set, and ":1:" in its complaint is the record's line in the file.
  test::WriteBytes(hexPath, ":10B000000102030405060708090A0B0C0D0E0F10B9\n:00000001FF\n");
  const BurnOutcome outcome = BurnHexFile(runner, tool, hexPath, Out(), 20s);
  EXPECT_EQ(outcome.kind, Kind::kToolFailed);
  const std::string said = hexPath + ":1: 校验和错误:应为 B8,实为 B9";
  EXPECT_EQ(outcome.lastOutputLine, said);
  EXPECT_EQ(FailureLines(outcome),
            (std::vector<std::string>{"原因:flashloader.exe 返回了退出码 1",
                                      "flashloader.exe 的最后输出:" + said}));
}

// Process IDs come again, and a window ended during a burn leaves its tool's output file: a
// file under the name this burn's output would get is passed over and left as it is, and the
// tool's words still reach the outcome (they once went nowhere).
TEST_F(FlashToolTest, AnOutputFileLeftUnderItsNameDoesNotSwallowTheToolsWords) {
  const FlashToolSearch tool = PlaceTool("bin");
  test::WriteBytes(hexPath, ":10B000000102030405060708090A0B0C0D0E0F10B9\n:00000001FF\n");
  std::filesystem::create_directories(test::FsPath(Out()));
  // The names the next outputs would get: this one's number and the few after it.
  const std::string now = platform::NewOutputFilePath(Out(), *tool.path);
  // If the name ends in -5.txt, the number starts after the last "-"; stol reads 5 and stops at
  // the dot, so next is 6 and the files 6, 7 and 8 are planted.
  const size_t number = now.rfind('-') + 1;
  const long next = std::stol(now.substr(number)) + 1;
  std::vector<std::string> left;
  for (long n = next; n < next + 3; ++n) {
    left.push_back(now.substr(0, number) + std::to_string(n) + ".txt");
    test::WriteBytes(left.back(), "an ended window's tool\n");
  }
  const BurnOutcome outcome = BurnHexFile(runner, tool, hexPath, Out(), 20s);
  EXPECT_EQ(outcome.kind, Kind::kToolFailed);
  EXPECT_EQ(outcome.lastOutputLine, hexPath + ":1: 校验和错误:应为 B8,实为 B9");
  for (const std::string& path : left) {
    EXPECT_EQ(test::ReadBytes(path), "an ended window's tool\n") << path;
  }
}

TEST_F(FlashToolTest, OutputIsReadAsItComesSoAToolThatWritesALotNeverBlocks) {
  const FlashToolSearch tool = PlaceTool("bin");
  environment.Set("FLASHSIM_CHATTER", "100000");  // About 1.5 MB, far more than a pipe holds.
  // A tool stuck on a full pipe never gets to its exit, so code 3 arrives only if its output kept
  // flowing.
  environment.Set("FLASHSIM_EXIT_CODE", "3");
  const BurnOutcome outcome = BurnHexFile(runner, tool, hexPath, Out(), 20s);
  EXPECT_EQ(outcome.kind, Kind::kToolFailed);
  // All of it read: the last line is what it said after the 100000th.
  EXPECT_EQ(outcome.lastOutputLine, "programming " + hexPath);
}

TEST_F(FlashToolTest, TheToolStartsInItsOwnFolder) {
  const FlashToolSearch tool = PlaceTool("bin");
  environment.Set("FLASHSIM_CWD", folder.Path("cwd.txt"));
  const auto previous = platform::CurrentDirectory();
  // Moves the test itself elsewhere: a tool that merely inherited the directory would write down
  // work instead of bin.
  std::filesystem::current_path(folder.root() / "work");
  const BurnOutcome outcome = BurnHexFile(runner, tool, hexPath, Out(), 20s);
  std::filesystem::current_path(test::FsPath(*previous));
  EXPECT_TRUE(outcome.succeeded());
  std::string ranIn = test::ReadBytes(folder.Path("cwd.txt"));
  if (!ranIn.empty() && ranIn.back() != platform::kPathSeparator) {
    ranIn.push_back(platform::kPathSeparator);
  }
  EXPECT_EQ(ranIn, Dir("bin"));
}

TEST_F(FlashToolTest, NoToolFailsAtOnceAndSaysWhereItLooked) {
  const auto start = std::chrono::steady_clock::now();
  BurnOutcome outcome =
      BurnHexFile(runner, FindFlashTool(Dir("app"), Dir("bin")), hexPath, Out(), 20s);
  EXPECT_EQ(outcome.kind, Kind::kToolNotFound);
  EXPECT_EQ(FailureLines(outcome), std::vector<std::string>{"原因:找不到 flashloader.exe,查找过:" +
                                                            Dir("app") + "; " + Dir("bin")});
  const std::string box = MissingToolMessage(outcome, Dir("app"));
  // A searched folder stands on a line of its own after four blanks; the last line is just the
  // program's folder, with no line end after it.
  EXPECT_NE(box.find("    " + Dir("bin") + "\n"), std::string::npos) << box;
  EXPECT_EQ(box.substr(box.rfind('\n') + 1), Dir("app")) << box;

  // A path is given but no file is there, so starting is what fails, not the search. No process
  // ran, hence no exit code.
  outcome = BurnHexFile(runner, {Dir("bin") + "flashloader.exe", {}}, hexPath, Out(), 20s);
  EXPECT_EQ(outcome.kind, Kind::kLaunchFailed);
  EXPECT_EQ(outcome.exitCode, std::nullopt);
  ASSERT_EQ(FailureLines(outcome).size(), 1u);
  EXPECT_EQ(FailureLines(outcome)[0].rfind("原因:无法启动 " + Dir("bin") + "flashloader.exe:", 0),
            0u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

TEST_F(FlashToolTest, AToolThatOutlivesTheWaitIsToldOfAndFollowedToItsEnd) {
  const FlashToolSearch tool = PlaceTool("bin");
  // Three times the wait of 1000 ms given below, so the burn passes through stillRunning before
  // the tool exits with 7.
  environment.Set("FLASHSIM_RUN_MS", "3000");
  environment.Set("FLASHSIM_EXIT_CODE", "7");
  std::vector<int> seconds;
  std::vector<BurnOutcome> told;
  std::vector<platform::RunningProgram> runningWhenTold;
  BurnWatch watch;
  watch.tick = [&](int second) { seconds.push_back(second); };
  // Called while the tool runs, which FindRunning proves at that moment. The outcome handed over
  // is an interim one, without an exit code.
  watch.stillRunning = [&](const BurnOutcome& sofar) {
    told.push_back(sofar);
    runningWhenTold = runner.FindRunning("flashloader.exe");
  };
  const auto start = std::chrono::steady_clock::now();
  const BurnOutcome outcome = BurnHexFile(runner, tool, hexPath, Out(), 1000ms, watch);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 3s);

  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].kind, Kind::kStillRunning);
  EXPECT_EQ(told[0].exitCode, std::nullopt);
  EXPECT_EQ(runningWhenTold.size(), 1u);
  EXPECT_EQ(StillRunningLine(told[0].wait), "flashloader.exe 在 1 秒后仍在运行,请不要取下设备");
  // The real end, after the wait: the tool's own exit code, and the seconds all along.
  EXPECT_EQ(outcome.kind, Kind::kToolFailed);
  EXPECT_EQ(outcome.exitCode, 7u);
  EXPECT_TRUE(outcome.endedAfterWait);
  EXPECT_GE(outcome.duration, 3s);
  EXPECT_EQ(EndedAfterWaitNote(outcome.wait), "1 秒后结束");
  // Ticks start at 1, not 0, and go on after the wait: second 2 lies beyond the 1000 ms.
  ASSERT_GE(seconds.size(), 2u);
  EXPECT_EQ(seconds[0], 1);
  EXPECT_EQ(seconds[1], 2);
  EXPECT_TRUE(runner.FindRunning("flashloader.exe").empty());
  EXPECT_EQ(test::ListFolder(folder.root() / "out"), "");  // Its output file is gone.
}

// A process whose wait fails at once, as a wait on a broken handle does.
struct Impatience {
  int waits = 0;
  bool ended = false;
};
class ImpatientProcess : public platform::RunningProcess {
 public:
  explicit ImpatientProcess(Impatience& state) : state_(state) {}
  // Returns at once whatever time it is given; a loop that relies on this call to pass the time
  // would spin.
  std::optional<platform::ProcessEnd> Wait(std::chrono::milliseconds) override {
    ++state_.waits;
    // No value means not ended. A default ProcessEnd counts as a good end, as the success expected
    // below shows.
    return state_.ended ? std::optional<platform::ProcessEnd>(platform::ProcessEnd{})
                        : std::nullopt;
  }
  // No process has this id (Linux counts to 2^22, Windows ids are multiples of 4).
  long long id() const override { return 0x3FFFFFFF; }
  std::string LastOutputLine() override { return {}; }

 private:
  // Kept outside the process object, because the burn receives that one, while the test sets ended
  // during the burn and reads waits after it.
  Impatience& state_;
};

TEST(BurnHexFile, FollowsAToolWithoutSpinningWhenItsWaitFailsAtOnce) {
  class Runner : public platform::ProcessRunner {
   public:
    platform::StartResult Start(const platform::ProcessRequest&) override {
      return {std::make_unique<ImpatientProcess>(state), 0};
    }
    std::vector<platform::RunningProgram> FindRunning(std::string_view) override { return {}; }
    Impatience state;
  } runner;
  BurnWatch watch;
  // The only thing that ends the fake process. Second 3 lies after the wait of 1500 ms, so the
  // burn first runs past its wait and must keep ticking although Wait takes no time.
  watch.tick = [&](int seconds) { runner.state.ended = seconds >= 3; };
  const BurnOutcome outcome =
      BurnHexFile(runner, {"flashloader.exe", {}}, "a.hex", "", 1500ms, watch);
  EXPECT_TRUE(outcome.succeeded());
  EXPECT_TRUE(outcome.endedAfterWait);
  // About a wait a second over three seconds and a half (a few more where the system's
  // sleeps are coarse), not the millions of a spinning loop.
  EXPECT_LE(runner.state.waits, 20);
}

TEST_F(FlashToolTest, TheToolsOutputGoesToAFileSoItsWritesSucceedWhateverBecomesOfUs) {
  const FlashToolSearch tool = PlaceTool("bin");
  // Long enough that the process object below is let go before the tool writes again; with a pipe,
  // that write would find no reader.
  environment.Set("FLASHSIM_RUN_MS", "1500");
  environment.Set("FLASHSIM_IMAGE", folder.Path("image.txt"));
  {
    platform::StartResult started =
        runner.Start({*tool.path, ComposeToolParameters(hexPath), Dir("bin"), Out()});
    ASSERT_TRUE(started.process);
  }  // We let go of it at once, as a window that closed or crashed would.
  // The simulator writes a line after its wait and stops without programming if that fails.
  for (int i = 0; i < 200 && !test::Exists(folder.Path("image.txt")); ++i) {
    // Up to 200 times 100 ms, 20 seconds in all, as there is no process object left to wait on.
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_TRUE(test::Exists(folder.Path("image.txt")));
}

TEST_F(FlashToolTest, APathWithBlanksArrivesAsOneArgument) {
  const FlashToolSearch tool = PlaceTool("bin");
  std::filesystem::create_directories(folder.root() / "my hex");
  const std::string blankPath = folder.Path("my hex") + platform::kPathSeparator + "a b.hex";
  test::WriteBytes(blankPath, ":00000001FF\n");
  environment.Set("FLASHSIM_ARGS", folder.Path("args.txt"));
  EXPECT_EQ(BurnHexFile(runner, tool, blankPath, Out(), 20s).kind, Kind::kSucceeded);
  // One argument to a line: the path keeps both its blanks and has no quotes left, and the blanks
  // around the parameters are no arguments.
  EXPECT_EQ(test::ReadBytes(folder.Path("args.txt")), "program\n" + blankPath + "\n-v\n");
}

// The tool gets its input and its output and nothing else of ours, not even a handle that happens
// to be inheritable (a record held open, another tool's output): a program started the plain way
// (the control) does get it.
TEST_F(FlashToolTest, TheToolInheritsNothingButItsInputAndOutput) {
  const FlashToolSearch tool = PlaceTool("bin");
  const std::string held = folder.Path("held-record.csv");
  const std::string probed = folder.Path("probed.txt");
  test::WriteBytes(held, "a record");
#ifdef _WIN32
  SECURITY_ATTRIBUTES inheritable{sizeof(inheritable), nullptr, TRUE};
  const platform::UniqueHandle open(CreateFileW(test::FsPath(held).c_str(), GENERIC_READ,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                                OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(open);
  const auto number = reinterpret_cast<std::uintptr_t>(open.get());
#else
  // Not close-on-exec, and far from the descriptors the tool gets.
  const platform::UniqueHandle opened(::open(held.c_str(), O_RDONLY));
  // F_DUPFD takes the lowest free number from 50 up and leaves close-on-exec off.
  const platform::UniqueHandle open(fcntl(opened.get(), F_DUPFD, 50));
  ASSERT_TRUE(open);
  const int number = open.get();
#endif
  // The handle's number and the file for the answer. A child that inherited the handle has it
  // under the same number and can write down what it leads to.
  environment.Set("FLASHSIM_PROBE", std::to_string(number) + "," + probed);

  // The control.
#ifdef _WIN32
  std::wstring commandLine = L"\"" + test::FsPath(*tool.path).wstring() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  // The fifth argument, TRUE, passes on inheritable handles. CreateProcessW may write into the
  // command line, so it gets a buffer of our own and not a literal.
  ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                             nullptr, nullptr, &startup, &process));
  WaitForSingleObject(process.hProcess, 20000);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
#else
  // system returns a wait status with the exit code in its second byte: 2 << 8 is code 2, expected
  // from the simulator when it starts without arguments.
  ASSERT_EQ(std::system(("'" + *tool.path + "' >/dev/null 2>&1").c_str()), 2 << 8);
#endif
  // Without this, the check after the burn could pass merely because the probe does not work.
  EXPECT_NE(test::ReadBytes(probed).find("held-record.csv"), std::string::npos)
      << test::ReadBytes(probed);

  EXPECT_EQ(BurnHexFile(runner, tool, hexPath, Out(), 20s).kind, Kind::kSucceeded);
  // The control's text stays in this file unless the tool writes it anew, so a probe that did not
  // run during the burn would fail here too.
  EXPECT_EQ(test::ReadBytes(probed).find("held-record.csv"), std::string::npos)
      << test::ReadBytes(probed);
}

#ifndef _WIN32
TEST_F(FlashToolTest, AToolKilledByASignalFails) {
  const FlashToolSearch tool = PlaceTool("bin");
  // Signal 9 cannot be caught, so the tool ends without an exit code of its own; what it wrote
  // before that is still read back.
  environment.Set("FLASHSIM_SIGNAL", "9");
  const BurnOutcome outcome = BurnHexFile(runner, tool, hexPath, Out(), 20s);
  EXPECT_EQ(outcome.kind, Kind::kKilled);
  EXPECT_EQ(outcome.signal, 9);
  EXPECT_EQ(FailureLines(outcome),
            (std::vector<std::string>{"原因:flashloader.exe 被信号 9 终止",
                                      "flashloader.exe 的最后输出:programming " + hexPath}));
}
#endif

TEST(FlashTool, OutcomesAsRecorded) {
  using Kind = BurnOutcome::Kind;
  // Six kinds but five words: a tool that was killed is recorded like one that failed.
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

}  // namespace
}  // namespace q73::programming
