#include "app/main_window.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "app/centred_icon.h"
#include "app/text_wrap.h"
#include "conversion/parameter_import.h"
#include "platform/machine_lock.h"
#include "platform/paths.h"
#include "platform/process_watch.h"
#include "platform/sha256.h"
#include "platform/system_error.h"
#include "platform/system_identity.h"
#include "platform/text_decoding.h"
#include "programming/lot_orders.h"
#include "programming/texts.h"
#include "record/record_days.h"
#include "record/record_file.h"
#include "record/record_journal.h"
#include "record/texts.h"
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
// After a failure, without the serial-number row (the window not started): how to try again.
const char kRetryLine[] = "点\"烧录\"再烧录一次;手动运行 flashloader.exe 的烧录不会记入烧录记录";
// A HEX file with the first record of mem0: nothing about it makes a burn ask first.
const char kSmallHex[] = ":10B000000102030405060708090A0B0C0D0E0F10B8\r\n:00000001FF\r\n";

// Records what the window asks to run and answers as told: a start error, a start that
// throws, or a tool that ends as scripted, at once or, when it is held, once the test
// releases it. It tells of the programmers running on the computer as scripted too.
class FakeRunner : public platform::ProcessRunner {
 public:
  struct Script {
    std::optional<unsigned long> startError;
    bool startThrows = false;
    platform::ProcessEnd end;
    std::string output;
    bool heldUntilReleased = false;
  };

  platform::StartResult Start(const platform::ProcessRequest& request) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    requests.push_back(request);
    if (script.startThrows) {
      throw std::runtime_error("boom");
    }
    if (script.startError) {
      return {nullptr, *script.startError};
    }
    released_ = std::make_shared<Released>();
    return {std::make_unique<Process>(script, released_), 0};
  }
  std::vector<platform::RunningProgram> FindRunning(std::string_view name) override {
    EXPECT_EQ(name, "flashloader.exe");
    return running;
  }

  // Lets the held tool end.
  void Release() {
    std::shared_ptr<Released> released;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      released = released_;
    }
    {
      const std::lock_guard<std::mutex> lock(released->mutex);
      released->done = true;
    }
    released->changed.notify_all();
  }
  size_t started() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return requests.size();
  }

  std::vector<platform::ProcessRequest> requests;
  Script script;
  std::vector<platform::RunningProgram> running;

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
      std::unique_lock<std::mutex> lock(released_->mutex);
      if (script_.heldUntilReleased &&
          !released_->changed.wait_for(lock, wait, [this] { return released_->done; })) {
        return std::nullopt;
      }
      return script_.end;
    }
    // No process has this id (Linux counts to 2^22, Windows ids are multiples of 4).
    long long id() const override { return 0x3FFFFFFF; }
    std::string LastOutputLine() override { return script_.output; }

   private:
    Script script_;
    std::shared_ptr<Released> released_;
  };
  std::mutex mutex_;
  std::shared_ptr<Released> released_ = std::make_shared<Released>();
};

class MainWindowTest : public ::testing::Test {
 protected:
  MainWindowTest() {
    view.answer = [this](bool yes) { window.Answer(yes); };
    // The user's own data folder (where the tool's output file goes) is this test's.
    environment.Set("XDG_DATA_HOME", folder.Path("data"));
    test::WriteBytes(Dir() + "q73_parameters.hex",
                     test::ReadBytes(test::ProgramFolder() + "q73_parameters.hex"));
    test::CopyProgram(test::SimulatorPath(), Dir() + "flashloader.exe");
    test::WriteBytes(hexFile, kSmallHex);
    // The burn record goes into this test's own folder.
    test::WriteBytes(Dir() + "Q73_Fit.ini", "record_folder=" + folder.Path("records") + "\n");
  }

  // A test that failed half-way may leave a tool held: the window waits for its end.
  ~MainWindowTest() override { runner->Release(); }

  std::string Dir() const { return folder.Path(""); }
  std::string Output() const { return Dir() + "dst_q73_parameters.hex"; }
  std::vector<std::string>& Log() { return view.log; }
  void Browse(const std::string& path) {
    view.fileDialogAnswers.push_back(path);
    window.BrowseForHexFile();
  }
  // Imports and plays the window's thread until the import has ended.
  void Import(const std::string& parameterText, const std::string& name = "params.txt") {
    const std::string path = folder.Path(name);
    test::WriteBytes(path, parameterText);
    view.fileDialogAnswers.push_back(path);
    ImportChosen();
  }
  void ImportChosen() {
    window.ImportParameterText();
    ASSERT_TRUE(view.RunPostedUntil([&] { return view.commandsEnabled; }));
  }
  // Burns and plays the window's thread until the outcome is shown, or the burn did not start.
  void BurnToTheEnd() {
    window.Burn();
    ASSERT_TRUE(view.RunPostedUntil([&] { return view.commandsEnabled; }));
  }
  // Starts a burn and plays the window's thread until its tool runs.
  void BurnStarted() {
    window.Burn();
    ASSERT_TRUE(view.RunPostedUntil([&] { return view.progressArea.starts_with("burning"); }));
  }
  void Review() {
    window.ReviewParameters();
    ASSERT_TRUE(view.RunPostedUntil([&] { return view.commandsEnabled; }));
  }
  static std::string Values(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i)
      text += std::to_string(i) + " ";
    return text;
  }

  test::EnvironmentGuard environment;
  test::ScratchFolder folder;
  std::string hexFile = folder.Path("a.hex");
  std::shared_ptr<FakeRunner> runner = std::make_shared<FakeRunner>();
  test::FakeMainWindowView view;
  // A short wait, so that a tool can outlive it in a test.
  MainWindow window{view, {Dir(), "", std::chrono::milliseconds(1000)}, runner};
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
  runner->script.heldUntilReleased = true;
  window.Burn();
  EXPECT_FALSE(view.commandsEnabled);  // While the file is looked at, off the window's thread.
  window.Burn();                       // A second click meanwhile starts nothing.
  ASSERT_TRUE(view.RunPostedUntil([&] { return view.progressArea.starts_with("burning"); }));
  // Before the tool has ended: the start line once it starts, the commands off, the progress.
  ASSERT_TRUE(view.RunPostedUntil([&] { return !Log().empty(); }));
  EXPECT_EQ(Log(), std::vector<std::string>{"烧录:" + hexFile});
  EXPECT_FALSE(view.commandsEnabled);
  EXPECT_EQ(view.progressArea, "burning a.hex");
  window.Burn();  // Nor while the tool runs.
  for (int waited = 0; runner->started() == 0 && waited < 4000; ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_GT(runner->started(), 0) << "the tool was not started within 20 s";
  runner->Release();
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
    expected.push_back(kRetryLine);
    EXPECT_EQ(Log(), expected) << c.what;
    EXPECT_EQ(view.progressArea, "failed a.hex") << c.what;
  }
  EXPECT_TRUE(view.messages.empty());

  runner->script.startError = 2;  // Found but not started.
  Log().clear();
  BurnToTheEnd();
  ASSERT_EQ(Log().size(), 4u);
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
  EXPECT_EQ(Log(),
            (std::vector<std::string>{"烧录:" + hexFile, kFailureLine,
                                      "原因:找不到 flashloader.exe,查找过:" + Dir(), kRetryLine}));
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(view.messages[0].caption, "flashloader.exe");
  EXPECT_EQ(view.messages[0].icon, MessageIcon::kError);
  EXPECT_NE(view.messages[0].text.find("查找过的文件夹:\n    " + Dir() + "\n"), std::string::npos);
  EXPECT_NE(view.messages[0].text.find("请把 flashloader.exe 放在本程序所在的文件夹:\n" + Dir()),
            std::string::npos);
}

// The record as it lies on disk: the fields of its physical lines, after the header.
std::vector<std::vector<std::string>> RecordLines(const std::string& path) {
  std::vector<std::vector<std::string>> rows;
  const std::string text = test::ReadBytes(path);
  for (size_t start = text.find('\n'); start != std::string::npos && start + 1 < text.size();) {
    const size_t end = text.find('\n', start + 1);
    rows.push_back(*record::SplitCsvLine(text.substr(start + 1, end - start - 2)));
    start = end;
  }
  return rows;
}

// The record as its readers see it: an attempt a record.
std::optional<std::vector<record::BurnRecord>> ReadRecords(const std::string& path) {
  record::RecordReader reader(path);
  if (!reader.opened()) {
    return std::nullopt;
  }
  std::vector<record::BurnRecord> records;
  while (auto record = reader.Next()) {
    records.push_back(*record);
  }
  return records;
}

