#include "app/main_window.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <condition_variable>
#include <functional>
#include <mutex>

#include "app/centred_icon.h"
#include "platform/paths.h"
#include "platform/sha256.h"
#include "platform/system_error.h"
#include "programming/burn_record.h"
#include "tests/fake_main_window_view.h"
#include "tests/test_support.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/resource.h>
#endif

namespace q73::app {
namespace {

using Box = test::FakeMainWindowView::Message;

const char kFailureLine[] = "烧录出错,请重试,或者手动运行flashloader.exe";

// Records what the window asks to run and answers as told: a start error, or a tool that
// ends as scripted, at once or, when it outlives the wait, once the test releases it.
class FakeRunner : public platform::ProcessRunner {
 public:
  struct Script {
    std::optional<unsigned long> startError;
    platform::ProcessEnd end;
    std::string output;
    bool outlivesTheWait = false;
  };

  platform::StartResult Start(const platform::ProcessRequest& request) override {
    requests.push_back(request);
    if (script.startError) {
      return {nullptr, *script.startError};
    }
    return {std::make_unique<Process>(script, released_), 0};
  }

  // Lets a tool that outlived the wait end.
  void Release() {
    {
      const std::lock_guard<std::mutex> lock(released_->mutex);
      released_->done = true;
    }
    released_->changed.notify_all();
  }

  std::vector<platform::ProcessRequest> requests;
  Script script;

 private:
  struct Released {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
  };
  class Process : public platform::RunningProcess {
   public:
    Process(Script script, std::shared_ptr<Released> released)
        : script_(std::move(script)), released_(std::move(released)) {}
    std::optional<platform::ProcessEnd> Wait(std::chrono::milliseconds wait) override {
      if (script_.outlivesTheWait && waits_++ == 0) {
        return std::nullopt;  // The burn's own wait runs out.
      }
      std::unique_lock<std::mutex> lock(released_->mutex);
      if (script_.outlivesTheWait &&
          !released_->changed.wait_for(lock, wait, [this] { return released_->done; })) {
        return std::nullopt;
      }
      return script_.end;
    }
    long long id() const override { return 1; }
    std::string LastOutputLine() override { return script_.output; }

   private:
    Script script_;
    std::shared_ptr<Released> released_;
    int waits_ = 0;
  };
  std::shared_ptr<Released> released_ = std::make_shared<Released>();
};

class MainWindowTest : public ::testing::Test {
 protected:
  MainWindowTest() {
    test::WriteBytes(Dir() + "q73_parameters.hex",
                     test::ReadBytes(test::ProgramFolder() + "q73_parameters.hex"));
    test::CopyProgram(test::SimulatorPath(), Dir() + "flashloader.exe");
    test::WriteBytes(hexFile, ":00000001FF\r\n");
    // The burn record goes into this test's own folder.
    test::WriteBytes(Dir() + "Q73_Fit.ini", "record_folder=" + folder.Path("records") + "\n");
  }

  std::string Dir() const { return folder.Path(""); }
  std::string Output() const { return Dir() + "dst_q73_parameters.hex"; }
  std::vector<std::string>& Log() { return view.log; }
  void Browse(const std::string& path) {
    view.fileDialogAnswers.push_back(path);
    window.BrowseForHexFile();
  }
  void Import(const std::string& parameterText) {
    const std::string path = folder.Path("params.txt");
    test::WriteBytes(path, parameterText);
    view.fileDialogAnswers.push_back(path);
    window.ImportParameterText();
  }
  // Burns and plays the window's thread until the outcome is shown.
  void BurnToTheEnd() {
    window.Burn();
    ASSERT_TRUE(view.RunPostedUntil([&] { return view.commandsEnabled; }));
  }
  static std::string Values(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i)
      text += std::to_string(i) + " ";
    return text;
  }

