// WindowPlatform over a real Win32 dialog.
#pragma once

#include <windows.h>

#include "platform/window_platform.h"

namespace q73::platform {

class Win32WindowPlatform final : public WindowPlatform {
 public:
  explicit Win32WindowPlatform(HINSTANCE instance) : instance_(instance) {}

  // Binds the dialog window once it exists.
  void Attach(HWND window) { window_ = window; }
  HWND window() const { return window_; }
  // Whether the last handler asked for the platform's own handling; clears the request.
  bool TakeDefaultHandling();

  void AddListLine(int id, const std::string& line) override;
  int CountListLines(int id) override;
  void ClearList(int id) override;
  void SetControlText(int id, const std::string& text) override;
  std::string GetControlText(int id) override;

  bool AppendSystemMenuSeparator() override;
  bool AppendSystemMenuItem(unsigned command, const std::string& text) override;
  std::string LoadResourceString(unsigned id) override;

  IconHandle LoadApplicationIcon() override;
  void SetWindowIcons(IconHandle icon) override;
  bool IsMinimised() override;
  ClientSize GetClientSize() override;
  ClientSize GetIconSize() override;
  void PaintMinimisedIcon(IconHandle icon, int x, int y) override;
  void UseDefaultHandling() override { useDefault_ = true; }

  void ShowMessageBox(const std::string& text, const std::string& caption,
                      MessageIcon icon) override;
  std::optional<std::string> ChooseFileToOpen(const OpenFileRequest& request) override;
  int RunModalDialog(int templateId) override;
  void EndDialog(int result) override;

  std::string ExecutablePath() override;
  std::optional<std::string> CurrentDirectory() override;
  std::string ProgramSearchPath() override;
  ProcessRunner& Runner() override { return runner_; }

 private:
  HINSTANCE instance_;
  HWND window_ = nullptr;
  bool useDefault_ = false;
  SystemProcessRunner runner_;
};

// Places a window centred over its owner, or over the work area when it has none.
void CentreWindow(HWND window, HWND owner);

}  // namespace q73::platform
