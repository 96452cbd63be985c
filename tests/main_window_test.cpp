#include "app/q73fit_dlg.h"

#include <gtest/gtest.h>

#include "app/resource.h"
#include "platform/paths.h"
#include "platform/scripted_window_platform.h"
#include "tests/test_support.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/resource.h>
#endif

namespace q73::app {
namespace {

using platform::MessageIcon;
using Box = platform::ScriptedWindowPlatform::MessageBoxRecord;

const char kFailureLine[] = "烧录出错,请重试,或者手动运行flashloader.exe";

// Records what the window asks to run and answers as told.
class FakeRunner : public platform::ProcessRunner {
 public:
  platform::ProcessOutcome Run(const platform::ProcessRequest& request) override {
    requests.push_back(request);
    return outcome;
  }
  std::vector<platform::ProcessRequest> requests;
  platform::ProcessOutcome outcome{platform::ProcessOutcome::State::kExited, 0};
};

class MainWindowTest : public ::testing::Test {
 protected:
  MainWindowTest() {
    window.executablePath = Dir() + "Q73_Fit.exe";
    window.currentDirectory = folder.Path("work");
    test::WriteBytes(Dir() + "q73_parameters.hex",
                     test::ReadBytes(test::ProgramFolder() + "q73_parameters.hex"));
    test::CopyProgram(test::SimulatorPath(), Dir() + "flashloader.exe");
    dialog.OnInitDialog();
  }

  std::string Dir() const { return folder.Path(""); }
  std::string Output() const { return Dir() + "dst_q73_parameters.hex"; }
  std::vector<std::string>& Log() { return window.lists[IDC_MESSAGE_LOG]; }
  bool Send(unsigned code, unsigned id) {
    std::intptr_t result = 0;
    return dialog.OnMessage(CommandMessage(code, id), result);
  }
  void Import(const std::string& parameterText) {
    const std::string path = folder.Path("params.txt");
    test::WriteBytes(path, parameterText);
    window.fileDialogAnswers.push_back(path);
    Send(0, ID_IMPORT_PARAMETER_TEXT);
  }
  static std::string Values(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i)
      text += std::to_string(i) + " ";
    return text;
  }