TEST_F(MainWindowTest, ALateEndIsFollowedAndToldWithTheRealOutcome) {
  const std::string record = record::RecordPath(folder.Path("records") + platform::kPathSeparator);
  Browse(hexFile);
  runner->script.heldUntilReleased = true;
  struct Case {
    unsigned exitCode;
    std::vector<std::string> endLines;
    const char* progressArea;
    const char* outcome;
    const char* counts;
  };
  const Case cases[] = {
      {0, {"完成烧录:" + hexFile}, "succeeded a.hex", "成功", "今天成功 1 次\n今天失败 0 次"},
      {3,
       {kFailureLine, "原因:flashloader.exe 返回了退出码 3", kRetryLine},
       "failed a.hex",
       "失败",
       "今天成功 1 次\n今天失败 1 次"},
  };
  size_t physicalLines = 0;
  for (const Case& c : cases) {
    runner->script.end = {platform::ProcessEnd::Kind::kExited, c.exitCode, 0};
    Log().clear();
    window.Burn();
    // The wait runs out: the device must stay, nothing is failed, nothing may start.
    const std::string stillRunning = "flashloader.exe 在 1 秒后仍在运行,请不要取下设备";
    ASSERT_TRUE(view.RunPostedUntil([&] { return Log().size() == 2; }))
        << c.exitCode << testing::PrintToString(Log());
    EXPECT_EQ(Log(), (std::vector<std::string>{"烧录:" + hexFile, stillRunning}));
    EXPECT_EQ(view.progressArea, "still running: " + stillRunning);
    EXPECT_FALSE(view.commandsEnabled);
    const size_t dialogs = view.fileDialogs.size();
    window.Burn();
    window.BrowseForHexFile();
    window.ImportParameterText();
    EXPECT_EQ(runner->started(), physicalLines / 2 + 1);
    EXPECT_EQ(view.fileDialogs.size(), dialogs);
    // Closing is refused with the reason, as a log-off would be.
    EXPECT_TRUE(window.burning());
    EXPECT_FALSE(window.MayClose());
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0].text.rfind("flashloader.exe 正在写入助听器,已运行 1 秒。", 0), 0u)
        << view.messages[0].text;
    view.messages.clear();
    // Its time-out line is on the record already.
    ++physicalLines;
    ASSERT_EQ(RecordLines(record).size(), physicalLines);
    EXPECT_EQ(RecordLines(record).back()[2], "超时");

    runner->Release();
    ASSERT_TRUE(view.RunPostedUntil([&] { return view.commandsEnabled; }));
    std::vector<std::string> expected = {"烧录:" + hexFile, stillRunning};
    expected.insert(expected.end(), c.endLines.begin(), c.endLines.end());
    EXPECT_EQ(Log(), expected);
    EXPECT_EQ(view.progressArea, c.progressArea);
    EXPECT_EQ(view.todayCounts, c.counts);
    EXPECT_FALSE(window.burning());
    EXPECT_TRUE(window.MayClose());
    EXPECT_TRUE(view.messages.empty());
    // A second line for the same attempt, which its readers take as its outcome.
    ++physicalLines;
    const auto lines = RecordLines(record);
    ASSERT_EQ(lines.size(), physicalLines);
    EXPECT_EQ(lines[physicalLines - 1][0], lines[physicalLines - 2][0]);  // 开始时间
    EXPECT_EQ(lines[physicalLines - 1][11], "1 秒后结束");
    const auto records = ReadRecords(record);
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), physicalLines / 2);
    EXPECT_EQ(records->back().outcome, c.outcome);
    EXPECT_EQ(records->back().exitCode, c.exitCode);
    EXPECT_GE(records->back().durationMs, 1000);
  }
}

// A window ended (killed) while its tool wrote the device: the next start does not close the
// attempt while the tool runs; it shows it in amber, keeps the commands off and the window
// open, follows the tool to its end and records that.
TEST_F(MainWindowTest, AToolThatOutlivedItsWindowIsFollowedToItsEndByTheNextStart) {
  const std::string record = record::RecordPath(folder.Path("records") + platform::kPathSeparator);
  environment.Set("FLASHSIM_RUN_MS", "1500");
  platform::SystemProcessRunner real;
  platform::StartResult tool =
      real.Start({Dir() + "flashloader.exe", "    program " + hexFile + " -v  ", "", "", nullptr});
  ASSERT_TRUE(tool.process);
  const long long id = tool.process->id();
  record::BurnRecord attempt;
  // Begun 5 s before this start: its seconds count from then.
  attempt.startTime =
      platform::LocalIsoTime(std::chrono::system_clock::now() - std::chrono::seconds(5));
  attempt.outcome = "未结束";
  attempt.hexPath = hexFile;
  attempt.computer = platform::ComputerName();
  {
    record::AttemptJournal journal = record::AttemptJournal::Begin(record, attempt);
    ASSERT_TRUE(journal.NoteTool(id, platform::ProcessStart(id)));
    journal.Leave();  // As the killed window left it.
  }
  window.Start();
  ASSERT_TRUE(view.RunPostedUntil([&] { return view.progressArea.starts_with("still"); }));
  EXPECT_EQ(view.progressArea, "still running: 上次的烧录仍在进行,请不要取下设备");
  EXPECT_EQ(Log().back(), "上次的烧录仍在进行,请不要取下设备:" + attempt.startTime + " " + hexFile +
                              "(flashloader.exe 进程号 " + std::to_string(id) + ")");
  EXPECT_FALSE(view.commandsEnabled);
  EXPECT_GE(view.burnStartedSecondsAgo, 5) << "the seconds from the burn's real start";
  EXPECT_FALSE(window.MayClose());
  EXPECT_FALSE(test::Exists(record));  // Not closed while the tool runs.
  view.messages.clear();

  ASSERT_TRUE(view.RunPostedUntil([&] { return view.commandsEnabled; }));
  EXPECT_TRUE(tool.process->Wait(std::chrono::milliseconds(0)));
  EXPECT_TRUE(window.MayClose());
  const auto records = ReadRecords(record);
  ASSERT_TRUE(records);
  ASSERT_EQ(records->size(), 1u);
#ifdef _WIN32
  const char* outcome = "成功";
  EXPECT_EQ(view.progressArea, "succeeded a.hex");
  EXPECT_EQ(Log().back(), "完成烧录:" + hexFile);
#else
  const char* outcome = "未结束";  // Only a parent learns its child's exit code here.
  EXPECT_EQ(view.progressArea, "failed a.hex");
  EXPECT_EQ(Log().back(), std::string(record::kEndNotSeenNote));
#endif
  EXPECT_EQ(records->at(0).outcome, outcome);
  EXPECT_EQ(Log()[Log().size() - 2], "烧录记录:补记了一次没有结束的烧录:" + attempt.startTime +
                                         " " + hexFile + "(" + outcome + ")");
  EXPECT_TRUE(view.messages.empty());
}

// The record's last line torn by a power cut: the next burn cuts it off, and the log says so.
TEST_F(MainWindowTest, TheLogSaysWhatWasCutFromTheRecord) {
  const std::string record = record::RecordPath(folder.Path("records") + platform::kPathSeparator);
  Browse(hexFile);
  BurnToTheEnd();
  test::WriteBytes(record, test::ReadBytes(record) + "2026-12-15T09:30:05+08:00,12");
  Log().clear();
  BurnToTheEnd();
  EXPECT_EQ(Log(), (std::vector<std::string>{"烧录:" + hexFile, "完成烧录:" + hexFile,
                                             "烧录记录:" + record +
                                                 " 的最后一行没有写完(可能是断电、磁盘已满或程序被"
                                                 "终止),已删去这 28 个字节;那次烧录仍在它的日志里,"
                                                 "会补记进去"}));
  EXPECT_EQ(ReadRecords(record)->size(), 2u);
}

TEST_F(MainWindowTest, ABurnIsRefusedWhileAnotherProgrammerRuns) {
  const std::string record = record::RecordPath(folder.Path("records") + platform::kPathSeparator);
  Browse(hexFile);
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::string logLine;
  };
  // The lock held by a thread of its own, as another process of ours holds it for the whole
  // burn (on Windows the lock belongs to the thread that took it).
  std::promise<void> taken, letGo;
  std::thread otherBurn;
  const Case cases[] = {
      {"a flashloader.exe that someone started",
       [&] {
         runner->running = {{4242, std::chrono::seconds(75)}};
       },
       "没有开始烧录:另一个 flashloader.exe 正在运行(进程号 4242,已运行 75 秒)。"},
      {"another burn of ours that holds the lock",
       [&] {
         runner->running.clear();
         otherBurn = std::thread([&] {
           const auto held = platform::MachineLock::TryTake("flashloader");
           taken.set_value();
           letGo.get_future().wait();
         });
         taken.get_future().wait();
       },
       "没有开始烧录:另一个 Q73_Fit 窗口或 q73fit 正在烧录。"},
  };
  for (const Case& c : cases) {
    c.arrange();
    Log().clear();
    view.messages.clear();
    BurnToTheEnd();
    EXPECT_TRUE(runner->requests.empty()) << c.what;
    // No "烧录:": the tool never started.
    EXPECT_EQ(Log(), (std::vector<std::string>{c.logLine})) << c.what;
    ASSERT_EQ(view.messages.size(), 1u) << c.what;
    EXPECT_EQ(view.messages[0].text,
              c.logLine + "\n请等它结束后再烧录,以免两个程序同时写入助听器。");
    EXPECT_EQ(view.progressArea, "") << c.what;
    EXPECT_FALSE(test::Exists(record)) << c.what;  // Nothing was attempted.
  }
  letGo.set_value();
  otherBurn.join();
}

TEST_F(MainWindowTest, WhatGoesWrongInsideABurnIsAFailedBurnThatIsRecorded) {
  const std::string record = record::RecordPath(folder.Path("records") + platform::kPathSeparator);
  Browse(hexFile);
  runner->script.startThrows = true;
  BurnToTheEnd();
  EXPECT_EQ(Log(), (std::vector<std::string>{"烧录:" + hexFile, kFailureLine,
                                             "原因:本程序内部出错:boom", kRetryLine}));
  EXPECT_EQ(view.progressArea, "failed a.hex");
  const auto records = ReadRecords(record);
  ASSERT_TRUE(records);
  ASSERT_EQ(records->size(), 1u);
  EXPECT_EQ(records->at(0).outcome, "失败");
  EXPECT_EQ(records->at(0).note, "本程序内部出错:boom");

  // A settings file saved in the ANSI code page naming a Chinese folder: read as such where
  // that code page is GBK, and the record goes there; where the text cannot be read without
  // loss, none of it is used, the record goes into the user's folder, and the log says so.
  runner->script.startThrows = false;
  const std::string gbkFolder = "\xBC\xC7\xC2\xBC";  // 记录 in GBK
  test::WriteBytes(Dir() + "Q73_Fit.ini", "record_folder=" + Dir() + gbkFolder + "\r\n");
  bool lossy = false;
  platform::AnsiToUtf8(gbkFolder, &lossy);
  Log().clear();
  BurnToTheEnd();
  EXPECT_EQ(Log()[1], "完成烧录:" + hexFile);
  const std::string userRecord = record::RecordPath(record::FallbackFolder());
  if (lossy) {
    EXPECT_EQ(Log()[2].rfind("烧录记录没有写到 Q73_Fit.ini 指定的文件夹,而是写在了:" + userRecord +
                                 "(Q73_Fit.ini 不能使用:不是 UTF-8、UTF-16 或本机 ANSI 编码的文本",
                             0),
              0u)
        << Log()[2];
    EXPECT_EQ(view.recordNote,
              "烧录记录没有写到 Q73_Fit.ini 指定的文件夹,而是写在了:" + userRecord);
    EXPECT_EQ(ReadRecords(userRecord)->size(), 1u);
  } else {
    EXPECT_EQ(Log().size(), 2u);
    const auto there = ReadRecords(record::RecordPath(Dir() + "记录" + platform::kPathSeparator));
    ASSERT_TRUE(there);
    EXPECT_EQ(there->size(), 1u);
  }
}

