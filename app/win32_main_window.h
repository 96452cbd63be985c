// The main window on the screen: dialog 102 with real controls, implementing the view that
// MainWindow works through. One dialog procedure; `this` lives in DWLP_USER.
#pragma once

#include <windows.h>

#include "app/main_window.h"
#include "platform/process_runner.h"

namespace q73::app {

class Win32MainWindow final : public MainWindowView {
 public:
  explicit Win32MainWindow(HINSTANCE instance);
  Win32MainWindow(const Win32MainWindow&) = delete;
  Win32MainWindow& operator=(const Win32MainWindow&) = delete;

  // Shows the window and returns when it has ended.
  void Run();
  // Makes the window without running it, for a test in this process.
  HWND CreateForTest();

  void AddLogLine(const std::string& line) override;
  int LogLineCount() override;
  void ClearLog() override;
  void ShowHexPath(const std::string& path) override;
  void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) override;
  std::optional<std::string> ChooseFileToOpen(const OpenFileRequest& request) override;

 private:
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void Initialise(HWND window);
  void OnCommand(int id, int code);
  bool PaintMinimised();

  HINSTANCE instance_;
  HWND window_ = nullptr;
  HICON icon_;
  std::string applicationName_;
  platform::SystemProcessRunner runner_;
  MainWindow logic_;
};

}  // namespace q73::app