  test::ScratchFolder folder;
  std::string hexFile = folder.Path("a.hex");
  std::shared_ptr<FakeRunner> runner = std::make_shared<FakeRunner>();
  test::FakeMainWindowView view;
  MainWindow window{view, {Dir(), ""}, runner};
};

TEST_F(MainWindowTest, BurnWithoutAPathOnlySaysSo) {
  Log().assign(11, "line");
  window.Burn();
  EXPECT_EQ(view.messages, (std::vector<Box>{{"先选择Hex 文件", "Q73_Fit", MessageIcon::kNone}}));
  EXPECT_EQ(Log().size(), 11u);
  EXPECT_TRUE(runner->requests.empty());
}

TEST_F(MainWindowTest, ABurnRunsOffTheWindowsThreadWithTheCommandsDisabled) {
  Browse(hexFile);
  window.Burn();
  // At once, before the tool has ended: the start line, the commands off, the progress.
  EXPECT_EQ(Log(), std::vector<std::string>{"烧录:" + hexFile});
  EXPECT_FALSE(view.commandsEnabled);
  EXPECT_EQ(view.progressArea, "burning a.hex");
  window.Burn();  // A second click meanwhile starts nothing.
  ASSERT_TRUE(view.RunPostedUntil([&] { return view.commandsEnabled; }));

  ASSERT_EQ(runner->requests.size(), 1u);
  EXPECT_EQ(runner->requests[0].program, Dir() + "flashloader.exe");
  EXPECT_EQ(runner->requests[0].arguments, "    program " + hexFile + " -v  ");
  EXPECT_EQ(runner->requests[0].workingFolder, Dir());  // The tool's own folder.
  EXPECT_EQ(Log(), (std::vector<std::string>{"烧录:" + hexFile, "完成烧录:" + hexFile}));
  EXPECT_EQ(view.progressArea, "succeeded a.hex");
  EXPECT_TRUE(view.messages.empty());
}

TEST_F(MainWindowTest, AFailedBurnSaysWhyAndWhatTheToolSaidLast) {
  Browse(hexFile);
  using End = platform::ProcessEnd;
  struct Case {
    const char* what;
    End end;
    const char* output;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"exit code 1",
       {End::Kind::kExited, 1, 0},
       "error: no device",
       {"原因:flashloader.exe 返回了退出码 1", "flashloader.exe 的最后输出:error: no device"}},
      {"killed", {End::Kind::kKilledBySignal, 0, 9}, "", {"原因:flashloader.exe 被信号 9 终止"}},
  };
  for (const Case& c : cases) {
    runner->script.end = c.end;
    runner->script.output = c.output;
    Log().clear();
    BurnToTheEnd();
    std::vector<std::string> expected = {"烧录:" + hexFile, kFailureLine};
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    EXPECT_EQ(Log(), expected) << c.what;
    EXPECT_EQ(view.progressArea, "failed a.hex") << c.what;
  }
  EXPECT_TRUE(view.messages.empty());

  runner->script.startError = 2;  // Found but not started.
  Log().clear();
  BurnToTheEnd();
  ASSERT_EQ(Log().size(), 3u);
  EXPECT_EQ(Log()[2].rfind("原因:无法启动 " + Dir() + "flashloader.exe:", 0), 0u);
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(view.messages[0].caption, "flashloader.exe");
  EXPECT_EQ(view.messages[0].icon, MessageIcon::kError);
}

TEST_F(MainWindowTest, BurnClearsALogOfMoreThanTenLines) {
  Browse(hexFile);
  Log().assign(10, "line");
  BurnToTheEnd();
  EXPECT_EQ(Log().size(), 12u);
  Log().assign(11, "line");
  BurnToTheEnd();
  EXPECT_EQ(Log().size(), 2u);
}

TEST_F(MainWindowTest, BurnWithoutAToolSaysWhereItLookedAndWhereToPutIt) {
  std::filesystem::remove(folder.root() / "flashloader.exe");
  Browse(hexFile);
  BurnToTheEnd();
  EXPECT_TRUE(runner->requests.empty());
  EXPECT_EQ(Log(), (std::vector<std::string>{"烧录:" + hexFile, kFailureLine,
                                             "原因:找不到 flashloader.exe,查找过:" + Dir()}));
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(view.messages[0].caption, "flashloader.exe");
  EXPECT_EQ(view.messages[0].icon, MessageIcon::kError);
  EXPECT_NE(view.messages[0].text.find("查找过的文件夹:\n    " + Dir() + "\n"), std::string::npos);
  EXPECT_NE(view.messages[0].text.find("请把 flashloader.exe 放在本程序所在的文件夹:\n" + Dir()),
            std::string::npos);
}