TEST_F(MainWindowTest, AnImportCannotReplaceTheFileThatABurnProgramsNow) {
  Import("\"mem0:" + Values(100) + "\"");
  const std::string burnt = test::ReadBytes(Output());
  runner->script.heldUntilReleased = true;
  window.Burn();
  ASSERT_TRUE(view.RunPostedUntil([&] { return Log().size() == 4; }));  // Still running.
  // Another import, as a second window or q73fit would make it, of other values.
  const std::string other = folder.Path("other.txt");
  test::WriteBytes(other, "\"mem0:7 " + Values(100).substr(2) + "\"");  // Its first value 7.
  const conversion::ImportResult refused = conversion::ImportParameterFile(
      {other, Dir() + "q73_parameters.hex", Output()}, [](const auto&) {});
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.error, "文件正在烧录,不能替换:" + Output() +
                               "\nflashloader.exe 正在使用它。请等烧录结束后再导入,文件保持原样。");
  EXPECT_EQ(test::ReadBytes(Output()), burnt);
  runner->Release();
  ASSERT_TRUE(view.RunPostedUntil([&] { return view.commandsEnabled; }));
  // Once the burn has ended, the file is free again.
  EXPECT_TRUE(conversion::ImportParameterFile({other, Dir() + "q73_parameters.hex", Output()},
                                              [](const auto&) {})
                  .ok);
  EXPECT_NE(test::ReadBytes(Output()), burnt);
}

TEST_F(MainWindowTest, EveryBurnAttemptIsRecordedBeforeTheOutcomeShows) {
  const std::string record = record::RecordPath(folder.Path("records") + platform::kPathSeparator);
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
  std::filesystem::remove(folder.root() / "flashloader.exe");
  BurnToTheEnd();

  const auto records = ReadRecords(record);
  ASSERT_TRUE(records);
  ASSERT_EQ(records->size(), 3u);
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
      {"找不到工具", std::nullopt, hexFile, "", "", ""},
  };
  for (size_t i = 0; i < 3; ++i) {
    const record::BurnRecord& line = (*records)[i];
    EXPECT_EQ(line.outcome, expected[i].outcome) << i;
    EXPECT_EQ(line.exitCode, expected[i].exitCode) << i;
    EXPECT_EQ(line.hexPath, expected[i].hexPath) << i;
    EXPECT_EQ(line.parameterFile, expected[i].parameterFile) << i;
    EXPECT_EQ(line.toolPath, expected[i].toolPath) << i;
    EXPECT_EQ(line.lastOutputLine, expected[i].lastOutputLine) << i;
    EXPECT_EQ(line.sha256, platform::Sha256OfFile(expected[i].hexPath)) << i;
    EXPECT_EQ(line.startTime.substr(0, 10), record::Today()) << i;
    EXPECT_FALSE(line.computer.empty()) << i;
  }
  EXPECT_EQ(view.todayCounts, "今天成功 1 次\n今天失败 2 次");

  // What opens is a copy, so that the program showing it never holds the live record.
  view.messages.clear();
  window.OpenBurnRecord();
  EXPECT_TRUE(view.messages.empty());
  ASSERT_EQ(view.opened.size(), 1u);
  EXPECT_EQ(view.opened[0].rfind(platform::TemporaryFolder() + "burns-", 0), 0u) << view.opened[0];
  EXPECT_EQ(ReadRecords(view.opened[0]), ReadRecords(record));
  std::filesystem::remove(test::FsPath(view.opened[0]));
}

TEST_F(MainWindowTest, ARecordThatCannotBeWrittenWarnsAndTheOutcomeStillShows) {
  // The record's name is taken by a folder: nothing can be written there.
  const std::string record = record::RecordPath(folder.Path("records") + platform::kPathSeparator);
  std::filesystem::create_directories(test::FsPath(record));
  Browse(hexFile);
  BurnToTheEnd();
  ASSERT_EQ(Log().size(), 4u);
  EXPECT_EQ(Log()[1], "完成烧录:" + hexFile);
  EXPECT_EQ(Log()[2].rfind("烧录记录写入失败:" + record, 0), 0u) << Log()[2];
  // The attempt's end waits in its journal for the next start or burn.
  EXPECT_EQ(Log()[3].rfind("这次烧录的结果先记在这里,下次启动或烧录时补进烧录记录:", 0), 0u)
      << Log()[3];
  // The tool succeeded, but without its line the outcome area shows no success.
  EXPECT_EQ(view.progressArea, "succeeded not recorded a.hex");
  EXPECT_EQ(view.recordNote, "烧录记录写入失败:" + record);
  EXPECT_EQ(view.todayCounts, "");  // No record to count from.
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(view.messages[0].icon, MessageIcon::kWarning);
  EXPECT_EQ(view.messages[0].text.rfind("烧录记录写入失败:" + record, 0), 0u);
  EXPECT_TRUE(std::filesystem::is_empty(test::FsPath(record)));

  // The next burn cannot put that attempt in either, nor its own line: the log says both, and
  // the outcome area no success; the device stays in the field as after a failure. Once the
  // record takes lines again, the attempt goes in first.
  Log().clear();
  view.messages.clear();
  view.serialText = "SN77";
  BurnToTheEnd();
  EXPECT_EQ(view.progressArea, "succeeded not recorded a.hex");
  EXPECT_EQ(view.serialText, "SN77");
  EXPECT_EQ(view.serialParts.find("烧录成功"), std::string::npos) << view.serialParts;
  auto linesStarting = [&](const std::string& start) {
    return std::count_if(Log().begin(), Log().end(),
                         [&](const std::string& line) { return line.starts_with(start); });
  };
  EXPECT_EQ(linesStarting("烧录记录:没有结束的烧录暂时补记不了:"), 1);
  EXPECT_EQ(linesStarting("烧录记录写入失败:" + record), 1);
  std::filesystem::remove(test::FsPath(record));
  Log().clear();
  BurnToTheEnd();
  EXPECT_EQ(view.progressArea, "succeeded a.hex");
  EXPECT_EQ(view.recordNote, "");
  EXPECT_EQ(linesStarting("烧录记录:补记了一次没有结束的烧录:"), 2);
}