  test::ScratchFolder folder;
  FakeRunner runner;
  platform::ScriptedWindowPlatform window{runner};
  CQ73FitDlg dialog{window};
};

TEST_F(MainWindowTest, InitialisationAddsAboutAndFindsTheProgramsFolder) {
  EXPECT_EQ(window.systemMenu, (std::vector<platform::ScriptedWindowPlatform::MenuItem>{
                                   {0, ""}, {IDM_ABOUTBOX, "关于 Q73_Fit(&A)..."}}));
  EXPECT_EQ(window.windowIcons.size(), 1u);
  EXPECT_EQ(window.windowIcons[0], dialog.OnQueryDragIcon());
  EXPECT_EQ(dialog.executableDirectory(), Dir());
  EXPECT_EQ(dialog.selectedHexPath(), "");
  EXPECT_EQ(window.texts[IDC_HEX_PATH], "");

  for (bool hasMenu : {false, true}) {
    FakeRunner otherRunner;
    platform::ScriptedWindowPlatform other(otherRunner);
    other.hasSystemMenu = hasMenu;
    other.strings[IDS_ABOUTBOX] = hasMenu ? "" : "关于";
    other.executablePath = "Q73_Fit.exe";
    CQ73FitDlg otherDialog(other);
    otherDialog.OnInitDialog();
    EXPECT_TRUE(other.systemMenu.empty());
    EXPECT_EQ(otherDialog.executableDirectory(), "");
  }
}

TEST_F(MainWindowTest, CommandTableAndDefaults) {
  EXPECT_TRUE(Send(kLbnSelChange, IDC_MESSAGE_LOG));
  EXPECT_FALSE(Send(0, 4242));
  EXPECT_FALSE(window.endedWith);
  window.texts[IDC_HEX_PATH] = "typed";
  EXPECT_TRUE(Send(0, kIdOk));
  EXPECT_EQ(window.endedWith, kIdOk);
  EXPECT_EQ(dialog.selectedHexPath(), "typed");  // OnOK reads the controls first.
  for (unsigned id : {static_cast<unsigned>(kIdCancel), static_cast<unsigned>(ID_APP_EXIT)}) {
    window.endedWith.reset();
    EXPECT_TRUE(Send(0, id));
    EXPECT_EQ(window.endedWith, kIdCancel);
  }
}

TEST_F(MainWindowTest, BurnWithoutAPathOnlySaysSo) {
  Log().assign(11, "line");
  EXPECT_TRUE(Send(kBnClicked, IDC_BURN));
  EXPECT_EQ(window.messageBoxes,
            (std::vector<Box>{{"先选择Hex 文件", "Q73_Fit", MessageIcon::kNone}}));
  EXPECT_EQ(Log().size(), 11u);
  EXPECT_TRUE(runner.requests.empty());
}

TEST_F(MainWindowTest, BurnRunsTheToolBesideTheProgramAndLogsTheOutcome) {
  window.fileDialogAnswers.push_back(R"(D:\hex\a.hex)");
  Send(kBnClicked, IDC_BROWSE);
  Send(kBnClicked, IDC_BURN);
  ASSERT_EQ(runner.requests.size(), 1u);
  EXPECT_EQ(runner.requests[0].program, Dir() + "flashloader.exe");
  EXPECT_EQ(runner.requests[0].arguments, R"(    program D:\hex\a.hex -v  )");
  EXPECT_EQ(runner.requests[0].wait, std::chrono::milliseconds(30000));
  EXPECT_EQ(Log(), (std::vector<std::string>{R"(烧录:D:\hex\a.hex)", R"(完成烧录:D:\hex\a.hex)"}));

  using State = platform::ProcessOutcome::State;
  const platform::ProcessOutcome failures[] = {
      {State::kExited, 1}, {State::kStillRunning, 259}, {State::kKilledBySignal, 0xFFFFFFFF, 9}};
  for (const auto& outcome : failures) {
    runner.outcome = outcome;
    Log().clear();
    Send(kBnClicked, IDC_BURN);
    EXPECT_EQ(Log(), (std::vector<std::string>{R"(烧录:D:\hex\a.hex)", kFailureLine}));
  }
  EXPECT_TRUE(window.messageBoxes.empty());
}

TEST_F(MainWindowTest, BurnClearsALogOfMoreThanTenLines) {
  window.fileDialogAnswers.push_back("a.hex");
  Send(kBnClicked, IDC_BROWSE);
  Log().assign(10, "line");
  Send(kBnClicked, IDC_BURN);
  EXPECT_EQ(Log().size(), 12u);
  Log().assign(11, "line");
  Send(kBnClicked, IDC_BURN);
  EXPECT_EQ(Log().size(), 2u);
}

TEST_F(MainWindowTest, BurnWithoutAToolShowsWhyAndTheFailureLine) {
  std::filesystem::remove(folder.root() / "flashloader.exe");
  window.fileDialogAnswers.push_back("a.hex");
  Send(kBnClicked, IDC_BROWSE);
  Send(kBnClicked, IDC_BURN);
  EXPECT_TRUE(runner.requests.empty());
  EXPECT_EQ(Log(), (std::vector<std::string>{"烧录:a.hex", kFailureLine}));
  ASSERT_EQ(window.messageBoxes.size(), 1u);
  EXPECT_EQ(window.messageBoxes[0].icon, MessageIcon::kError);
  EXPECT_EQ(window.messageBoxes[0].text.rfind("flashloader.exe", 0), 0u);
}

TEST_F(MainWindowTest, BrowseSetsThePathOnlyWhenAFileIsChosen) {
  Send(kBnClicked, IDC_BROWSE);  // Cancelled.
  EXPECT_EQ(dialog.selectedHexPath(), "");
  ASSERT_EQ(window.fileDialogs.size(), 1u);
  EXPECT_EQ(window.fileDialogs[0].initialFolder, folder.Path("work"));
  EXPECT_EQ(window.fileDialogs[0].proposedName, "q73_parameters.hex");
  EXPECT_EQ(window.fileDialogs[0].filterLabel, "文件 (*.hex)");
  EXPECT_EQ(window.fileDialogs[0].filterPattern, "*.hex");

  window.fileDialogAnswers.push_back("/x/a.hex");
  Send(kBnClicked, IDC_BROWSE);
  EXPECT_EQ(dialog.selectedHexPath(), "/x/a.hex");
  EXPECT_EQ(window.texts[IDC_HEX_PATH], "/x/a.hex");

  window.currentDirectory.reset();
  Send(kBnClicked, IDC_BROWSE);
  EXPECT_EQ(window.fileDialogs.size(), 2u);
  EXPECT_EQ(window.messageBoxes, (std::vector<Box>{{"出错了", "Q73_Fit", MessageIcon::kNone}}));
  EXPECT_EQ(dialog.selectedHexPath(), "/x/a.hex");
}

TEST_F(MainWindowTest, ImportWritesTheOutputLogsItAndSelectsIt) {
  Import("[\"mem0:" + Values(100) + "\",\n\"mem2:" + Values(99) + "\"]");
  ASSERT_EQ(window.fileDialogs.size(), 1u);
  EXPECT_EQ(window.fileDialogs[0].proposedName, "Q72parameters.txt");
  EXPECT_EQ(window.fileDialogs[0].filterLabel, "文件 (*.txt)");
  EXPECT_EQ(window.messageBoxes, (std::vector<Box>{{Values(99), "格式不对", MessageIcon::kNone}}));
  EXPECT_EQ(Log(), std::vector<std::string>{"生成了参数的HEX文件:" + Output()});
  EXPECT_EQ(dialog.selectedHexPath(), Output());
  EXPECT_EQ(window.texts[IDC_HEX_PATH], Output());
  const std::string written = test::ReadBytes(Output());
  EXPECT_NE(written.find(":10B000000102030405060708090A0B0C0D0E0F10B8\r\n"), std::string::npos);
  EXPECT_NE(written.find(":10C00000000000000000000000000000000000"), std::string::npos);
}

TEST_F(MainWindowTest, ImportFailuresChangeNothing) {
  struct Case {
    const char* what;
    std::function<void()> act;
    Box box;
  };
  const std::string missing = folder.Path("missing.txt");
  const Case cases[] = {
      {"parameter file missing",
       [&] {
         window.fileDialogAnswers.push_back(missing);
         Send(0, ID_IMPORT_PARAMETER_TEXT);
       },
       {"打开文件失败:" + missing, "Q73_Fit", MessageIcon::kWarning}},
      {"matched piece without a quote",
       [&] { Import("x mem1:1 2"); },
       {"参数文件格式不对:含有 mem1: 的一段没有双引号,读不出数值", "Q73_Fit",
        MessageIcon::kWarning}},
      {"template missing",
       [&] {
         std::filesystem::remove(folder.root() / "q73_parameters.hex");
         Import("\"mem0:" + Values(100) + "\"");
       },
       {"打开文件失败:" + Dir() + "q73_parameters.hex", "Q73_Fit", MessageIcon::kWarning}},
  };
  for (const Case& c : cases) {
    window.messageBoxes.clear();
    c.act();
    EXPECT_EQ(window.messageBoxes, std::vector<Box>{c.box}) << c.what;
    EXPECT_TRUE(Log().empty()) << c.what;
    EXPECT_EQ(dialog.selectedHexPath(), "") << c.what;
    EXPECT_FALSE(test::Exists(Output())) << c.what;
  }
  window.messageBoxes.clear();
  Send(0, ID_IMPORT_PARAMETER_TEXT);  // Cancelled: nothing at all.
  EXPECT_TRUE(window.messageBoxes.empty());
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
       "打开文件失败:" + folder.Path("none.txt")},
      {"parameter file is a folder", aFolder, [] {}, "打开文件失败:" + aFolder},
      {"template missing", params, [&] { std::filesystem::remove(templatePath); },
       "打开文件失败:" + templatePath},
      {"template is a folder", params,
       [&] {
         std::filesystem::remove(templatePath);
         std::filesystem::create_directory(templatePath);
       },
       "打开文件失败:" + templatePath},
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
                   "写入文件失败:" + Output()});
