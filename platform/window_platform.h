// What the main window's logic needs of the platform: its window's controls and menus,
// modal boxes and dialogs, and a few facts about the process. Win32 implements it over a
// real dialog; the tests implement it with a script.
#pragma once

#include <optional>
#include <string>

#include "platform/process_runner.h"

namespace q73::platform {

enum class MessageIcon { kNone, kWarning, kError };

struct OpenFileRequest {
  std::string initialFolder;
  std::string proposedName;   // Filled in as the file name.
  std::string filterLabel;    // "文件 (*.hex)"
  std::string filterPattern;  // "*.hex"
};

struct ClientSize {
  int width = 0;
  int height = 0;
};

using IconHandle = void*;

class WindowPlatform {
 public:
  virtual ~WindowPlatform() = default;

  // Controls of the window, by id.
  virtual void AddListLine(int id, const std::string& line) = 0;
  virtual int CountListLines(int id) = 0;
  virtual void ClearList(int id) = 0;
  virtual void SetControlText(int id, const std::string& text) = 0;
  virtual std::string GetControlText(int id) = 0;

  // The system menu; false when the window has none.
  virtual bool AppendSystemMenuSeparator() = 0;
  virtual bool AppendSystemMenuItem(unsigned command, const std::string& text) = 0;
  virtual std::string LoadResourceString(unsigned id) = 0;

  virtual IconHandle LoadApplicationIcon() = 0;
  virtual void SetWindowIcons(IconHandle icon) = 0;
  virtual bool IsMinimised() = 0;
  virtual ClientSize GetClientSize() = 0;
  virtual ClientSize GetIconSize() = 0;
  // Erases the minimised window's background and draws icon with its corner at x, y.
  virtual void PaintMinimisedIcon(IconHandle icon, int x, int y) = 0;
  // The message being handled goes on to the platform's own handling.
  virtual void UseDefaultHandling() = 0;

  // A modal box owned by the window; an empty caption means the application name.
  virtual void ShowMessageBox(const std::string& text, const std::string& caption,
                              MessageIcon icon) = 0;
  // The full path of the chosen file, or nothing when the dialog was cancelled or failed.
  virtual std::optional<std::string> ChooseFileToOpen(const OpenFileRequest& request) = 0;
  // Runs a dialog template modally, owned by the window; its result.
  virtual int RunModalDialog(int templateId) = 0;
  virtual void EndDialog(int result) = 0;

  virtual std::string ExecutablePath() = 0;
  virtual std::optional<std::string> CurrentDirectory() = 0;
  virtual std::string ProgramSearchPath() = 0;  // PATH
  virtual ProcessRunner& Runner() = 0;
};

}  // namespace q73::platform