TEST_F(MainWindowTest, AtStartTheLogSaysWhereTheRecordGoesAndWhyNotWhereTheSettingSays) {
  window.Start();
  ASSERT_TRUE(view.RunPostedUntil([&] { return Log().size() == 3; }));
  EXPECT_EQ(Log()[0],
            "烧录记录:" + record::RecordPath(folder.Path("records") + platform::kPathSeparator));
  EXPECT_EQ(Log()[1], "flashloader.exe:不检查版本(Q73_Fit.ini 中没有 tool_sha256)");
  EXPECT_EQ(Log()[2],
            "标签规则:serial=optional  udi_ais=(无)  serial_pattern=(无)  gtin=(无)  "
            "start_key=(无)  sounds=on");
  // A setting that cannot be used: the record goes into the user's data folder, and the
  // line says so.
  test::WriteBytes(folder.Path("blocker"), "a file where a folder would be");
  const std::string unusable = folder.Path("blocker") + platform::kPathSeparator + "records";
  test::WriteBytes(Dir() + "Q73_Fit.ini", "record_folder=" + unusable + "\n");
  MainWindow second{view, {Dir(), "", std::chrono::milliseconds(1000)}, runner};
  second.Start();
  ASSERT_TRUE(view.RunPostedUntil([&] { return Log().size() == 6; }));
  const std::string userRecord = record::RecordPath(record::FallbackFolder());
  EXPECT_EQ(Log()[3].rfind("烧录记录:" + userRecord +
                               "(Q73_Fit.ini 中的 record_folder 不能使用:" + unusable + "(",
                           0),
            0u)
      << Log()[3];
  EXPECT_TRUE(Log()[3].ends_with(",记录改写在用户的数据文件夹里,记录文件夹能写入后会移进去)"))
      << Log()[3];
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
  // A value list in a box shows at most its first 200 characters, and then how many it has;
  // then the section and what it should have held.
  const std::string shown =
      Values(99).substr(0, 200) + "…(共 99 个值)\n\nmem2:应为 100 个数值,这里有 99 个";
  EXPECT_EQ(view.messages, (std::vector<Box>{{shown, "格式不对", MessageIcon::kNone}}));
  EXPECT_EQ(Log(), (std::vector<std::string>{
                       "生成了参数的HEX文件:" + Output(), "参数文件:" + folder.Path("params.txt"),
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
    std::string chosen;
  };
  const std::string missing = folder.Path("missing.txt");
  const std::string params = folder.Path("params.txt");
  const Case cases[] = {
      {"parameter file missing",
       [&] {
         view.fileDialogAnswers.push_back(missing);
         ImportChosen();
       },
       {"打开文件失败:" + missing + test::Reason(test::kFileNotFound), "Q73_Fit",
        MessageIcon::kWarning},
       missing},
      {"matched piece without a quote",
       [&] { Import("x mem1:1 2"); },
       {"参数文件格式不对:含有 mem1: 的一段没有双引号,读不出数值", "Q73_Fit",
        MessageIcon::kWarning},
       params},
      {"template missing",
       [&] {
         std::filesystem::remove(folder.root() / "q73_parameters.hex");
         Import("\"mem0:" + Values(100) + "\"");
       },
       {"打开文件失败:" + Dir() + "q73_parameters.hex" + test::Reason(test::kFileNotFound),
        "Q73_Fit", MessageIcon::kWarning},
       params},
  };
  for (const Case& c : cases) {
    Browse(hexFile);
    view.messages.clear();
    Log().clear();
    c.act();
    EXPECT_EQ(view.messages, std::vector<Box>{c.box}) << c.what;
    EXPECT_EQ(Log(), std::vector<std::string>{"导入失败:" + c.chosen}) << c.what;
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
  EXPECT_TRUE(view.commandsEnabled);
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
    Log().clear();
    view.fileDialogAnswers.push_back(c.chosen);
    ImportChosen();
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
    EXPECT_EQ(Log(), std::vector<std::string>{"导入失败:" + c.chosen}) << c.what;
    EXPECT_EQ(view.hexPath, "") << c.what;
  }

  // The output's name taken by a folder: refused, the folder left alone.
  std::filesystem::remove(Output());
  std::filesystem::create_directory(Output());
  view.messages.clear();
  view.fileDialogAnswers.push_back(params);
  ImportChosen();
  EXPECT_EQ(
      view.messages,
      (std::vector<Box>{{"打开文件失败:" + Output() + test::Reason(platform::IsADirectoryError()),
                         "Q73_Fit", MessageIcon::kWarning}}));
  EXPECT_TRUE(std::filesystem::is_empty(test::FsPath(Output())));
}

// A burn that is probably wrong asks first; No, the default, starts nothing and records
// nothing; Yes burns and writes the reason in the record's 备注.
TEST_F(MainWindowTest, ABurnThatIsProbablyWrongAsksFirst) {
  const std::string record = record::RecordPath(folder.Path("records") + platform::kPathSeparator);
  const std::string copyOfTemplate = folder.Path("copy.hex");
  test::WriteBytes(copyOfTemplate, test::ReadBytes(Dir() + "q73_parameters.hex"));
  const std::string blank = "这是空白模板 q73_parameters.hex,不是验配参数。";
  const std::string kept = "mem2 格式不对,该区保留了模板中的值。";
  struct Case {
    const char* what;
    std::function<void()> select;
    std::string doubt;  // Empty: no question.
  };
  const Case cases[] = {
      {"the template itself", [&] { Browse(Dir() + "q73_parameters.hex"); }, blank},
      {"a copy of the template", [&] { Browse(copyOfTemplate); }, blank},
      {"an import with a rejected section",
       [&] { Import("[\"mem0:" + Values(100) + "\",\"mem2:" + Values(99) + "\"]"); }, kept},
      {"a clean import", [&] { Import("\"mem0:" + Values(100) + "\""); }, ""},
  };
  size_t burns = 0;
  for (const Case& c : cases) {
    for (const bool answer : {false, true}) {
      c.select();
      view.questions.clear();
      view.confirmAnswers = {answer};
      const std::vector<std::string> logBefore = Log();
      BurnToTheEnd();
      if (c.doubt.empty()) {
        EXPECT_TRUE(view.questions.empty()) << c.what;
        ++burns;
        continue;
      }
      EXPECT_EQ(view.questions, std::vector<std::string>{c.doubt + "仍要烧录吗?"}) << c.what;
      if (!answer) {
        EXPECT_EQ(Log(), logBefore) << c.what;
        EXPECT_EQ(runner->requests.size(), burns) << c.what;
        continue;
      }
      ++burns;
      const auto records = ReadRecords(record);
      ASSERT_TRUE(records) << c.what;
      EXPECT_EQ(records->back().note, "已确认:" + c.doubt) << c.what;
    }
  }
  EXPECT_EQ(runner->requests.size(), burns);
  EXPECT_EQ(ReadRecords(record)->size(), burns);
}

TEST_F(MainWindowTest, TheReviewShowsTheSixMemoriesAgainstTheTemplate) {
  Review();  // Nothing selected yet.
  EXPECT_EQ(view.messages, (std::vector<Box>{{"先选择Hex 文件", "Q73_Fit", MessageIcon::kNone}}));

  Import("[\"mem0:" + Values(100) + "\",\"mem2:" + Values(99) + "\"]");
  view.messages.clear();
  Review();
  ASSERT_EQ(view.reviews.size(), 1u);
  const ParameterReview& review = view.reviews[0];
  EXPECT_EQ(review.title, "dst_q73_parameters.hex");
  const std::string sha = platform::Sha256OfFile(Output()).value();
  EXPECT_EQ(review.facts,
            (std::vector<std::string>{"文件:" + Output(), "SHA-256(前 12 位):" + sha.substr(0, 12),
                                      "导入自参数文件:" + folder.Path("params.txt"),
                                      review.facts[3], "mem2 格式不对,保留了模板中的值",
                                      "与模板 q73_parameters.hex 不同的数值以红色显示",
                                      "mem0 到 mem5 每区只有这里的 96 个值写入设备:参数文件里每"
                                      "区的第 97 到 100 个值不写入设备"}));
  EXPECT_EQ(review.facts[3].rfind("导入时间:" + record::Today(), 0), 0u) << review.facts[3];
  for (size_t i = 0; i < conversion::kMemoryBytes; ++i) {
    EXPECT_EQ(review.memories[0][i], static_cast<std::uint8_t>(i + 1)) << i;
    EXPECT_TRUE(review.differsFromTemplate[0][i]) << i;
    EXPECT_EQ(review.memories[2][i], 0) << i;  // Rejected: the template's zeros.
    EXPECT_FALSE(review.differsFromTemplate[2][i]) << i;
  }

  // A file with one record: the rest of the memories is absent, and differs from the
  // template's zeros.
  const std::string small = folder.Path("small.hex");
  test::WriteBytes(small, ":10B80000000102030405060708090A0B0C0D0E0FC0\r\n:00000001FF\r\n");
  Browse(small);
  Review();
  ASSERT_EQ(view.reviews.size(), 2u);
  EXPECT_EQ(view.reviews[1].memories[1][15], 15);
  EXPECT_FALSE(view.reviews[1].differsFromTemplate[1][0]);  // 0, as in the template.
  EXPECT_TRUE(view.reviews[1].differsFromTemplate[1][1]);
  EXPECT_EQ(view.reviews[1].memories[1][16], std::nullopt);
  EXPECT_TRUE(view.reviews[1].differsFromTemplate[1][16]);
  EXPECT_EQ(view.reviews[1].facts.size(), 4u);  // Not an import of this window.

  test::WriteBytes(small, ":10B8000000\r\n");
  Review();
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(view.messages[0].text.rfind("不是有效的 Intel HEX 文件:" + small + "\n第 1 行:", 0), 0u)
      << view.messages[0].text;
}

TEST_F(MainWindowTest, NamesOnScreenAndAFileGoneSinceItWasChosen) {
  Import("\"mem0:" + Values(100) + "\"");
  BurnToTheEnd();
  EXPECT_EQ(view.progressArea, "succeeded dst_q73_parameters.hex from params.txt");

  const std::string gone = folder.Path("gone.hex");
  test::WriteBytes(gone, ":00000001FF\r\n");
  Browse(gone);
  std::filesystem::remove(test::FsPath(gone));
  Log().clear();
  view.messages.clear();
  window.Burn();
  EXPECT_EQ(Log(), std::vector<std::string>{"找不到文件:" + gone});
  EXPECT_EQ(view.messages,
            (std::vector<Box>{{"找不到文件:" + gone, "Q73_Fit", MessageIcon::kWarning}}));
  EXPECT_EQ(runner->requests.size(), 1u);
  EXPECT_TRUE(view.commandsEnabled);
}

TEST_F(MainWindowTest, EveryBurntImageIsKeptOnce) {
  const std::string images = folder.Path("records") + platform::kPathSeparator + "images";
  Browse(hexFile);
  BurnToTheEnd();
  BurnToTheEnd();
  const std::string sha = platform::Sha256OfFile(hexFile).value();
  EXPECT_EQ(test::ListFolder(test::FsPath(images)), sha + ".hex\n");
  EXPECT_EQ(test::ReadBytes(images + platform::kPathSeparator + sha + ".hex"),
            test::ReadBytes(hexFile));
  // Another content, another image; the first stays as it was burnt.
  const std::string first = test::ReadBytes(hexFile);
  test::WriteBytes(hexFile, ":10B800000102030405060708090A0B0C0D0E0F10B0\r\n:00000001FF\r\n");
  BurnToTheEnd();
  EXPECT_EQ(test::ListFolder(test::FsPath(images)).size(), 2u * (64 + 4 + 1));
  EXPECT_EQ(test::ReadBytes(images + platform::kPathSeparator + sha + ".hex"), first);
}

// The device's serial number as a barcode scanner in keyboard mode sends it: characters, then
// Enter. Wherever the focus was in the window the characters go into the field, and the first
// after a read, a burn or a box starts a new text; Enter reads a new text, and burns one read
// and unchanged since; each burn is recorded under the device shown beside the field.
TEST_F(MainWindowTest, EveryScanLandsInTheFieldAndEachBurnIsItsOwnDevice) {
  const std::string record = record::RecordPath(folder.Path("records") + platform::kPathSeparator);
  window.Start();
  ASSERT_TRUE(view.RunPostedUntil([&] { return Log().size() == 3; }));
  EXPECT_TRUE(view.serialRowShown);
  EXPECT_TRUE(view.focusInField && view.serialSelected) << "the focus starts in the field";
  Browse(hexFile);
  EXPECT_TRUE(view.focusInField && view.serialSelected) << "and is there after 浏览...";

  // A device scanned: Enter reads it; the focus stays in the field with the text selected.
  view.Type(window,
            "]d20104012345678901"
            "21ABC125\x1D"
            "10LOT7\r");
  EXPECT_EQ(view.serialParts, "序列号\u00A0ABC125  GTIN\u00A004012345678901  批号\u00A0LOT7");
  EXPECT_FALSE(view.serialPartsIsError);
  EXPECT_TRUE(view.focusInField && view.serialSelected);
  EXPECT_EQ(runner->started(), 0u) << "a read burns nothing";

  // The technician clicks elsewhere (烧录, the log) and scans the next device: its characters
  // replace the first's, and its Enter reads it rather than burn the first under its name.
  view.focusInField = false;
  view.Type(window, "ABC126");
  EXPECT_EQ(view.serialText, "ABC126");
  EXPECT_TRUE(view.focusInField) << "the focus follows the characters into the field";
  view.Type(window, "\r");
  EXPECT_EQ(view.serialParts, "序列号\u00A0ABC126");
  EXPECT_EQ(runner->started(), 0u);
  // The next Enter (or a foot pedal) burns what is shown.
  view.Type(window, "\r");
  ASSERT_TRUE(view.RunPostedUntil([&] { return view.commandsEnabled; }));
  EXPECT_EQ(runner->started(), 1u);
  EXPECT_EQ(Log(), (std::vector<std::string>{Log()[0], Log()[1], Log()[2],
                                             "烧录:" + hexFile + "  设备:序列号 ABC126",
                                             "完成烧录:" + hexFile + "  设备:序列号 ABC126"}));
  EXPECT_EQ(view.progressArea, "succeeded a.hex");
  EXPECT_EQ(view.burntDevice, "序列号\u00A0ABC126");
  // The field is empty for the next device; beside it the last one stays in sight.
  EXPECT_EQ(view.serialText, "");
  EXPECT_EQ(view.serialParts, "上一台:ABC126 烧录成功");
  EXPECT_TRUE(view.focusInField && view.serialSelected);

  // Two more back to back, the focus on 烧录 between them as a click leaves it.
  for (const std::string serial : {"ABC127", "ABC128"}) {
    view.focusInField = false;
    view.Type(window, serial + "\r\r");
    ASSERT_TRUE(view.RunPostedUntil([&] { return view.commandsEnabled; }));
  }
  const auto records = ReadRecords(record);
  ASSERT_TRUE(records);
  std::vector<std::string> serials;
  for (const record::BurnRecord& burn : *records) {
    serials.push_back(burn.serial);
  }
  EXPECT_EQ(serials, (std::vector<std::string>{"ABC126", "ABC127", "ABC128"}));

  // 烧录 with a text changed since its read (Backspace) reads it first and burns what it then
  // shows; Enter too.
  view.Type(window, "ABC129\r");
  view.serialText = "ABC12";
  EXPECT_EQ(view.serialParts, "序列号\u00A0ABC129");
  BurnToTheEnd();
  EXPECT_EQ(view.serialParts, "上一台:ABC12 烧录成功");
  EXPECT_EQ(ReadRecords(record)->back().serial, "ABC12");
  view.Type(window, "ABC130\r");
  view.serialText = "ABC13";
  view.Type(window, "\r");
  EXPECT_EQ(view.serialParts, "序列号\u00A0ABC13");
  EXPECT_EQ(runner->started(), 4u) << "read, not burnt";
}

// The scan path as a technician, a scanner and a foot pedal drive it on a line, each case a
// sequence of keys and events, and what it leaves in the field, beside it as the next device,
// and in the record. The tool of every burn runs until the case lets it end.
TEST_F(MainWindowTest, TheScanPathKeepsEveryScanWholeAndForItsOwnDevice) {
  struct Step {
    enum Kind {
      kKeys,
      kIntoABox,
      kToolEnds,
      kToolFailsFromNowOn,
      kAnswer,
      kImport,
      kImportEnds
    } kind;
    std::string keys;  // kKeys, kIntoABox: "\r" Enter, kStartKey the start key.
    bool yes = true;   // kAnswer
  };
  const auto keys = [](std::string k) { return Step{Step::kKeys, std::move(k)}; };
  const auto box = [](std::string k) { return Step{Step::kIntoABox, std::move(k)}; };
  const Step ends{Step::kToolEnds, ""};
  const Step failing{Step::kToolFailsFromNowOn, ""};
  const auto answer = [](bool yes) { return Step{Step::kAnswer, "", yes}; };
  const Step importing{Step::kImport, ""};
  const Step imported{Step::kImportEnds, ""};
  const std::string pedal(1, test::FakeMainWindowView::kStartKey);
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::string field;                  // Left in the field.
    std::string next;                   // Left beside it as the next device.
    std::vector<std::string> recorded;  // The record's serial numbers, "!" after a failure's.
    bool blank = false;                 // The blank template is selected: every burn is asked.
  };
  const Case cases[] = {
      {"read, then burnt", {keys("QF1\r\r"), ends}, "", "", {"QF1"}},
      {"a scan during a burn is the next device, burnt with one Enter after it",
       {keys("QF1\r\r"), keys("QF2\r"), ends, keys("\r"), ends},
       "",
       "",
       {"QF1", "QF2"}},
      {"a scan whose end comes after the burn's goes on in the field, whole",
       {keys("QF1\r\r"), keys("QF2"), ends, keys("34\r\r"), ends},
       "",
       "",
       {"QF1", "QF234"}},
      {"so does one whose end comes after an import's",
       {importing, keys("QF2"), imported, keys("34\r\r"), ends},
       "",
       "",
       {"QF234"}},
      {"Enter and the start key during a burn burn nothing",
       {keys("QF1\r\r"), keys("\r\r" + pedal), ends},
       "",
       "",
       {"QF1"}},
      {"a second scan during a burn replaces the first",
       {keys("QF1\r\r"), keys("QF2\rQF3\r"), ends},
       "QF3",
       "",
       {"QF1"}},
      {"after a failure the device stays for Enter to retry; the next waits until it succeeds",
       {failing, keys("QF1\r\r"), keys("QF2\r"), ends},
       "QF1",
       "下一台:序列号 QF2",
       {"QF1!"}},
      {"a scan that ran into a box is dropped up to its Enter, and the next is whole",
       {keys("QF"), box("12\r"), keys("QF5\r\r"), ends},
       "",
       "",
       {"QF5"}},
      {"one that ran into a box during a burn is no next device",
       {keys("QF1\r\r"), keys("QF"), box("2\r"), ends},
       "",
       "下一台:扫描没有收全,请重新扫描",
       {"QF1"}},
      {"the start key burns the device read, never a scan under way",
       {keys("QF1\r" + pedal), ends, keys("QF2" + pedal), keys("\r" + pedal), ends},
       "",
       "",
       {"QF1", "QF2"}},
      {"a scan while a question waits answers nothing; No brings it into the field",
       {keys("QF1\r\r"), keys("QF2\r\r" + pedal), answer(false)},
       "QF2",
       "",
       {},
       true},
      {"yes burns the device asked about, and the scan typed meanwhile is the next",
       {keys("QF1\r\r"), keys("QF2\r"), answer(true), ends},
       "QF2",
       "",
       {"QF1"},
       true},
  };
  const std::string record = record::RecordPath(folder.Path("records") + platform::kPathSeparator);
  const std::string blank = folder.Path("blank.hex");
  test::WriteBytes(blank, test::ReadBytes(Dir() + "q73_parameters.hex"));
  const std::string parameters = folder.Path("params.txt");
  test::WriteBytes(parameters, "\"mem0:" + Values(100) + "\"");
  view.holdQuestions = true;
  window.Start();
  ASSERT_TRUE(view.RunPostedUntil([&] { return Log().size() == 3; }));
  runner->script.heldUntilReleased = true;
  size_t recorded = 0;
  int number = 0;
  for (Case c : cases) {
    // Devices of their own in each case: "QF1" of the third is "Q3F1".
    const std::string prefix = "Q" + std::to_string(++number) + "F";
    const auto own = [&prefix](std::string text) {
      for (size_t at = text.find("QF"); at != std::string::npos; at = text.find("QF", at + 1)) {
        text.replace(at, 2, prefix);
      }
      return text;
    };
    for (Step& step : c.steps) {
      step.keys = own(step.keys);
    }
    c.field = own(c.field);
    c.next = own(c.next);
    for (std::string& serial : c.recorded) {
      serial = own(serial);
    }
    Browse(c.blank ? blank : hexFile);
    view.serialText.clear();
    window.SerialEnter();  // The field empty and read: every case starts from it.
    runner->script.end = {};
    for (const Step& step : c.steps) {
      switch (step.kind) {
        case Step::kKeys:
          view.Type(window, step.keys);
          break;
        case Step::kIntoABox:
          for (const char k : step.keys) {
            window.SerialLost(k == '\r');
          }
          break;
        case Step::kToolEnds: {
          // The look before the burn runs on its own thread: the burn starts once it ends.
          ASSERT_TRUE(view.RunPostedUntil([&] { return view.progressArea.starts_with("burning"); }))
              << c.what << ": no burn to end: " << view.progressArea << " / " << view.question
              << " / " << view.serialText << " / " << view.serialParts;
          for (int waited = 0; runner->started() <= recorded && waited < 4000; ++waited) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
          }
          ++recorded;
          runner->Release();
          ASSERT_TRUE(view.RunPostedUntil([&] { return view.commandsEnabled; })) << c.what;
          break;
        }
        case Step::kToolFailsFromNowOn:
          runner->script.end = {platform::ProcessEnd::Kind::kExited, 1, 0};
          break;
        case Step::kAnswer:
          ASSERT_TRUE(view.RunPostedUntil([&] { return !view.question.empty(); }))
              << c.what << ": no question to answer";
          window.Answer(step.yes);
          break;
        case Step::kImport:
          view.fileDialogAnswers.push_back(parameters);
          window.ImportParameterText();
          ASSERT_FALSE(view.commandsEnabled) << c.what;
          break;
        case Step::kImportEnds:
          ASSERT_TRUE(view.RunPostedUntil([&] { return view.commandsEnabled; })) << c.what;
          break;
      }
      if (step.kind != Step::kImport) {
        view.RunPostedWhileBusy();
      }
    }
    EXPECT_EQ(view.serialText, c.field) << c.what;
    EXPECT_EQ(view.nextDevice, c.next) << c.what;
    std::vector<std::string> serials;
    const auto records = ReadRecords(record);
    for (size_t i = records ? records->size() - std::min(records->size(), c.recorded.size()) : 0;
         records && i < records->size(); ++i) {
      serials.push_back(records->at(i).serial + (record::IsSuccess(records->at(i)) ? "" : "!"));
    }
    EXPECT_EQ(serials, c.recorded) << c.what;
    EXPECT_EQ(runner->started(), recorded) << c.what << ": a burn that no step ended";
    if (!view.question.empty()) {
      window.Answer(false);
      view.RunPostedWhileBusy();
    }
  }
  EXPECT_EQ(ReadRecords(record)->size(), recorded);
}

