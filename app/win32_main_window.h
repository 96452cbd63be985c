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
  // The height in pixels of the outcome's large type now, for a test in this process.
  int OutcomeTypeHeight() const;

  void AddLogLine(const std::string& line) override;
  int LogLineCount() override;
  void ClearLog() override;
  void ShowHexPath(const std::string& path) override;
  void ShowSerialRow(bool shown) override;
  std::string SerialText() override;
  void SetSerialText(const std::string& text) override;
  void FocusSerial() override;
  void ShowSerialParts(const std::string& text, bool isError) override;
  void ShowNextDevice(const std::string& text, bool isError) override;
  void ShowWorking(bool working) override;
  void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) override;
  void ShowQuestion(const std::string& text) override;
  void HideQuestion() override;
  std::optional<std::string> ChooseFileToOpen(const OpenFileRequest& request) override;
  void ShowBurnStarted(const std::string& fileName, const std::string& serial,
                       long long secondsAgo) override;
  void ShowBurnStillRunning(const std::string& text) override;
  void ShowBurnEnded(const BurnOutcomeShown& outcome) override;
  void ShowNotice(NoticeKind kind, const std::string& headline, const std::string& detail) override;
  void PlayTone(Sound sound) override;
  void ShowReview(const ParameterReview& review) override;
  std::optional<ReportRequest> AskForReport(const ReportRequest& initial) override;
  void ShowBurnNotStarted() override;
  bool OpenWithSystem(const std::string& path) override;
  void HideBurnOutcome() override;
  void Post(std::function<void()> task) override;

 private:
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // Sees each message the window's thread takes from its queue, before the dialog or a box
  // does: characters for the serial-number field, the start key, a question's keys.
  static LRESULT CALLBACK KeyHook(int code, WPARAM removed, LPARAM message);
  // Sees what a menu's own loop takes: a scan's character closes the menu and goes to the field.
  static LRESULT CALLBACK MenuHook(int code, WPARAM unused, LPARAM message);
  static LRESULT CALLBACK SerialFieldProc(HWND field, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  // Whether the focus went where the logic put it (the serial-number field).
  bool Initialise(HWND window);
  // A message of the window's thread for the keyboard: whether it was taken here.
  bool TakeKey(const MSG& message);
  // A typed UTF-16 unit as the field's text has it (GS as ␝); empty while a surrogate pair is
  // half-way.
  std::string CharacterText(wchar_t unit);
  // The progress area's band (under the hint) and the log below it fill the window, however
  // large it is made; the band's large type grows with it.
  void Layout();
  void CreateProgressArea();
  void SetFonts(double scale);
  void ShowOutcomeText(const std::string& big, HFONT font, const std::string& below);
  void OnCommand(int id, int code);
  void Close();
  bool PaintMinimised();
  void SetBusy(bool busy);
  // The commands on or off, without the cursor of work going on (a question waits).
  void EnableCommands(bool enabled);
  void ShowElapsed();
  INT_PTR ColourOutcome(HDC dc, HWND control);

  HINSTANCE instance_;
  HWND window_ = nullptr;
  HICON icon_;
  std::string applicationName_;
  // The progress area, in the band between the hint and the log; hidden when idle.
  HWND progressBar_ = nullptr;
  HWND elapsed_ = nullptr;
  HWND outcome_ = nullptr;  // The large line: the outcome and the device.
  HWND counts_ = nullptr;
  HWND source_ = nullptr;  // Below it in normal type: file, parameter file, device, advice.
  HWND question_ = nullptr;
  HWND answerBurn_ = nullptr;
  HWND answerDoNotBurn_ = nullptr;
  // The serial-number row, under the path row when Q73_Fit.ini does not turn it off; what
  // lies below moves down by its height.
  HWND serialLabel_ = nullptr;
  HWND serialEdit_ = nullptr;
  HWND serialParts_ = nullptr;
  HWND nextDevice_ = nullptr;
  bool serialPartsError_ = false;
  bool nextDeviceError_ = false;
  HHOOK keyHook_ = nullptr;
  HHOOK menuHook_ = nullptr;
  bool boxShown_ = false;         // A message box of ours: characters typed into it are lost.
  bool focusOnceActive_ = false;  // The field takes the focus at the first activation.
  wchar_t highSurrogate_ = 0;
  SIZE smallest_{};       // The window's size after its rows were made: it may not be made smaller.
  SIZE defaultClient_{};  // The client area's size at that time: the band's scale is 1 there.
  RECT logTemplate_{};    // The log's place in the template.
  LONG logBottomMargin_ = 0;
  int logExtent_ = 0;   // The widest log line, for the horizontal scroll bar.
  LONG rowOffset_ = 0;  // Dialog units.
  double fontScale_ = 0;
  HFONT outcomeFont_ = nullptr;
  HFONT noticeFont_ = nullptr;
  HFONT questionFont_ = nullptr;
  bool busy_ = false;
  HWND focusBeforeBurn_ = nullptr;
  enum class Shown { kSucceeded, kFailed, kStillRunning, kBurning };
  Shown shown_ = Shown::kFailed;
  ULONGLONG burnStart_ = 0;
  ITaskbarList3* taskbar_ = nullptr;
  MainWindow logic_;
};

}  // namespace q73::app