TEST_F(MainWindowTest, AToolThatOutlivesTheWaitIsWatchedAndBlocksTheNextBurn) {
  Browse(hexFile);
  runner->script.outlivesTheWait = true;
  EXPECT_TRUE(window.MayClose());  // Nothing runs yet: no question.
  BurnToTheEnd();
  EXPECT_EQ(Log(),
            (std::vector<std::string>{"烧录:" + hexFile, kFailureLine,
                                      "原因:flashloader.exe 在 30 秒后仍在运行,没有等到它的结果"}));

  window.Burn();  // Not while the previous tool still writes.
  EXPECT_EQ(runner->requests.size(), 1u);
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(view.messages[0].text.rfind("上一次的 flashloader.exe 仍在运行。", 0), 0u);
  EXPECT_FALSE(window.MayClose());  // Asked, and answered no.
  ASSERT_EQ(view.questions.size(), 1u);
  EXPECT_EQ(view.questions[0].rfind("flashloader.exe 仍在运行。", 0), 0u);

  runner->Release();
  ASSERT_TRUE(view.RunPostedUntil([&] { return Log().size() == 4; }));
  EXPECT_EQ(Log()[3], "上一次的 flashloader.exe 已经结束,退出码 0");
  EXPECT_TRUE(window.MayClose());
  BurnToTheEnd();
  EXPECT_EQ(runner->requests.size(), 2u);
}

TEST_F(MainWindowTest, EveryBurnAttemptIsRecordedBeforeTheOutcomeShows) {
  const std::string record =
      programming::RecordPath(folder.Path("records") + platform::kPathSeparator);
  window.OpenBurnRecord();  // Nothing burnt yet: nothing to open.
  EXPECT_EQ(view.messages,
            (std::vector<Box>{{"还没有烧录记录:" + record, "Q73_Fit", MessageIcon::kNone}}));
  EXPECT_TRUE(view.opened.empty());

  Import("\"mem0:" + Values(100) + "\"");  // Burnt next: the record names the parameter file.
  using End = platform::ProcessEnd;
  BurnToTheEnd();
  runner->script.end = End{End::Kind::kExited, 1, 0};
  runner->script.output = "no device";
  BurnToTheEnd();
  Browse(hexFile);  // Not from this run's import: no parameter file.
  runner->script.outlivesTheWait = true;
  BurnToTheEnd();
  runner->Release();
  ASSERT_TRUE(
      view.RunPostedUntil([&] { return Log().back().find("已经结束") != std::string::npos; }));
  runner->script.outlivesTheWait = false;
  std::filesystem::remove(folder.root() / "flashloader.exe");
  BurnToTheEnd();

  const auto records = programming::ReadBurnRecords(record);
  ASSERT_TRUE(records);
  ASSERT_EQ(records->size(), 4u);
  struct Expected {
    const char* outcome;
    std::optional<std::uint32_t> exitCode;
    std::string hexPath;
    std::string parameterFile;
    std::string toolPath;
    std::string lastOutputLine;
  };
  const std::string tool = Dir() + "flashloader.exe";
  const Expected expected[] = {
      {"成功", 0u, Output(), folder.Path("params.txt"), tool, ""},
      {"失败", 1u, Output(), folder.Path("params.txt"), tool, "no device"},
      {"超时", std::nullopt, hexFile, "", tool, "no device"},
      {"找不到工具", std::nullopt, hexFile, "", "", ""},
  };
  for (size_t i = 0; i < 4; ++i) {
    const programming::BurnRecord& line = (*records)[i];
    EXPECT_EQ(line.outcome, expected[i].outcome) << i;
    EXPECT_EQ(line.exitCode, expected[i].exitCode) << i;
    EXPECT_EQ(line.hexPath, expected[i].hexPath) << i;
    EXPECT_EQ(line.parameterFile, expected[i].parameterFile) << i;
    EXPECT_EQ(line.toolPath, expected[i].toolPath) << i;
    EXPECT_EQ(line.lastOutputLine, expected[i].lastOutputLine) << i;
    EXPECT_EQ(line.sha256, platform::Sha256OfFile(expected[i].hexPath)) << i;
    EXPECT_EQ(line.startTime.substr(0, 10), programming::Today()) << i;
    EXPECT_FALSE(line.computer.empty()) << i;
  }
  EXPECT_EQ(view.todayCounts, "今天成功 1 次\n今天失败 3 次");

  view.messages.clear();
  window.OpenBurnRecord();
  EXPECT_TRUE(view.messages.empty());
  EXPECT_EQ(view.opened, std::vector<std::string>{record});
}

