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
}

class FlashToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(folder.root() / "app");
    std::filesystem::create_directories(folder.root() / "bin");
    std::filesystem::create_directories(folder.root() / "work");
    for (const char* name : {"FLASHSIM_ARGS", "FLASHSIM_RUN_MS", "FLASHSIM_EXIT_CODE",
                             "FLASHSIM_SIGNAL", "FLASHSIM_IMAGE"}) {
      environment.Unset(name);
    }
    test::WriteBytes(hexPath, ":10B000000102030405060708090A0B0C0D0E0F10B8\n:00000001FF\n");
  }

  std::string Dir(const std::string& name) const {
    return folder.Path(name) + platform::kPathSeparator;
  }
  // Places the simulator as flashloader.exe in the named folder and returns its path.
  std::string PlaceTool(const std::string& name) const {
    const std::string path = Dir(name) + "flashloader.exe";
    test::CopyProgram(test::SimulatorPath(), path);
    return path;
  }

  test::EnvironmentGuard environment;
  test::ScratchFolder folder;
  std::string hexPath = folder.Path("a.hex");
  platform::SystemProcessRunner runner;
};

TEST_F(FlashToolTest, LooksBesideTheProgramThenOnThePathNeverInTheCurrentDirectory) {
  const std::string pathList = Dir("bin") + platform::kPathListSeparator + ".";
  EXPECT_EQ(FindFlashTool(Dir("app"), pathList), std::nullopt);

  // Planted in the current directory, and reachable through a relative PATH entry: unused.
  const std::string planted = PlaceTool("work");
  const auto previous = platform::CurrentDirectory();
  std::filesystem::current_path(folder.root() / "work");
  EXPECT_EQ(FindFlashTool(Dir("app"), pathList), std::nullopt);
  EXPECT_EQ(FindFlashTool("", ""), std::nullopt);

  const std::string onPath = PlaceTool("bin");
  EXPECT_EQ(FindFlashTool(Dir("app"), pathList), onPath);
  const std::string beside = PlaceTool("app");
  EXPECT_EQ(FindFlashTool(Dir("app"), pathList), beside);
  std::filesystem::current_path(test::FsPath(*previous));
}

TEST_F(FlashToolTest, SucceedsOnlyWhenTheToolExitsWithZero) {
  const std::string tool = PlaceTool("bin");
  struct Case {
    const char* exitCode;
    Kind kind;
  };
  for (const Case& c : {Case{"0", Kind::kSucceeded}, Case{"1", Kind::kToolFailed},
                        Case{"255", Kind::kToolFailed}}) {
    environment.Set("FLASHSIM_EXIT_CODE", c.exitCode);
    const BurnOutcome outcome = BurnHexFile(runner, tool, hexPath, 20s);
    EXPECT_EQ(outcome.kind, c.kind) << c.exitCode;
    EXPECT_EQ(outcome.exitCode, static_cast<std::uint32_t>(std::stoul(c.exitCode)));
  }
  BurnOutcome outcome;
  outcome.kind = Kind::kSucceeded;
  EXPECT_EQ(BurnResultLine(outcome, "D:\\a.hex"), "完成烧录:D:\\a.hex");
  outcome.kind = Kind::kToolFailed;
  EXPECT_EQ(BurnResultLine(outcome, "D:\\a.hex"), "烧录出错,请重试,或者手动运行flashloader.exe");
}

TEST_F(FlashToolTest, AnInvalidHexFileIsAFailedBurn) {
  const std::string tool = PlaceTool("bin");
  test::WriteBytes(hexPath, ":10B000000102030405060708090A0B0C0D0E0F10B9\n:00000001FF\n");
  EXPECT_EQ(BurnHexFile(runner, tool, hexPath, 20s).kind, Kind::kToolFailed);
}

TEST_F(FlashToolTest, NoToolFailsAtOnce) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(BurnHexFile(runner, std::nullopt, hexPath, 20s).kind, Kind::kToolNotFound);
  const BurnOutcome outcome = BurnHexFile(runner, Dir("bin") + "flashloader.exe", hexPath, 20s);
  EXPECT_EQ(outcome.kind, Kind::kLaunchFailed);
  EXPECT_EQ(outcome.exitCode, std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

TEST_F(FlashToolTest, AToolThatOutlivesTheWaitFailsAndKeepsRunning) {
  const std::string tool = PlaceTool("bin");
  environment.Set("FLASHSIM_RUN_MS", "20000");
  const auto start = std::chrono::steady_clock::now();
  const BurnOutcome outcome = BurnHexFile(runner, tool, hexPath, 500ms);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(outcome.kind, Kind::kStillRunning);
  EXPECT_EQ(outcome.exitCode, std::nullopt);
  EXPECT_GE(waited, 500ms);
  EXPECT_LT(waited, 10s);
  EXPECT_TRUE(test::IsProcessRunning(outcome.processId));
  test::EndProcess(outcome.processId);
}

TEST_F(FlashToolTest, APathWithBlanksArrivesAsOneArgument) {
  const std::string tool = PlaceTool("bin");
  std::filesystem::create_directories(folder.root() / "my hex");
  const std::string blankPath = folder.Path("my hex") + platform::kPathSeparator + "a b.hex";
  test::WriteBytes(blankPath, ":00000001FF\n");
  environment.Set("FLASHSIM_ARGS", folder.Path("args.txt"));
  EXPECT_EQ(BurnHexFile(runner, tool, blankPath, 20s).kind, Kind::kSucceeded);
  EXPECT_EQ(test::ReadBytes(folder.Path("args.txt")), "program\n" + blankPath + "\n-v\n");
}

#ifndef _WIN32
TEST_F(FlashToolTest, AToolKilledByASignalFails) {
  const std::string tool = PlaceTool("bin");
  environment.Set("FLASHSIM_SIGNAL", "9");
  const BurnOutcome outcome = BurnHexFile(runner, tool, hexPath, 20s);
  EXPECT_EQ(outcome.kind, Kind::kKilled);
  EXPECT_EQ(outcome.signal, 9);
  EXPECT_FALSE(outcome.succeeded());
}
#endif

}  // namespace
}  // namespace q73::programming
