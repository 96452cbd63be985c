// The main window's logic: the selected HEX file, and the commands Burn, Browse and
// import. It runs the same in the Windows program and in the tests, over a MainWindowView.
#pragma once

#include <optional>
#include <string>

#include "app/main_window_view.h"
#include "platform/process_runner.h"

namespace q73::app {

struct MainWindowFacts {
  std::string programFolder;  // Ends with a separator; empty when the system cannot tell.
  std::string searchPath;     // PATH
};

class MainWindow {
 public:
  MainWindow(MainWindowView& view, MainWindowFacts facts, platform::ProcessRunner& runner)
      : view_(view), facts_(std::move(facts)), runner_(runner) {}

  // Runs flashloader.exe on the selected HEX file and logs the outcome.
  void Burn();
  // Lets the user choose the HEX file to burn.
  void BrowseForHexFile();
  // Converts a Sonavia parameter text file into dst_q73_parameters.hex beside the program,
  // and selects that file.
  void ImportParameterText();

 private:
  std::optional<std::string> ChooseFile(std::string_view proposedName, std::string_view filterLabel,
                                        std::string_view filterPattern);
  void SelectHexFile(const std::string& path);

  MainWindowView& view_;
  const MainWindowFacts facts_;
  platform::ProcessRunner& runner_;
  std::string selectedHexPath_;
};

}  // namespace q73::app
