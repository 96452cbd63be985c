// What the main window's logic needs of the window on the screen: the log, the path field,
// message boxes and the open dialog. The Windows program implements it with real controls;
// the tests with a fake.
#pragma once

#include <optional>
#include <string>

namespace q73::app {

enum class MessageIcon { kNone, kWarning, kError };

struct OpenFileRequest {
  std::string initialFolder;
  std::string proposedName;   // Filled in as the file name.
  std::string filterLabel;    // "文件 (*.hex)"
  std::string filterPattern;  // "*.hex"
};

class MainWindowView {
 public:
  virtual ~MainWindowView() = default;

  virtual void AddLogLine(const std::string& line) = 0;
  virtual int LogLineCount() = 0;
  virtual void ClearLog() = 0;
  virtual void ShowHexPath(const std::string& path) = 0;

  // A modal box owned by the window; an empty caption means the application name.
  virtual void ShowMessage(const std::string& text, const std::string& caption,
                           MessageIcon icon) = 0;
  // The full path of the chosen file, or nothing when the dialog was cancelled or failed.
  virtual std::optional<std::string> ChooseFileToOpen(const OpenFileRequest& request) = 0;
};

}  // namespace q73::app