TEST_F(MainWindowTest, AfterARedReadingOrARefusalTheNextScanStartsANewText) {
  window.Start();
  ASSERT_TRUE(view.RunPostedUntil([&] { return Log().size() == 3; }));
  Browse(hexFile);
  // A reading in red: the rescan replaces the text, never goes behind it.
  view.Type(window,
            "]d20104012345678902"
            "21SN1\r");
  EXPECT_TRUE(view.serialPartsIsError);
  EXPECT_EQ(view.serialParts, "GTIN(01)的校验位不对:最后一位应为 1,条码里是 2");
  view.focusInField = false;
  view.Type(window, "SN2");
  EXPECT_EQ(view.serialText, "SN2");
  // Into the field itself, after its text was clicked out of selection: replaced all the same.
  view.Type(window, "\r");
  view.serialSelected = false;
  view.Type(window, "SN3");
  EXPECT_EQ(view.serialText, "SN3");

  // 烧录 refusing what it cannot read, in the window (no box that a scan could close): the
  // focus back in the field, its text selected, and the next scan replaces it.
  view.serialText = "SN 4";
  window.Burn();
  EXPECT_TRUE(view.messages.empty());
  EXPECT_EQ(view.refusal, "没有开始烧录:设备序列号读不懂:序列号中间不能有空格或换行 | ");
  EXPECT_TRUE(view.focusInField && view.serialSelected);
  view.serialSelected = false;
  view.Type(window, "SN5");
  EXPECT_EQ(view.serialText, "SN5");
  EXPECT_EQ(runner->started(), 0u);

  // A question answered No, too.
  test::WriteBytes(folder.Path("template.hex"), test::ReadBytes(Dir() + "q73_parameters.hex"));
  Browse(folder.Path("template.hex"));
  view.Type(window, "\r");
  BurnToTheEnd();
  ASSERT_EQ(view.questions.size(), 1u);
  EXPECT_TRUE(view.focusInField && view.serialSelected);
  view.serialSelected = false;
  view.Type(window, "SN6");
  EXPECT_EQ(view.serialText, "SN6");
}

