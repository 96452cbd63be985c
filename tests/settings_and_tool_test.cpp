// Q73_Fit.ini's settings as an administrator writes them, and the programmer they approve: only
// an approved flashloader.exe runs, and what runs is the file whose bytes were approved.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/process_runner.h"
#include "platform/sha256.h"
#include "programming/recorded_burn.h"
#include "programming/settings.h"
#include "record/record_file.h"
#include "tests/test_support.h"

namespace q73::programming {
namespace {

const std::string kA(64, 'a');
const std::string kB = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

TEST(Settings, AsAnAdministratorWritesThem) {
  struct Case {
    const char* what;
    std::string text;
    std::optional<std::vector<std::string>> approved;
    SerialRule serial;
    std::vector<std::string> malformed;
  };
  std::string upper = kB;
  for (char& c : upper) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  const Case cases[] = {
      {"nothing set", "record_folder=x\n", std::nullopt, SerialRule::kOptional, {}},
      {"one tool", "tool_sha256=" + kA + "\n", std::vector{kA}, SerialRule::kOptional, {}},
      {"two, a comma and blanks",
       "tool_sha256 = " + kA + " ,  " + kB + "\r\n",
       std::vector{kA, kB},
       SerialRule::kOptional,
       {}},
      {"blanks only, in quotes",
       "tool_sha256=\"" + kA + "\t" + kB + "\"\n",
       std::vector{kA, kB},
       SerialRule::kOptional,
       {}},
      {"upper case", "tool_sha256=" + upper + "\n", std::vector{kB}, SerialRule::kOptional, {}},
      {"a value that is no SHA-256 is named, the others stand",
       "tool_sha256=" + kA + ",12345\n",
       std::vector{kA},
       SerialRule::kOptional,
       {"tool_sha256=12345"}},
      {"set, but nothing readable: no tool is approved",
       "tool_sha256=flashloader\n",
       std::vector<std::string>{},
       SerialRule::kOptional,
       {"tool_sha256=flashloader"}},
      {"serial required", "serial=required\n", std::nullopt, SerialRule::kRequired, {}},
      {"serial off", "serial = \"off\"\n", std::nullopt, SerialRule::kOff, {}},
      {"serial unknown: taken as required, the safer",
       "serial=yes\n",
       std::nullopt,
       SerialRule::kRequired,
       {}},
      {"udi_ais: only AIs this program reads",
       "udi_ais=01 (21), 10 240\n",
       std::nullopt,
       SerialRule::kOptional,
       {"udi_ais=240"}},
  };
  for (const Case& c : cases) {
    const Settings settings = ParseSettings(c.text);
    EXPECT_EQ(settings.approvedTools, c.approved) << c.what;
    EXPECT_EQ(settings.serial, c.serial) << c.what;
    EXPECT_EQ(settings.malformed, c.malformed) << c.what;
  }
  const Settings labels =
      ParseSettings("serial = yes\nserial_pattern = ^[A-Z]{3}[0-9]{3}$\nudi_ais = 01 21 10 17\n");
  EXPECT_EQ(labels.unreadableSerial, "yes");
  EXPECT_EQ(labels.serialPattern, "^[A-Z]{3}[0-9]{3}$");
  EXPECT_EQ(labels.udiAis, (std::vector<std::string>{"01", "21", "10", "17"}));
}

// A runner that runs programs for real, and does something to the tool's file right before it
// starts it, as someone swapping the file between its check and its start would.
class MeddlingRunner : public platform::ProcessRunner {
 public:
  platform::StartResult Start(const platform::ProcessRequest& request) override {
    ++started;
    if (beforeStart) {
      beforeStart();
    }
    return real.Start(request);
  }
  std::vector<platform::RunningProgram> FindRunning(std::string_view fileName) override {
    return real.FindRunning(fileName);
  }
  std::function<void()> beforeStart;
  int started = 0;