TEST_F(MainWindowTest, ARecordThatCannotBeWrittenWarnsAndTheOutcomeStillShows) {
  // The record folder's name is taken by a file: nothing can be written there.
  test::WriteBytes(folder.Path("records"), "not a folder");
  Browse(hexFile);
  BurnToTheEnd();
  ASSERT_EQ(Log().size(), 3u);
  EXPECT_EQ(Log()[1], "完成烧录:" + hexFile);
  EXPECT_EQ(Log()[2].rfind("烧录记录写入失败:" + folder.Path("records"), 0), 0u) << Log()[2];
  EXPECT_EQ(view.progressArea, "succeeded a.hex");
  EXPECT_EQ(view.todayCounts, "");  // No record to count from.
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(view.messages[0].icon, MessageIcon::kWarning);
  EXPECT_EQ(view.messages[0].text.rfind("烧录记录写入失败:" + folder.Path("records"), 0), 0u);
  EXPECT_EQ(test::ReadBytes(folder.Path("records")), "not a folder");
}

TEST_F(MainWindowTest, BrowseSetsThePathOnlyWhenAFileIsChosen) {
  window.BrowseForHexFile();  // Cancelled.
  window.Burn();
  EXPECT_EQ(view.hexPath, "");
  EXPECT_TRUE(runner->requests.empty());
  ASSERT_EQ(view.fileDialogs.size(), 1u);
  EXPECT_EQ(view.fileDialogs[0].initialFolder, platform::CurrentDirectory());
  EXPECT_EQ(view.fileDialogs[0].proposedName, "q73_parameters.hex");
  EXPECT_EQ(view.fileDialogs[0].filterLabel, "文件 (*.hex)");
  EXPECT_EQ(view.fileDialogs[0].filterPattern, "*.hex");

  Browse(hexFile);
  EXPECT_EQ(view.hexPath, hexFile);
  // A name that is no file is refused, and the choice before it stays.
  Browse(folder.Path("none.hex"));
  EXPECT_EQ(view.hexPath, hexFile);
  EXPECT_EQ(view.messages, (std::vector<Box>{{"先选择Hex 文件", "Q73_Fit", MessageIcon::kNone},
                                             {"找不到文件:" + folder.Path("none.hex"), "Q73_Fit",
                                              MessageIcon::kWarning}}));
  BurnToTheEnd();
  ASSERT_EQ(runner->requests.size(), 1u);
  EXPECT_EQ(runner->requests[0].arguments, "    program " + hexFile + " -v  ");
}

#ifndef _WIN32
// Windows cannot remove a current directory; POSIX can, and then cannot tell where it is.
TEST_F(MainWindowTest, WithoutACurrentDirectoryTheDialogsSayAnErrorOccurred) {
  Browse(hexFile);
  const auto previous = platform::CurrentDirectory();
  std::filesystem::create_directory(folder.root() / "gone");
  std::filesystem::current_path(folder.root() / "gone");
  std::filesystem::remove(folder.root() / "gone");
  window.BrowseForHexFile();
  window.ImportParameterText();
  std::filesystem::current_path(test::FsPath(*previous));
  EXPECT_EQ(view.fileDialogs.size(), 1u);
  EXPECT_EQ(view.messages, (std::vector<Box>{{"出错了", "Q73_Fit", MessageIcon::kNone},
                                             {"出错了", "Q73_Fit", MessageIcon::kNone}}));
  EXPECT_EQ(view.hexPath, hexFile);
}
#endif