// A device is its GTIN and its serial number: the same serial number of another product is
// another device, and where the record cannot tell which the question names each.
TEST_F(MainWindowTest, ADeviceBurntBeforeIsAskedAboutInWordsAndOnlyTheSameDeviceIsSame) {
  const std::string record = record::RecordPath(folder.Path("records") + platform::kPathSeparator);
  window.Start();
  ASSERT_TRUE(view.RunPostedUntil([&] { return Log().size() == 3; }));
  Import("\"mem0:" + Values(100) + "\"", "first.txt");
  view.Type(window, "(01)04012345678901(21)SN123(10)LOT7\r\r");
  ASSERT_TRUE(view.RunPostedUntil([&] { return view.commandsEnabled; }));
  const record::BurnRecord first = ReadRecords(record)->back();
  EXPECT_EQ(first.gtin, "04012345678901");

  // The same device with other bytes: asked first, in words; No starts nothing.
  Import("\"mem0:7 " + Values(100).substr(2) + "\"", "second.txt");
  view.confirmAnswers = {false};
  view.Type(window, "(01)04012345678901(21)SN123\r\r");
  ASSERT_TRUE(view.RunPostedUntil([&] { return view.commandsEnabled; }));
  ASSERT_EQ(view.questions.size(), 1u);
  const std::string when = first.startTime.substr(0, 10) + " " + first.startTime.substr(11, 5);
  EXPECT_EQ(view.questions[0], "设备 SN123(GTIN 04012345678901) 已于 " + when + " 在 " +
                                   first.computer + " 由 " + first.user +
                                   " 烧录过 dst_q73_parameters.hex(参数文件 first.txt),"
                                   "这次的参数不同。这次要烧录 dst_q73_parameters.hex(参数文件 "
                                   "second.txt)。仍要烧录吗?");
  EXPECT_EQ(ReadRecords(record)->size(), 1u);
  EXPECT_EQ(view.serialText, "(01)04012345678901(21)SN123") << "kept: the same device";

  // Another product's SN123 is another device: no question, and no "再次烧录相同参数".
  view.questions.clear();
  view.Type(window, "(01)09506000134352(21)SN123\r\r");
  ASSERT_TRUE(view.RunPostedUntil([&] { return view.commandsEnabled; }));
  EXPECT_TRUE(view.questions.empty());
  EXPECT_EQ(ReadRecords(record)->back().gtin, "09506000134352");
  EXPECT_EQ(ReadRecords(record)->back().note, "");
  // The same device again, just burnt successfully, with the same bytes: the previous label
  // scanned again? Asked; yes burns, and 备注 says it was confirmed.
  view.confirmAnswers = {true};
  view.Type(window, "(01)09506000134352(21)SN123\r\r");
  ASSERT_TRUE(view.RunPostedUntil([&] { return view.commandsEnabled; }));
  ASSERT_EQ(view.questions.size(), 1u);
  const std::string now = ReadRecords(record)->back().startTime.substr(11, 5);
  EXPECT_EQ(view.questions[0],
            "这台设备 SN123 在 " + now + " 已经烧录成功(本工位)。是不是又扫了上一台的标签?");
  EXPECT_EQ(ReadRecords(record)->back().note, "已确认:再次烧录相同参数");
  view.questions.clear();

  // SN123 typed without a GTIN may be either: the question names both.
  Import("\"mem0:9 " + Values(100).substr(2) + "\"", "third.txt");
  view.confirmAnswers = {false};
  view.Type(window, "SN123\r\r");
  ASSERT_TRUE(view.RunPostedUntil([&] { return view.commandsEnabled; }));
  ASSERT_EQ(view.questions.size(), 1u);
  EXPECT_EQ(
      view.questions[0].rfind("序列号 SN123 在烧录记录里属于 2 台设备,不知道这台是哪一台:", 0), 0u)
      << view.questions[0];
  for (const std::string gtin : {"04012345678901", "09506000134352"}) {
    EXPECT_NE(view.questions[0].find("GTIN " + gtin + " 的设备于 " + when + " 在 "),
              std::string::npos)
        << view.questions[0];
  }
  EXPECT_TRUE(view.questions[0].ends_with("(参数文件 third.txt)。仍要烧录吗?"))
      << view.questions[0];

  // A failed burn keeps the device in the field, and Enter tries it again.
  Browse(hexFile);
  view.Type(window, "SN9\r");
  runner->script.end = {platform::ProcessEnd::Kind::kExited, 1, 0};
  view.Type(window, "\r");
  ASSERT_TRUE(view.RunPostedUntil([&] { return view.commandsEnabled; }));
  EXPECT_EQ(view.progressArea, "failed a.hex");
  EXPECT_EQ(view.serialText, "SN9");
  // After the failure and its reason, how to try again: Enter retries this device.
  EXPECT_EQ(Log().back(),
            "按 Enter 对这台设备再烧录一次;手动运行 flashloader.exe 的烧录不会记入烧录记录");
  EXPECT_EQ(view.outcome.advice, Log().back());
  EXPECT_EQ(Log()[Log().size() - 2], "原因:flashloader.exe 返回了退出码 1");
  EXPECT_EQ(Log()[Log().size() - 3], std::string(kFailureLine) + "  设备:序列号 SN9");
  EXPECT_EQ(view.sounds.back(), Sound::kFailure);
  runner->script.end = {};
  const size_t burns = runner->started();
  view.Type(window, "\r");
  ASSERT_TRUE(view.RunPostedUntil([&] { return view.commandsEnabled; }));
  EXPECT_EQ(runner->started(), burns + 1);
  EXPECT_EQ(ReadRecords(record)->back().serial, "SN9");
}

