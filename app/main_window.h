// The main window's logic: the selected HEX file, and the commands Burn, Browse and
// import. It runs the same in the Windows program and in the tests, over a MainWindowView.
//
// All its methods run on the window's thread. A burn runs on a thread of its own and
// reports back through the view's Post, so the window answers all the while. The burn
// follows its tool to the end, however long it takes; until then no other command runs and
// the window does not close.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/main_window_view.h"
#include "app/parameter_review.h"
#include "platform/process_runner.h"
#include "programming/flash_tool.h"

namespace q73::programming {
struct RecordedBurn;
struct DayCounts;
}  // namespace q73::programming

namespace q73::app {

struct MainWindowFacts {
  std::string programFolder;  // Ends with a separator; empty when the system cannot tell.
  std::string searchPath;     // PATH
  // How long a burn waits before it tells that the tool still runs.
  std::chrono::milliseconds toolWait = programming::kFlashToolWait;
};

class MainWindow {
 public:
  MainWindow(MainWindowView& view, MainWindowFacts facts,
             std::shared_ptr<platform::ProcessRunner> runner);
  // Reports nowhere after this; waits for a burn still under way to end.
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Starts flashloader.exe on the selected HEX file; the outcome is logged when it ends.
  void Burn();
  // Lets the user choose the HEX file to burn.
  void BrowseForHexFile();
  // Converts a Sonavia parameter text file into dst_q73_parameters.hex, and selects it.
  void ImportParameterText();
  // Whether the window may close now: not while flashloader.exe runs, and the user is told
  // why.
  bool MayClose();
  // Whether a burn is under way, from the start until its tool has ended.
  bool burning() const { return burning_; }
  // Opens a copy of this computer's burn record with the system's program for CSV files.
  void OpenBurnRecord();
  // Shows what the selected HEX file holds for the six memories.
  void ReviewParameters();
  // Once the window shows: the log tells where the burn record goes.
  void Start();

 private:
  class Mailbox;

  std::optional<std::string> ChooseFile(std::string_view proposedName, std::string_view filterLabel,
                                        std::string_view filterPattern);
  void SelectHexFile(const std::string& path);
  void ShowStillRunning(const programming::RecordedBurn& sofar);
  void FinishBurn(programming::RecordedBurn burn, std::optional<programming::DayCounts> today);
  void LogRecordState(const programming::RecordedBurn& burn);
  // Why the selected file is probably not what should be burnt; empty when nothing is odd.
  std::string DoubtAbout(const std::string& hexPath);
  const ImportFacts* ImportOf(const std::string& hexPath) const;
  std::string TemplatePath() const;

  MainWindowView& view_;
  const MainWindowFacts facts_;
  std::shared_ptr<platform::ProcessRunner> runner_;
  std::shared_ptr<Mailbox> mailbox_;
  std::string selectedHexPath_;
  // The last import of this run: its output, the parameter file it came from, when, and
  // what it rejected; for the record, the review and the questions before a burn.
  std::optional<ImportFacts> import_;
  bool burning_ = false;
  std::chrono::steady_clock::time_point burnStarted_;
  std::thread startThread_;
  std::thread burnThread_;
};

}  // namespace q73::app