TEST_F(MainWindowTest, ImportWritesTheOutputLogsItAndSelectsIt) {
  Import("[\"mem0:" + Values(100) + "\",\n\"mem2:" + Values(99) + "\"]");
  ASSERT_EQ(view.fileDialogs.size(), 1u);
  EXPECT_EQ(view.fileDialogs[0].proposedName, "Q72parameters.txt");
  EXPECT_EQ(view.fileDialogs[0].filterLabel, "文件 (*.txt)");
  EXPECT_EQ(view.fileDialogs[0].filterPattern, "*.txt");
  EXPECT_EQ(view.messages, (std::vector<Box>{{Values(99), "格式不对", MessageIcon::kNone}}));
  EXPECT_EQ(Log(),
            (std::vector<std::string>{"生成了参数的HEX文件:" + Output(),
                                      "mem2 格式不对(不是 100 个数值),该区保留了模板中的值"}));
  EXPECT_EQ(view.hexPath, Output());
  const std::string written = test::ReadBytes(Output());
  EXPECT_NE(written.find(":10B000000102030405060708090A0B0C0D0E0F10B8\r\n"), std::string::npos);
  EXPECT_NE(written.find(":10C00000000000000000000000000000000000"), std::string::npos);
}

// A failed import writes nothing and leaves no file selected, so that the file of an earlier
// import cannot be burnt by mistake for this one.
TEST_F(MainWindowTest, AFailedImportWritesNothingAndClearsTheSelection) {
  struct Case {
    const char* what;
    std::function<void()> act;
    Box box;
  };
  const std::string missing = folder.Path("missing.txt");
  const Case cases[] = {
      {"parameter file missing",
       [&] {
         view.fileDialogAnswers.push_back(missing);
         window.ImportParameterText();
       },
       {"打开文件失败:" + missing + test::Reason(test::kFileNotFound), "Q73_Fit",
        MessageIcon::kWarning}},
      {"matched piece without a quote",
       [&] { Import("x mem1:1 2"); },
       {"参数文件格式不对:含有 mem1: 的一段没有双引号,读不出数值", "Q73_Fit",
        MessageIcon::kWarning}},
      {"template missing",
       [&] {
         std::filesystem::remove(folder.root() / "q73_parameters.hex");
         Import("\"mem0:" + Values(100) + "\"");
       },
       {"打开文件失败:" + Dir() + "q73_parameters.hex" + test::Reason(test::kFileNotFound),
        "Q73_Fit", MessageIcon::kWarning}},
  };
  for (const Case& c : cases) {
    Browse(hexFile);
    view.messages.clear();
    c.act();
    EXPECT_EQ(view.messages, std::vector<Box>{c.box}) << c.what;
    EXPECT_TRUE(Log().empty()) << c.what;
    EXPECT_EQ(view.hexPath, "") << c.what;
    EXPECT_FALSE(test::Exists(Output())) << c.what;
    view.messages.clear();
    window.Burn();
    EXPECT_EQ(view.messages, (std::vector<Box>{{"先选择Hex 文件", "Q73_Fit", MessageIcon::kNone}}))
        << c.what;
  }
  view.messages.clear();
  window.ImportParameterText();  // Cancelled: nothing at all.
  EXPECT_TRUE(view.messages.empty());
}

