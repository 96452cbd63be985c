#include "programming/flash_tool.h"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/paths.h"
#include "tests/test_support.h"

namespace q73::programming {
namespace {

using namespace std::chrono_literals;
using Kind = BurnOutcome::Kind;

TEST(ComposeToolParameters, FramesThePathAndQuotesOneWithBlanks) {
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
    for (const char* name :
         {"FLASHSIM_ARGS", "FLASHSIM_RUN_MS", "FLASHSIM_EXIT_CODE", "FLASHSIM_SIGNAL",
          "FLASHSIM_IMAGE", "FLASHSIM_CWD", "FLASHSIM_CHATTER"}) {
      environment.Unset(name);
    }
    test::WriteBytes(hexPath, ":10B000000102030405060708090A0B0C0D0E0F10B8\n:00000001FF\n");
  }

  std::string Dir(const std::string& name) const {
    return folder.Path(name) + platform::kPathSeparator;
  }
  // Places the simulator as flashloader.exe in the named folder and returns its path.
  FlashToolSearch PlaceTool(const std::string& name) const {
    const std::string path = Dir(name) + "flashloader.exe";
    test::CopyProgram(test::SimulatorPath(), path);
    return {path, {Dir(name)}};
  }

  test::EnvironmentGuard environment;
  test::ScratchFolder folder;
  std::string hexPath = folder.Path("a.hex");
  platform::SystemProcessRunner runner;
};

TEST_F(FlashToolTest, LooksBesideTheProgramThenOnThePathNeverInTheCurrentDirectory) {
  const std::string pathList = Dir("bin") + platform::kPathListSeparator + ".";
  FlashToolSearch search = FindFlashTool(Dir("app"), pathList);
  EXPECT_EQ(search.path, std::nullopt);
  EXPECT_EQ(search.searchedFolders, (std::vector<std::string>{Dir("app"), Dir("bin")}));

  // Planted in the current directory, and reachable through a relative PATH entry: unused.
  PlaceTool("work");
  const auto previous = platform::CurrentDirectory();
  std::filesystem::current_path(folder.root() / "work");
  EXPECT_EQ(FindFlashTool(Dir("app"), pathList).path, std::nullopt);
  EXPECT_EQ(FindFlashTool("", "").path, std::nullopt);

  const std::string onPath = PlaceTool("bin").path.value();
  EXPECT_EQ(FindFlashTool(Dir("app"), pathList).path, onPath);
  const std::string beside = PlaceTool("app").path.value();
  search = FindFlashTool(Dir("app"), pathList);
  EXPECT_EQ(search.path, beside);
  EXPECT_EQ(search.searchedFolders, std::vector<std::string>{Dir("app")});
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
  for (const Case& c : cases) {
    environment.Set("FLASHSIM_EXIT_CODE", c.exitCode);
    const BurnOutcome outcome = BurnHexFile(runner, tool, hexPath, 20s);
    EXPECT_EQ(outcome.kind, c.kind) << c.exitCode;
    EXPECT_EQ(outcome.exitCode, static_cast<std::uint32_t>(std::stoul(c.exitCode)));
    EXPECT_EQ(FailureLines(outcome), c.failureLines) << c.exitCode;
  }
  BurnOutcome outcome;
  outcome.kind = Kind::kSucceeded;
  EXPECT_EQ(BurnResultLine(outcome, "D:\\a.hex"), "完成烧录:D:\\a.hex");
  outcome.kind = Kind::kToolFailed;
  EXPECT_EQ(BurnResultLine(outcome, "D:\\a.hex"), "烧录出错,请重试,或者手动运行flashloader.exe");
}

TEST_F(FlashToolTest, AFailedBurnGivesTheToolsLastOutputLine) {
  const FlashToolSearch tool = PlaceTool("bin");
  test::WriteBytes(hexPath, ":10B000000102030405060708090A0B0C0D0E0F10B9\n:00000001FF\n");
  const BurnOutcome outcome = BurnHexFile(runner, tool, hexPath, 20s);
  EXPECT_EQ(outcome.kind, Kind::kToolFailed);
  const std::string said = hexPath + ":1: 校验和错误:应为 B8,实为 B9";
  EXPECT_EQ(outcome.lastOutputLine, said);
  EXPECT_EQ(FailureLines(outcome),
            (std::vector<std::string>{"原因:flashloader.exe 返回了退出码 1",
                                      "flashloader.exe 的最后输出:" + said}));
}

TEST_F(FlashToolTest, OutputIsReadAsItComesSoAToolThatWritesALotNeverBlocks) {
  const FlashToolSearch tool = PlaceTool("bin");
  environment.Set("FLASHSIM_CHATTER", "100000");  // About 1.5 MB, far more than a pipe holds.
  environment.Set("FLASHSIM_EXIT_CODE", "3");
  const BurnOutcome outcome = BurnHexFile(runner, tool, hexPath, 20s);
  EXPECT_EQ(outcome.kind, Kind::kToolFailed);
  EXPECT_EQ(outcome.lastOutputLine, "progress 100000");
}

TEST_F(FlashToolTest, TheToolStartsInItsOwnFolder) {
  const FlashToolSearch tool = PlaceTool("bin");
  environment.Set("FLASHSIM_CWD", folder.Path("cwd.txt"));
  const auto previous = platform::CurrentDirectory();
  std::filesystem::current_path(folder.root() / "work");
  const BurnOutcome outcome = BurnHexFile(runner, tool, hexPath, 20s);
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
  BurnOutcome outcome = BurnHexFile(runner, FindFlashTool(Dir("app"), Dir("bin")), hexPath, 20s);
  EXPECT_EQ(outcome.kind, Kind::kToolNotFound);
  EXPECT_EQ(FailureLines(outcome), std::vector<std::string>{"原因:找不到 flashloader.exe,查找过:" +
                                                            Dir("app") + "; " + Dir("bin")});
  const std::string box = MissingToolMessage(outcome, Dir("app"));
  EXPECT_NE(box.find("    " + Dir("bin") + "\n"), std::string::npos) << box;
  EXPECT_EQ(box.substr(box.rfind('\n') + 1), Dir("app")) << box;

  outcome = BurnHexFile(runner, {Dir("bin") + "flashloader.exe", {}}, hexPath, 20s);
  EXPECT_EQ(outcome.kind, Kind::kLaunchFailed);
  EXPECT_EQ(outcome.exitCode, std::nullopt);
  ASSERT_EQ(FailureLines(outcome).size(), 1u);
  EXPECT_EQ(FailureLines(outcome)[0].rfind("原因:无法启动 " + Dir("bin") + "flashloader.exe:", 0),
            0u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

TEST_F(FlashToolTest, AToolThatOutlivesTheWaitFailsAndIsHandedBackToBeWatched) {
  const FlashToolSearch tool = PlaceTool("bin");
  environment.Set("FLASHSIM_RUN_MS", "3000");
  environment.Set("FLASHSIM_EXIT_CODE", "7");
  const BurnOutcome outcome = BurnHexFile(runner, tool, hexPath, 1000ms);
  EXPECT_EQ(outcome.kind, Kind::kStillRunning);
  EXPECT_EQ(outcome.exitCode, std::nullopt);
  EXPECT_EQ(FailureLines(outcome),
            std::vector<std::string>{"原因:flashloader.exe 在 1 秒后仍在运行,没有等到它的结果"});
  ASSERT_NE(outcome.stillRunning, nullptr);
  EXPECT_TRUE(test::IsProcessRunning(outcome.stillRunning->id()));
  const std::optional<platform::ProcessEnd> end = outcome.stillRunning->Wait(20s);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->exitCode, 7u);
  EXPECT_EQ(WatchedToolEndedLine(*end), "上一次的 flashloader.exe 已经结束,退出码 7");
  EXPECT_EQ(outcome.stillRunning->Wait(0ms), end);  // Ended stays ended.
}

TEST_F(FlashToolTest, ATickerSeesEachSecondOfTheWait) {
  const FlashToolSearch tool = PlaceTool("bin");
  environment.Set("FLASHSIM_RUN_MS", "2500");
  std::vector<int> seconds;
  const BurnOutcome outcome =
      BurnHexFile(runner, tool, hexPath, 20s, [&](int second) { seconds.push_back(second); });
  EXPECT_TRUE(outcome.succeeded());
  EXPECT_EQ(seconds, (std::vector<int>{1, 2}));
}

TEST_F(FlashToolTest, APathWithBlanksArrivesAsOneArgument) {
  const FlashToolSearch tool = PlaceTool("bin");
  std::filesystem::create_directories(folder.root() / "my hex");
  const std::string blankPath = folder.Path("my hex") + platform::kPathSeparator + "a b.hex";
  test::WriteBytes(blankPath, ":00000001FF\n");
  environment.Set("FLASHSIM_ARGS", folder.Path("args.txt"));
  EXPECT_EQ(BurnHexFile(runner, tool, blankPath, 20s).kind, Kind::kSucceeded);
  EXPECT_EQ(test::ReadBytes(folder.Path("args.txt")), "program\n" + blankPath + "\n-v\n");
}

#ifndef _WIN32
TEST_F(FlashToolTest, AToolKilledByASignalFails) {
  const FlashToolSearch tool = PlaceTool("bin");
  environment.Set("FLASHSIM_SIGNAL", "9");
  const BurnOutcome outcome = BurnHexFile(runner, tool, hexPath, 20s);
  EXPECT_EQ(outcome.kind, Kind::kKilled);
  EXPECT_EQ(outcome.signal, 9);
  EXPECT_EQ(FailureLines(outcome), std::vector<std::string>{"原因:flashloader.exe 被信号 9 终止"});
}
#endif

}  // namespace
}  // namespace q73::programming