#else
  HANDLE held = INVALID_HANDLE_VALUE;
  cases.push_back({"the output is held open without sharing", params,
                   [&] {
                     held = CreateFileW(test::FsPath(Output()).c_str(), GENERIC_READ, 0, nullptr,
                                        OPEN_EXISTING, 0, nullptr);
                   },
                   "写入文件失败:" + Output()});
#endif
  for (const Case& c : cases) {
    test::WriteBytes(templatePath, goodTemplate);
    test::WriteBytes(Output(), previous);
    const std::string listing = test::ListFolder(folder.root());
    c.arrange();
    window.messageBoxes.clear();
    window.fileDialogAnswers.push_back(c.chosen);
    Send(0, ID_IMPORT_PARAMETER_TEXT);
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

    EXPECT_EQ(window.messageBoxes,
              (std::vector<Box>{{c.message, "Q73_Fit", MessageIcon::kWarning}}))
        << c.what;
    EXPECT_EQ(test::ReadBytes(Output()), previous) << c.what;
    EXPECT_EQ(test::ListFolder(folder.root()), listing) << c.what;
    EXPECT_TRUE(Log().empty()) << c.what;
    EXPECT_EQ(dialog.selectedHexPath(), "") << c.what;
  }

  // The output's name taken by a folder: refused, the folder left alone.
  std::filesystem::remove(Output());
  std::filesystem::create_directory(Output());
  window.messageBoxes.clear();
  window.fileDialogAnswers.push_back(params);
  Send(0, ID_IMPORT_PARAMETER_TEXT);
  EXPECT_EQ(window.messageBoxes,
            (std::vector<Box>{{"打开文件失败:" + Output(), "Q73_Fit", MessageIcon::kWarning}}));
  EXPECT_TRUE(std::filesystem::is_empty(test::FsPath(Output())));
}