// Faults made real: each import fails with its message, and the previous output, the
// log, the selected path and the folder are as they were, with no temporary file left.
TEST_F(MainWindowTest, FaultsKeepThePreviousOutputAndLeaveNoTemporaryFile) {
  const std::string previous = ":10B000000000000000000000000000000000000040\r\nprevious\r\n";
  const std::string templatePath = Dir() + "q73_parameters.hex";
  const std::string goodTemplate = test::ReadBytes(templatePath);
  const std::string params = folder.Path("params.txt");
  test::WriteBytes(params, "\"mem0:" + Values(100) + "\"");
  std::filesystem::create_directory(folder.root() / "a folder");
  const std::string aFolder = folder.Path("a folder");

  struct Case {
    const char* what;
    std::string chosen;
    std::function<void()> arrange;
    std::string message;
  };
  std::vector<Case> cases = {
      {"parameter file missing", folder.Path("none.txt"), [] {},
       "打开文件失败:" + folder.Path("none.txt") + test::Reason(test::kFileNotFound)},
      {"parameter file is a folder", aFolder, [] {},
       "打开文件失败:" + aFolder + test::Reason(test::kOpenedAFolder)},
      {"template missing", params, [&] { std::filesystem::remove(templatePath); },
       "打开文件失败:" + templatePath + test::Reason(test::kFileNotFound)},
      {"template is a folder", params,
       [&] {
         std::filesystem::remove(templatePath);
         std::filesystem::create_directory(templatePath);
       },
       "打开文件失败:" + templatePath + test::Reason(test::kOpenedAFolder)},
  };
#ifndef _WIN32
  cases.push_back({"a write fails in the middle of the copy", params,
                   [&] {
                     std::string large;
                     while (large.size() < 400 * 1024)
                       large += goodTemplate;
                     test::WriteBytes(templatePath, large);
                     rlimit limit{};
                     getrlimit(RLIMIT_FSIZE, &limit);
                     limit.rlim_cur = 200 * 1024;
                     signal(SIGXFSZ, SIG_IGN);
                     setrlimit(RLIMIT_FSIZE, &limit);
                   },
                   "写入文件失败:" + Output() + test::Reason(EFBIG)});
#else
  HANDLE held = INVALID_HANDLE_VALUE;
  cases.push_back({"the output is held open without sharing", params,
                   [&] {
                     held = CreateFileW(test::FsPath(Output()).c_str(), GENERIC_READ, 0, nullptr,
                                        OPEN_EXISTING, 0, nullptr);
                   },
                   "写入文件失败:" + Output() + test::Reason(ERROR_ACCESS_DENIED)});
#endif
  for (const Case& c : cases) {
    test::WriteBytes(templatePath, goodTemplate);
    test::WriteBytes(Output(), previous);
    const std::string listing = test::ListFolder(folder.root());
    c.arrange();
    view.messages.clear();
    view.fileDialogAnswers.push_back(c.chosen);
    window.ImportParameterText();
#ifndef _WIN32
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_FSIZE, &limit);
#else
    if (held != INVALID_HANDLE_VALUE)
      CloseHandle(held);
    held = INVALID_HANDLE_VALUE;
#endif
    if (std::filesystem::is_directory(templatePath))
      std::filesystem::remove(templatePath);
    if (!test::Exists(templatePath))
      test::WriteBytes(templatePath, goodTemplate);

    EXPECT_EQ(view.messages, (std::vector<Box>{{c.message, "Q73_Fit", MessageIcon::kWarning}}))
        << c.what;
    EXPECT_EQ(test::ReadBytes(Output()), previous) << c.what;
    EXPECT_EQ(test::ListFolder(folder.root()), listing) << c.what;
    EXPECT_TRUE(Log().empty()) << c.what;
    EXPECT_EQ(view.hexPath, "") << c.what;
  }

  // The output's name taken by a folder: refused, the folder left alone.
  std::filesystem::remove(Output());
  std::filesystem::create_directory(Output());
  view.messages.clear();
  view.fileDialogAnswers.push_back(params);
  window.ImportParameterText();
  EXPECT_EQ(
      view.messages,
      (std::vector<Box>{{"打开文件失败:" + Output() + test::Reason(platform::IsADirectoryError()),
                         "Q73_Fit", MessageIcon::kWarning}}));
  EXPECT_TRUE(std::filesystem::is_empty(test::FsPath(Output())));
}

TEST(CentredIconOffset, CentresWithHalvesTruncatedTowardZero) {
  EXPECT_EQ(CentredIconOffset(36, 32), 2);
  EXPECT_EQ(CentredIconOffset(37, 32), 3);
  EXPECT_EQ(CentredIconOffset(0, 32), -15);
}

}  // namespace
}  // namespace q73::app
