// The main window's logic: the selected HEX file, and the commands Burn, Browse and
// import. It runs the same in the Windows program and in the tests, over a MainWindowView.
//
// All its methods run on the window's thread. A burn runs on a thread of its own and
// reports back through the view's Post, so the window answers all the while; a tool that
// outlives the wait is watched on another until it ends, and no burn starts meanwhile.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/main_window_view.h"
#include "platform/process_runner.h"

namespace q73::programming {
struct RecordedBurn;
struct DayCounts;
}  // namespace q73::programming

namespace q73::app {

struct MainWindowFacts {
  std::string programFolder;  // Ends with a separator; empty when the system cannot tell.
  std::string searchPath;     // PATH
};

class MainWindow {
 public:
  MainWindow(MainWindowView& view, MainWindowFacts facts,
             std::shared_ptr<platform::ProcessRunner> runner);
  // Threads still running report nowhere after this; the tool itself runs on.
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Starts flashloader.exe on the selected HEX file; the outcome is logged when it ends.
  void Burn();
  // Lets the user choose the HEX file to burn.
  void BrowseForHexFile();
  // Converts a Sonavia parameter text file into dst_q73_parameters.hex, and selects it.
  void ImportParameterText();
  // Whether the window may close now: when flashloader.exe still runs, the user is asked.
  bool MayClose();
  // Opens this computer's burn record with the system's program for CSV files.
  void OpenBurnRecord();

 private:
  class Mailbox;

  std::optional<std::string> ChooseFile(std::string_view proposedName, std::string_view filterLabel,
                                        std::string_view filterPattern);
  void SelectHexFile(const std::string& path);
  void FinishBurn(programming::RecordedBurn burn, std::optional<programming::DayCounts> today);
  void Watch(std::unique_ptr<platform::RunningProcess> tool);

  MainWindowView& view_;
  const MainWindowFacts facts_;
  std::shared_ptr<platform::ProcessRunner> runner_;
  std::shared_ptr<Mailbox> mailbox_;
  std::string selectedHexPath_;
  // The last import of this run: its output and the parameter file it came from, for the
  // burn record.
  std::string importedHexPath_;
  std::string importedFrom_;
  bool burning_ = false;
  bool watchingTool_ = false;  // A tool that outlived the wait still runs.
};

}  // namespace q73::app