// A success, a failure and a refused scan each have their tone, a WAV the program makes;
// sounds=off in Q73_Fit.ini silences them.
TEST_F(MainWindowTest, TonesForASuccessAFailureAndARefusedScanUnlessTurnedOff) {
  window.Start();
  ASSERT_TRUE(view.RunPostedUntil([&] { return Log().size() == 3; }));
  Browse(hexFile);
  view.Type(window, "SN1\r\r");
  ASSERT_TRUE(view.RunPostedUntil([&] { return view.commandsEnabled; }));
  view.Type(window, "A B\r");  // Cannot be read: refused.
  runner->script.end = {platform::ProcessEnd::Kind::kExited, 1, 0};
  view.Type(window, "SN2\r\r");
  ASSERT_TRUE(view.RunPostedUntil([&] { return view.commandsEnabled; }));
  EXPECT_EQ(view.sounds, (std::vector<Sound>{Sound::kSuccess, Sound::kRefused, Sound::kFailure}));
  for (const Sound sound : {Sound::kSuccess, Sound::kFailure, Sound::kRefused}) {
    const std::string& wav = SoundWav(sound);
    ASSERT_GT(wav.size(), 44u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(wav.substr(36, 4), "data");
    const auto le32 = [&wav](size_t at) {
      return static_cast<unsigned char>(wav[at]) | static_cast<unsigned char>(wav[at + 1]) << 8 |
             static_cast<unsigned char>(wav[at + 2]) << 16 |
             static_cast<unsigned>(static_cast<unsigned char>(wav[at + 3])) << 24;
    };
    EXPECT_EQ(le32(4), wav.size() - 8);
    EXPECT_EQ(le32(40), wav.size() - 44);
  }
  EXPECT_NE(SoundWav(Sound::kSuccess), SoundWav(Sound::kFailure));

  test::WriteBytes(Dir() + "Q73_Fit.ini",
                   "record_folder=" + folder.Path("records") + "\nsounds=off\n");
  view.sounds.clear();
  MainWindow quiet{view, {Dir(), "", std::chrono::milliseconds(1000)}, runner};
  view.answer = [&quiet](bool yes) { quiet.Answer(yes); };
  quiet.Start();
  view.Type(quiet, "SN3\r\rA B\r");
  ASSERT_TRUE(view.RunPostedUntil([&] { return view.commandsEnabled; }));
  EXPECT_TRUE(view.sounds.empty());
  view.answer = [this](bool yes) { window.Answer(yes); };
}

TEST_F(MainWindowTest, TheSerialSettingRequiresTheNumberOrHidesTheRow) {
  Browse(hexFile);
  test::WriteBytes(Dir() + "Q73_Fit.ini",
                   "record_folder=" + folder.Path("records") + "\nserial=required\n");
  window.Start();
  EXPECT_TRUE(view.serialRowShown);
  BurnToTheEnd();
  EXPECT_EQ(view.refusal,
            "没有开始烧录:请先输入或扫描设备序列号(Q73_Fit.ini 中 serial=required)。 | ");
  EXPECT_EQ(view.serialParts, "请输入或扫描设备序列号");
  EXPECT_TRUE(runner->requests.empty());
  view.serialText = "SN9";
  BurnToTheEnd();
  EXPECT_EQ(runner->started(), 1u);

  test::WriteBytes(Dir() + "Q73_Fit.ini",
                   "record_folder=" + folder.Path("records") + "\nserial=off\n");
  MainWindow plain{view, {Dir(), "", std::chrono::milliseconds(1000)}, runner};
  plain.Start();
  EXPECT_FALSE(view.serialRowShown);
}

// lot= in Q73_Fit.ini pins the station to a lot: a device of another lot, or one more than the
// lot's target, is refused where the scan is shown and nothing starts; a label without a lot is
// recorded with the station's, and says so.
TEST_F(MainWindowTest, AStationPinnedToALotBurnsOnlyItsDevicesUpToItsTarget) {
  const std::string records = folder.Path("records") + platform::kPathSeparator;
  ASSERT_TRUE(programming::OpenLot(records, {"L1", "04012345678901", "1", "", ""}).ok);
  test::WriteBytes(Dir() + "Q73_Fit.ini", "record_folder=" + records + "\nlot=L1\n");
  window.Start();
  ASSERT_TRUE(view.RunPostedUntil([&] { return Log().size() == 4; }));
  EXPECT_EQ(Log()[3], programming::PinnedLotLine("L1"));
  Browse(hexFile);
  view.serialText = "(01)04012345678901(21)SN1(10)L2";
  BurnToTheEnd();
  EXPECT_EQ(view.refusal, "没有烧录:这台设备属于批 L2,本工位在做批 L1 | ");
  EXPECT_EQ(Log().back(), "没有烧录:这台设备属于批 L2,本工位在做批 L1");
  EXPECT_TRUE(runner->requests.empty());

  view.serialText = "(01)04012345678901(21)SN1";
  BurnToTheEnd();
  ASSERT_EQ(runner->started(), 1u);
  const auto burnt = ReadRecords(record::RecordPath(records));
  ASSERT_TRUE(burnt && burnt->size() == 1);
  EXPECT_EQ(burnt->back().lot, "L1");
  EXPECT_NE(burnt->back().note.find(programming::kLotFromTheStation), std::string::npos)
      << burnt->back().note;

  view.serialText = "(01)04012345678901(21)SN2(10)L1";
  BurnToTheEnd();
  EXPECT_EQ(view.refusal, "没有烧录:本批已达到目标数量 1 台 | ");
  EXPECT_EQ(runner->started(), 1u);
}

// Wrong input is told before anything goes into a device: values that are not bytes, a file that
// is no parameter file, a file to burn that is no HEX file; and the outcome area shows only the
// present.
TEST_F(MainWindowTest, NothingWrongGoesInSilently) {
  Import("\"mem3:300 -5 abc " + Values(97) + "\",\"mem0:" + Values(100) + "\"");
  EXPECT_EQ(Log()[2],
            "mem3:3 个值不是 0 到 255 的整数:第 1 个 \"300\" 写成 44,第 2 个 \"-5\" 写成 251,"
            "第 3 个 \"abc\" 写成 0");
  view.confirmAnswers = {false};
  BurnToTheEnd();
  ASSERT_EQ(view.questions.size(), 1u);
  EXPECT_EQ(view.questions[0], Log()[2] + "。仍要烧录吗?");
  EXPECT_TRUE(runner->requests.empty());
  Review();
  ASSERT_EQ(view.reviews.size(), 1u);
  EXPECT_TRUE(view.reviews[0].oddValue[3][0] && view.reviews[0].oddValue[3][2]);
  EXPECT_FALSE(view.reviews[0].oddValue[3][3]);
  EXPECT_EQ(view.reviews[0].notes[3][0], "与模板不同;参数文件里是 \"300\",写成了 44");

  // A photo is no parameter file: nothing written, nothing selected.
  const std::string photo = folder.Path("photo.png");
  test::WriteBytes(photo, std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
  Log().clear();
  view.messages.clear();
  std::filesystem::remove(test::FsPath(Output()));
  view.fileDialogAnswers.push_back(photo);
  ImportChosen();
  EXPECT_EQ(Log(), std::vector<std::string>{"导入失败:" + photo});
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(view.messages[0].text, "不是 Sonavia 参数文件:" + photo +
                                       "\n文件里没有 mem0: 到 mem5: 中的任何一段,什么也没有写。");
  EXPECT_EQ(view.hexPath, "");
  EXPECT_FALSE(test::Exists(Output()));

  // Chosen to burn: it is no HEX file, so the burn asks with the reader's reason.
  Browse(photo);
  view.questions.clear();
  view.confirmAnswers = {false};
  BurnToTheEnd();
  ASSERT_EQ(view.questions.size(), 1u);
  EXPECT_EQ(view.questions[0].rfind("这不是有效的 Intel HEX 文件(第 1 行:", 0), 0u)
      << view.questions[0];
  EXPECT_TRUE(runner->requests.empty());

  // The outcome area: cleared when another file is chosen, a burn is refused, the file is gone.
  Browse(hexFile);
  BurnToTheEnd();
  EXPECT_EQ(view.progressArea, "succeeded a.hex");
  Browse(photo);
  EXPECT_EQ(view.progressArea, "");
  Browse(hexFile);
  BurnToTheEnd();
  EXPECT_EQ(view.progressArea, "succeeded a.hex");
  runner->running = {{4242, std::chrono::seconds(3)}};
  BurnToTheEnd();
  EXPECT_EQ(view.progressArea, "");
  runner->running.clear();
  BurnToTheEnd();
  EXPECT_EQ(view.progressArea, "succeeded a.hex");
  std::filesystem::remove(test::FsPath(hexFile));
  BurnToTheEnd();
  EXPECT_EQ(view.progressArea, "");
}

// Values 97 to 100 reach no device: an odd one among them is told once at the import, and the
// burn does not ask about it; the review says that each memory's last four values are not burnt.
TEST_F(MainWindowTest, ValuesThatReachNoDeviceAreToldOnceAndNeverAsked) {
  Import("\"mem0:" + Values(98) + "300 100\"");
  ASSERT_EQ(Log().size(), 3u);
  EXPECT_EQ(Log()[2], "mem0 第 99 个 \"300\" 不写入设备(每个存储区只有前 96 个值写入设备)");
  BurnToTheEnd();
  EXPECT_TRUE(view.questions.empty()) << view.questions[0];
  EXPECT_EQ(runner->requests.size(), 1u);
  EXPECT_EQ(view.progressArea, "succeeded dst_q73_parameters.hex from params.txt");
  Review();
  ASSERT_EQ(view.reviews.size(), 1u);
  const ParameterReview& review = view.reviews[0];
  EXPECT_EQ(std::count(review.facts.begin(), review.facts.end(),
                       "mem0 到 mem5 每区只有这里的 96 个值写入设备:参数文件里每区的第 97 到 100 "
                       "个值不写入设备"),
            1);
  for (const std::string& fact : review.facts) {
    EXPECT_EQ(fact.find("橙色"), std::string::npos) << fact;
  }
  for (const auto& memory : review.oddValue) {
    EXPECT_EQ(std::count(memory.begin(), memory.end(), true), 0);
  }
}

// A flashloader.exe that Q73_Fit.ini does not approve is refused before it starts, with a box
// and a log line; the start-up lines say which rule is in force.
TEST_F(MainWindowTest, OnlyTheApprovedProgrammerRuns) {
  test::WriteBytes(Dir() + "Q73_Fit.ini", "record_folder=" + folder.Path("records") +
                                              "\ntool_sha256=" + std::string(64, 'a') + ",xyz\n");
  window.Start();
  ASSERT_TRUE(view.RunPostedUntil([&] { return Log().size() == 4; }));
  EXPECT_EQ(Log()[1], "flashloader.exe:只运行 Q73_Fit.ini 中 tool_sha256 认可的 1 个版本");
  EXPECT_EQ(Log()[3], "Q73_Fit.ini 中这些值读不懂,没有使用:tool_sha256=xyz");
  Browse(hexFile);
  Log().clear();
  BurnToTheEnd();
  const std::string refusal = "没有开始烧录:flashloader.exe(" + Dir() +
                              "flashloader.exe)不是认可的版本,SHA-256 " +
                              platform::Sha256OfFile(Dir() + "flashloader.exe").value() +
                              "。认可的版本写在 Q73_Fit.ini 的 tool_sha256 中。";
  EXPECT_EQ(Log(), (std::vector<std::string>{refusal}));
  // In the window, where no scan can answer it, and heard.
  EXPECT_TRUE(view.messages.empty());
  EXPECT_EQ(view.refusal, refusal + " | ");
  EXPECT_EQ(view.sounds.back(), Sound::kRefused);
  EXPECT_TRUE(runner->requests.empty());
  EXPECT_FALSE(test::Exists(record::RecordPath(folder.Path("records") + platform::kPathSeparator)));
}

// An attempt whose program ended during the burn is put into the record by the next start, and
// the log says so.
TEST_F(MainWindowTest, AtStartAnAttemptLeftUnfinishedGoesIntoTheRecord) {
  const std::string record = record::RecordPath(folder.Path("records") + platform::kPathSeparator);
  record::BurnRecord left;
  left.startTime = "2026-12-14T16:00:00+08:00";
  left.outcome = "未结束";
  left.hexPath = hexFile;
  left.computer = platform::ComputerName();
  left.serial = "QF260406";
  record::AttemptJournal::Begin(record, left).Leave();
  window.Start();
  ASSERT_TRUE(view.RunPostedUntil([&] { return Log().size() == 4; }));
  EXPECT_EQ(
      Log()[3].rfind("烧录记录:补记了一次没有结束的烧录:2026-12-14T16:00:00+08:00 " + hexFile, 0),
      0u)
      << Log()[3];
  // The window names the device that may hold part of the bytes, until the next burn.
  EXPECT_EQ(view.refusal, "上次的烧录没有结束:设备 QF260406 可能只写入了一部分,请重新烧录 | a.hex");
  EXPECT_EQ(view.sounds, std::vector<Sound>{Sound::kFailure});
  const auto records = ReadRecords(record);
  ASSERT_TRUE(records);
  ASSERT_EQ(records->size(), 1u);
  EXPECT_EQ(records->at(0).outcome, "未结束");
}

TEST_F(MainWindowTest, TheProductionReportOfTheLastScannedLotIsWrittenLoggedAndOpened) {
  environment.Set("XDG_DOCUMENTS_DIR", folder.Path("docs"));
  std::filesystem::create_directories(test::FsPath(folder.Path("docs")));
  const std::string documents = platform::DocumentsFolder().value_or("");  // On Windows its own.
  const std::string today = record::Today();
  const std::string report = documents + "生产记录-批号LOT7-" + today + ".html";
  const std::string second =
      documents + "生产记录-批号LOT7-" + today + "-" + platform::ComputerName() + ".html";
  auto makeReport = [&](std::vector<std::optional<ReportRequest>> answers) {
    view.reportAnswers.assign(answers.begin(), answers.end());
    view.messages.clear();
    window.MakeProductionReport();
    ASSERT_TRUE(view.RunPostedUntil([&] { return view.commandsEnabled; }));
  };
  window.Start();
  ASSERT_TRUE(view.RunPostedUntil([&] { return Log().size() == 3; }));
  makeReport({ReportRequest{"", today, today, true}});
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(view.messages[0].text.rfind("还没有烧录记录:", 0), 0u) << view.messages[0].text;

  Browse(hexFile);
  view.serialText = "(01)04012345678901(21)SN123(10)LOT7";
  window.SerialEnter();
  BurnToTheEnd();
  // A period backwards is refused by the dialog, which stays open for the next answer.
  makeReport({ReportRequest{"LOT7", "2026-12-16", "2026-12-15", true},
              ReportRequest{"LOT7", today, today, true}});
  EXPECT_EQ(view.reportDialogs.back(), (ReportRequest{"LOT7", today, today, true}))
      << "the lot scanned last, today";
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(view.messages[0].text, "开始的日期在结束的日期之后,请重新选择。");
  EXPECT_EQ(Log().back(), "生产记录报告:" + report);
  EXPECT_EQ(view.opened, std::vector<std::string>{report});
  EXPECT_NE(test::ReadBytes(report).find("SN123"), std::string::npos);

  // Again: a report of its own beside the first, never over it.
  makeReport({ReportRequest{"LOT7", today, today, false}});
  EXPECT_EQ(Log().back(), "生产记录报告:" + second);
  makeReport({ReportRequest{"LOT8", today, today, true}});
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(view.messages[0].text,
            "没有写报告:所选的范围里没有烧录:批号 LOT8," + today + ",所有工位");
  EXPECT_EQ(view.opened.size(), 2u);
  makeReport({std::nullopt});
  EXPECT_EQ(view.opened.size(), 2u) << "cancelled: nothing";

  // The next start proposes the lot of this station's last burn.
  MainWindow next{view, {Dir(), "", std::chrono::milliseconds(1000)}, runner};
  const size_t logged = Log().size();
  next.Start();
  ASSERT_TRUE(view.RunPostedUntil([&] { return Log().size() == logged + 3; }));
  view.reportAnswers.assign({std::nullopt});
  next.MakeProductionReport();
  EXPECT_EQ(view.reportDialogs.back().lot, "LOT7");
  for (const std::string& path : {report, second}) {
    std::filesystem::remove(test::FsPath(path));
  }
}

// Lines break at blanks and after punctuation, never inside 批号 or a serial number; a piece
// too wide alone breaks between characters. Each character is one wide, a Chinese one two.
TEST(WrapText, BreaksWhereAReaderExpects) {
  const auto width = [](const std::string& text) {
    int wide = 0;
    for (size_t at = 0; at < text.size();) {
      const auto lead = static_cast<unsigned char>(text[at]);
      const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      wide += length == 3 ? 2 : 1;
      at += length;
    }
    return wide;
  };
  struct Case {
    std::string text;
    int most;
    std::string lines;
  };
  const Case cases[] = {
      {"序列号\u00A0QF260302  GTIN\u00A004012345678901  批号\u00A0L2612C", 24,
       "序列号\u00A0QF260302  \nGTIN\u00A004012345678901  \n批号\u00A0L2612C"},
      {"标签上没有批号(10):扫描枪可能丢掉了分隔符 GS", 24,
       "标签上没有批号(10):\n扫描枪可能丢掉了分隔符 \nGS"},
      {"ABCDEFGHIJ", 4, "ABCD\nEFGH\nIJ"},
      {"short", 40, "short"},
      {"one\ntwo three", 5, "one\ntwo \nthree"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WrapText(c.text, c.most, width), c.lines) << c.text;
  }
}

// record_paths=name: the record, the log, what an import keeps for later burns and the report
// name the parameter file and the HEX file without their folders, which often bear a patient's
// name; lines written before with whole paths show in the report by their names too.
TEST_F(MainWindowTest, RecordPathsNameKeepsTheFilesNamesAlone) {
  environment.Set("XDG_DOCUMENTS_DIR", folder.Path("docs"));
  std::filesystem::create_directories(test::FsPath(folder.Path("docs")));
  test::WriteBytes(Dir() + "Q73_Fit.ini",
                   "record_folder=" + folder.Path("records") + "\nrecord_paths=name\n");
  const std::string patient = folder.Path("张三") + platform::kPathSeparator;
  std::filesystem::create_directories(test::FsPath(patient));
  const std::string record = record::RecordPath(folder.Path("records") + platform::kPathSeparator);
  record::BurnRecord before;
  before.startTime = platform::LocalIsoTime(std::chrono::system_clock::now());
  before.outcome = "失败";
  before.hexPath = patient + "old.hex";
  before.parameterFile = patient + "old.txt";
  before.computer = platform::ComputerName();
  ASSERT_TRUE(record::AppendBurnRecord(record, before).ok);
  window.Start();
  ASSERT_TRUE(view.RunPostedUntil([&] { return Log().size() == 3; }));

  Import("\"mem0:" + Values(100) + "\"",
         "张三" + std::string(1, platform::kPathSeparator) + "p.txt");
  EXPECT_NE(std::find(Log().begin(), Log().end(), "参数文件:p.txt"), Log().end());
  const std::optional<conversion::ImportFacts> kept =
      conversion::ImportFactsOf(platform::Sha256OfFile(Output()).value());
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->parameterFile, "p.txt");
  EXPECT_EQ(kept->outputFile, "dst_q73_parameters.hex");
  BurnToTheEnd();
  EXPECT_NE(std::find(Log().begin(), Log().end(), "烧录:dst_q73_parameters.hex"), Log().end());
  EXPECT_NE(std::find(Log().begin(), Log().end(), "完成烧录:dst_q73_parameters.hex"), Log().end());
  const auto records = ReadRecords(record);
  ASSERT_TRUE(records);
  ASSERT_EQ(records->size(), 2u);
  EXPECT_EQ(records->back().parameterFile, "p.txt");
  EXPECT_EQ(records->back().hexPath, "dst_q73_parameters.hex");
  EXPECT_EQ(records->back().toolPath, Dir() + "flashloader.exe");  // Not a patient's.

  const std::string today = record::Today();
  view.reportAnswers.assign({ReportRequest{"", today, today, true}});
  window.MakeProductionReport();
  ASSERT_TRUE(view.RunPostedUntil([&] { return view.commandsEnabled; }));
  ASSERT_EQ(view.opened.size(), 1u);
  const std::string html = test::ReadBytes(view.opened[0]);
  EXPECT_NE(html.find("old.hex"), std::string::npos);
  EXPECT_EQ(html.find("张三"), std::string::npos);
  std::filesystem::remove(test::FsPath(view.opened[0]));
}

TEST(CentredIconOffset, CentresWithHalvesTruncatedTowardZero) {
  EXPECT_EQ(CentredIconOffset(36, 32), 2);
  EXPECT_EQ(CentredIconOffset(37, 32), 3);
  EXPECT_EQ(CentredIconOffset(0, 32), -15);
}

}  // namespace
}  // namespace q73::app