TEST_F(MainWindowTest, SystemMenuAboutAndMinimisedPainting) {
  std::intptr_t result = 0;
  for (unsigned id : {0x0010u, 0x0013u}) {
    dialog.OnMessage({kWmSysCommand, id, 0}, result);
  }
  EXPECT_EQ(window.modalDialogs, (std::vector<int>{IDD_ABOUTBOX, IDD_ABOUTBOX}));
  dialog.OnMessage({kWmSysCommand, 0xF010, 0}, result);  // Move: the platform's.
  EXPECT_EQ(window.defaultHandlings, 1);

  dialog.OnMessage({kWmPaint, 0, 0}, result);
  EXPECT_EQ(window.defaultHandlings, 2);
  window.minimised = true;
  for (int width : {36, 37, 0}) {
    window.clientSize = {width, 32};
    dialog.OnMessage({kWmPaint, 0, 0}, result);
  }
  ASSERT_EQ(window.paintedIcons.size(), 3u);
  EXPECT_EQ(window.paintedIcons[0].x, 2);
  EXPECT_EQ(window.paintedIcons[1].x, 3);
  EXPECT_EQ(window.paintedIcons[2].x, -15);
  EXPECT_EQ(window.paintedIcons[0].y, 0);
  EXPECT_EQ(window.paintedIcons[0].icon, dialog.OnQueryDragIcon());
  dialog.OnMessage({kWmQueryDragIcon, 0, 0}, result);
  EXPECT_EQ(result, reinterpret_cast<std::intptr_t>(dialog.OnQueryDragIcon()));
}

}  // namespace
}  // namespace q73::app
