// The main window on the screen: dialog 102 with real controls, implementing the view that
// MainWindow works through. One dialog procedure; `this` lives in DWLP_USER.
#pragma once

#include <windows.h>

#include <shobjidl.h>

#include <memory>

#include "app/main_window.h"
#include "platform/process_runner.h"

namespace q73::app {

class Win32MainWindow final : public MainWindowView {
 public:
  explicit Win32MainWindow(HINSTANCE instance);
  ~Win32MainWindow() override;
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
  void ShowSerialRow(bool shown) override;
  std::string SerialText() override;
  void SetSerialText(const std::string& text) override;
  void FocusSerial() override;
  void ShowSerialParts(const std::string& text, bool isError) override;
  void ShowWorking(bool working) override;
  void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) override;
  bool Confirm(const std::string& text) override;
  std::optional<std::string> ChooseFileToOpen(const OpenFileRequest& request) override;
  void ShowBurnStarted(const std::string& fileName) override;
  void ShowBurnStillRunning(const std::string& text) override;
  void ShowBurnEnded(bool succeeded, bool fullyRecorded, const std::string& fileName,
                     const std::string& parameterFileName, const std::string& recordNote,
                     const std::string& todayCounts, const std::string& device) override;
  void ShowSettingsWarning(const std::string& headline, const std::string& detail) override;
  void ShowReview(const ParameterReview& review) override;
  std::optional<ReportRequest> AskForReport(const ReportRequest& initial) override;
  void ShowBurnNotStarted() override;
  bool OpenWithSystem(const std::string& path) override;
  void HideBurnOutcome() override;
  void Post(std::function<void()> task) override;

 private:
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // Sees each character the window's thread takes from its queue, before the dialog does.
  static LRESULT CALLBACK CharacterHook(int code, WPARAM removed, LPARAM message);
  static LRESULT CALLBACK SerialFieldProc(HWND field, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  // Whether the focus went where the logic put it (the serial-number field).
  bool Initialise(HWND window);
  // A character typed on a control of the window other than the serial-number field: taken
  // for the field when the row shows.
  bool TakeCharacter(const MSG& message);
  // A typed UTF-16 unit as the field's text has it (GS as ␝); empty while a surrogate pair is
  // half-way.
  std::string CharacterText(wchar_t unit);
  // The log fills the window below its place, however large the window is made.
  void FitLog();
  void CreateProgressArea();
  void OnCommand(int id, int code);
  void Close();
  bool PaintMinimised();
  void SetBusy(bool busy);
  // A control at a place of the template's layout, below the serial-number row when it shows.
  void Place(HWND control, RECT units);
  void ShowElapsed();
  INT_PTR ColourOutcome(HDC dc, HWND control);

  HINSTANCE instance_;
  HWND window_ = nullptr;
  HICON icon_;
  std::string applicationName_;
  // The progress area, in the band between the hint and the log; hidden when idle.
  HWND progressBar_ = nullptr;
  HWND elapsed_ = nullptr;
  HWND outcome_ = nullptr;
  HWND counts_ = nullptr;
  HWND source_ = nullptr;  // The parameter file of the outcome's file.
  // The serial-number row, under the path row when Q73_Fit.ini does not turn it off; what
  // lies below moves down by its height.
  HWND serialLabel_ = nullptr;
  HWND serialEdit_ = nullptr;
  HWND serialParts_ = nullptr;
  bool serialPartsError_ = false;
  HHOOK characterHook_ = nullptr;
  bool focusOnceActive_ = false;  // The field takes the focus at the first activation.
  wchar_t highSurrogate_ = 0;
  SIZE smallest_{};     // The window's size after its rows were made: it may not be made smaller.
  int logExtent_ = 0;   // The widest log line, for the horizontal scroll bar.
  LONG rowOffset_ = 0;  // Dialog units.
  HFONT outcomeFont_ = nullptr;
  HFONT stillRunningFont_ = nullptr;
  bool busy_ = false;
  HWND focusBeforeBurn_ = nullptr;
  enum class Shown { kSucceeded, kFailed, kStillRunning };
  Shown shown_ = Shown::kFailed;
  std::string burningFile_;
  ULONGLONG burnStart_ = 0;
  ITaskbarList3* taskbar_ = nullptr;
  MainWindow logic_;
};

}  // namespace q73::app