 private:
  platform::SystemProcessRunner real;
};

class ToolApprovalTest : public ::testing::Test {
 protected:
  ToolApprovalTest() {
    environment.Set("XDG_DATA_HOME", folder.Path("data"));
    std::filesystem::create_directories(test::FsPath(program));
    test::CopyProgram(test::SimulatorPath(), tool);
    test::WriteBytes(hex, ":10B000000102030405060708090A0B0C0D0E0F10B8\r\n:00000001FF\r\n");
    request.hexPath = hex;
    request.programFolder = program;
  }
  void Approve(const std::string& digests) {
    test::WriteBytes(program + "Q73_Fit.ini",
                     "record_folder=" + folder.Path("records") + "\ntool_sha256=" + digests + "\n");
  }
  std::string Record() const {
    return record::RecordPath(folder.Path("records") + platform::kPathSeparator);
  }

  test::EnvironmentGuard environment;
  test::ScratchFolder folder;
  std::string program = folder.Path("program") + platform::kPathSeparator;
  std::string tool = program + "flashloader.exe";
  std::string hex = folder.Path("fit.hex");
  BurnRequest request;
  MeddlingRunner runner;
};

TEST_F(ToolApprovalTest, OnlyAnApprovedToolRuns) {
  const std::string digest = platform::Sha256OfFile(tool).value();
  Approve(kA + ", " + digest);
  const RecordedBurn approved = BurnAndRecord(runner, request);
  EXPECT_TRUE(approved.outcome.succeeded()) << approved.outcome.detail;
  EXPECT_EQ(approved.record.toolSha256, digest);
  EXPECT_EQ(runner.started, 1);

  Approve(kA + " " + kB);
  const RecordedBurn refused = BurnAndRecord(runner, request);
  EXPECT_EQ(refused.outcome.kind, BurnOutcome::Kind::kToolNotApproved);
  EXPECT_EQ(refused.outcome.detail, "没有开始烧录:flashloader.exe(" + tool +
                                        ")不是认可的版本,SHA-256 " + digest +
                                        "。认可的版本写在 Q73_Fit.ini 的 tool_sha256 中。");
  EXPECT_EQ(runner.started, 1);  // Nothing started.
  EXPECT_FALSE(refused.recordable());
  record::RecordReader reader(Record());
  ASSERT_TRUE(reader.Next());
  EXPECT_FALSE(reader.Next()) << "a refused burn is no attempt";

  // A settings file that names approved tools but cannot be read whole keeps every tool out.
  test::WriteBytes(program + "Q73_Fit.ini", "tool_sha256=" + digest + "\n\xFF\xFE\xFD");
  const RecordedBurn unreadable = BurnAndRecord(runner, request);
  EXPECT_EQ(unreadable.outcome.kind, BurnOutcome::Kind::kToolNotApproved);
  EXPECT_EQ(runner.started, 1);
}

TEST_F(ToolApprovalTest, TheFileSwappedAfterTheCheckIsNotTheOneThatRuns) {
  const std::string image = folder.Path("image.txt");
  environment.Set("FLASHSIM_IMAGE", image);
  Approve(platform::Sha256OfFile(tool).value());
  // Another program to swap in: one that writes no image and fails.
  const std::string other = program + "other.exe";
  test::WriteBytes(other, "#!/bin/sh\nexit 3\n");
  std::filesystem::permissions(test::FsPath(other), std::filesystem::perms::owner_all);
  bool swapped = false;
  runner.beforeStart = [&] { swapped = platform::MoveOver(other, tool); };
  const RecordedBurn burn = BurnAndRecord(runner, request);
#ifdef _WIN32
  EXPECT_FALSE(swapped) << "a held program file cannot be replaced";
#else
  EXPECT_TRUE(swapped) << "POSIX cannot forbid the rename: what runs must be the held file";
#endif
  EXPECT_TRUE(burn.outcome.succeeded()) << burn.outcome.detail;
  EXPECT_TRUE(test::Exists(image)) << "the approved program ran";
}

}  // namespace
}  // namespace q73::programming
