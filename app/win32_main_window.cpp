#include "app/win32_main_window.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <vector>

#include "app/about_box.h"
#include "app/centred_icon.h"
#include "app/report_dialog.h"
#include "app/resource.h"
#include "app/review_dialog.h"
#include "app/single_instance.h"
#include "app/texts.h"
#include "app/window_placement.h"
#include "platform/paths.h"
#include "platform/utf16_win32.h"

namespace q73::app {

namespace {

// Messages and timers of our own.
constexpr UINT kRunPostedTask = WM_APP + 1;  // lParam: a std::function<void()>* to run.
constexpr UINT_PTR kElapsedTimer = 1;

// The progress area's controls, in dialog units, in the empty band between the hint text
// (which ends at 40) and the log (which starts at 69).
constexpr RECT kProgressBarUnits{64, 46, 64 + 150, 46 + 10};
constexpr RECT kElapsedUnits{220, 47, 220 + 90, 47 + 8};
constexpr RECT kOutcomeUnits{17, 43, 17 + 228, 43 + 20};
// With the parameter file named below it, the outcome moves up a little.
constexpr RECT kOutcomeAboveSourceUnits{17, 41, 17 + 228, 41 + 17};
constexpr RECT kSourceUnits{17, 58, 17 + 228, 58 + 9};
constexpr RECT kCountsUnits{250, 44, 250 + 63, 44 + 18};
// While the tool runs on after the wait, the seconds go where the counts will be.
constexpr RECT kElapsedBesideOutcomeUnits{250, 49, 250 + 63, 49 + 8};

// The serial-number row, under the path row; what lies below it moves down by its height.
constexpr LONG kSerialRowHeight = 34;
constexpr LONG kTemplateRowBottom = 30;  // The path row ends here; the hint starts at 32.
constexpr RECT kSerialLabelUnits{17, 35, 17 + 45, 35 + 8};
constexpr RECT kSerialEditUnits{64, 33, 64 + 131, 33 + 14};
// Four lines beside the field: a device's parts, or the longest reason, wrapped whole.
constexpr RECT kSerialPartsUnits{199, 33, 199 + 114, 33 + 32};
// The log's margin to the window's right and bottom edges, as the template has it.
constexpr RECT kLogMarginUnits{0, 0, 7, 7};
// A scanner's group separator (GS, Ctrl+]) as the field shows and keeps it.
constexpr wchar_t kGroupSeparator = 0x1D;
constexpr wchar_t kShownGroupSeparator = 0x241D;  // ␝
// Marks the main window, so that the character hook finds its view from any window's root.
constexpr wchar_t kViewProperty[] = L"Q73_Fit.view";

constexpr COLORREF kGreen = RGB(0, 128, 0);
constexpr COLORREF kRed = RGB(200, 0, 0);
constexpr COLORREF kAmber = RGB(200, 110, 0);

// What the serial-number field takes from the keyboard as text: printable characters and a
// scanner's GS; not Enter, Tab, Backspace, Escape or other control keys.
bool IsSerialCharacter(WPARAM unit) {
  return unit == kGroupSeparator || (unit >= 0x20 && unit != 0x7F);
}

MainWindowFacts FactsOfThisProcess() {
  return {platform::ProgramFolder().value_or(""),
          platform::EnvironmentVariable("PATH").value_or("")};
}

}  // namespace

Win32MainWindow::Win32MainWindow(HINSTANCE instance)
    : instance_(instance),
      icon_(static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON,
                                          GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON),
                                          LR_SHARED))),
      applicationName_(platform::FileStem(platform::ExecutablePath().value_or("Q73_Fit"))),
      logic_(*this, FactsOfThisProcess(), std::make_shared<platform::SystemProcessRunner>()) {
  // The taskbar button shows a burn going on, where the system offers that.
  if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                              reinterpret_cast<void**>(&taskbar_)))) {
    taskbar_ = nullptr;
  }
}

Win32MainWindow::~Win32MainWindow() {
  if (taskbar_ != nullptr) {
    taskbar_->Release();
  }
  for (HFONT font : {outcomeFont_, stillRunningFont_}) {
    if (font != nullptr) {
      DeleteObject(font);
    }
  }
}

void Win32MainWindow::Run() {
  DialogBoxParamW(instance_, MAKEINTRESOURCEW(IDD_Q73_FIT_DIALOG), nullptr, DialogProc,
                  reinterpret_cast<LPARAM>(this));
}

HWND Win32MainWindow::CreateForTest() {
  return CreateDialogParamW(instance_, MAKEINTRESOURCEW(IDD_Q73_FIT_DIALOG), nullptr, DialogProc,
                            reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK Win32MainWindow::DialogProc(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(window, DWLP_USER, lParam);
    // Without the serial-number row the focus goes to the first tab stop, 烧录; with it, it is
    // in the field already.
    return reinterpret_cast<Win32MainWindow*>(lParam)->Initialise(window) ? FALSE : TRUE;
  }
  auto* self = reinterpret_cast<Win32MainWindow*>(GetWindowLongPtrW(window, DWLP_USER));
  return self != nullptr ? self->HandleMessage(message, wParam, lParam) : FALSE;
}

bool Win32MainWindow::Initialise(HWND window) {
  window_ = window;
  SetPropW(window, kViewProperty, reinterpret_cast<HANDLE>(this));
  wchar_t* about = nullptr;
  // With a length of 0, LoadStringW hands back a pointer to the resource itself.
  const int aboutLength = LoadStringW(instance_, IDS_ABOUTBOX, reinterpret_cast<LPWSTR>(&about), 0);
  HMENU systemMenu = GetSystemMenu(window, FALSE);
  if (systemMenu != nullptr && aboutLength > 0) {
    AppendMenuW(systemMenu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(systemMenu, MF_STRING, IDM_ABOUTBOX,
                std::wstring(about, static_cast<size_t>(aboutLength)).c_str());
  }
  SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
  SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
  CreateProgressArea();
  MarkAsTheWindow(window);
  logic_.Start();
  // Centred as it is now, the serial-number row included; never made smaller than that.
  CentreWindow(window, nullptr);
  RECT frame{};
  GetWindowRect(window, &frame);
  smallest_ = {frame.right - frame.left, frame.bottom - frame.top};
  return serialEdit_ != nullptr;
}

LRESULT CALLBACK Win32MainWindow::CharacterHook(int code, WPARAM removed, LPARAM message) {
  auto* msg = reinterpret_cast<MSG*>(message);
  if (code == HC_ACTION && removed == PM_REMOVE && msg->hwnd != nullptr &&
      (msg->message == WM_CHAR || msg->message == WM_SYSCHAR)) {
    HWND root = GetAncestor(msg->hwnd, GA_ROOT);
    auto* self =
        root != nullptr ? static_cast<Win32MainWindow*>(GetPropW(root, kViewProperty)) : nullptr;
    if (self != nullptr && self->TakeCharacter(*msg)) {
      msg->message = WM_NULL;  // Taken: neither the control nor the dialog sees it.
    }
  }
  return CallNextHookEx(nullptr, code, removed, message);
}

bool Win32MainWindow::TakeCharacter(const MSG& message) {
  // The field takes its own; a character with Alt held is a menu's.
  if (serialEdit_ == nullptr || message.hwnd == serialEdit_ || !IsSerialCharacter(message.wParam) ||
      (message.message == WM_SYSCHAR && (message.lParam & (1 << 29)) != 0)) {
    return false;
  }
  const std::string text = CharacterText(static_cast<wchar_t>(message.wParam));
  if (!text.empty()) {
    logic_.SerialCharacter(text, false);
  }
  return true;
}

std::string Win32MainWindow::CharacterText(wchar_t unit) {
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    highSurrogate_ = unit;
    return {};
  }
  std::wstring text;
  if (unit >= 0xDC00 && unit <= 0xDFFF && highSurrogate_ != 0) {
    text.push_back(highSurrogate_);
  }
  highSurrogate_ = 0;
  text.push_back(unit == kGroupSeparator ? kShownGroupSeparator : unit);
  return platform::Narrow(text);
}

// The serial-number field keeps what a barcode scanner types, the group separator between
// the fields of a UDI included, which an edit control drops: it is shown as ␝. Each character
// is told to the logic first, which empties the field when it starts a new text.
LRESULT CALLBACK Win32MainWindow::SerialFieldProc(HWND field, UINT message, WPARAM wParam,
                                                  LPARAM lParam) {
  const auto original = reinterpret_cast<WNDPROC>(GetPropW(field, L"Q73_Fit.field"));
  auto* self = static_cast<Win32MainWindow*>(GetPropW(GetParent(field), kViewProperty));
  if (message == WM_CHAR && self != nullptr && IsSerialCharacter(wParam)) {
    const std::string text = self->CharacterText(static_cast<wchar_t>(wParam));
    if (!text.empty()) {
      self->logic_.SerialCharacter(text, true);
    }
    if (wParam == kGroupSeparator) {
      const wchar_t shown[] = {kShownGroupSeparator, L'\0'};
      SendMessageW(field, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(shown));
      return 0;
    }
  }
  return CallWindowProcW(original, field, message, wParam, lParam);
}

void Win32MainWindow::FitLog() {
  HWND log = GetDlgItem(window_, IDC_MESSAGE_LOG);
  RECT client{};
  GetClientRect(window_, &client);
  RECT margin = kLogMarginUnits;
  MapDialogRect(window_, &margin);
  RECT place{};
  GetWindowRect(log, &place);
  MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&place), 2);
  const LONG width = client.right - margin.right - place.left;
  const LONG height = client.bottom - margin.bottom - place.top;
  if (width > 0 && height > 0) {
    SetWindowPos(log, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void Win32MainWindow::CreateProgressArea() {
  auto create = [&](const wchar_t* className, DWORD style, RECT units) {
    MapDialogRect(window_, &units);
    HWND control = CreateWindowExW(0, className, L"", WS_CHILD | style, units.left, units.top,
                                   units.right - units.left, units.bottom - units.top, window_,
                                   nullptr, instance_, nullptr);
    SendMessageW(control, WM_SETFONT, SendMessageW(window_, WM_GETFONT, 0, 0), FALSE);
    return control;
  };
  progressBar_ = create(PROGRESS_CLASSW, PBS_MARQUEE, kProgressBarUnits);
  elapsed_ = create(L"Static", SS_LEFT | SS_NOPREFIX, kElapsedUnits);
  outcome_ =
      create(L"Static", SS_LEFT | SS_CENTERIMAGE | SS_NOPREFIX | SS_ENDELLIPSIS, kOutcomeUnits);
  counts_ = create(L"Static", SS_LEFT | SS_NOPREFIX, kCountsUnits);
  source_ = create(L"Static", SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS, kSourceUnits);
  // The outcome in large bold type: the dialog's font, twice as high; the longer text of a
  // tool still running after the wait a little less large.
  LOGFONTW font{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(window_, WM_GETFONT, 0, 0)), sizeof(font), &font);
  font.lfWeight = FW_BOLD;
  const LONG height = font.lfHeight;
  font.lfHeight = height * 5 / 4;
  stillRunningFont_ = CreateFontIndirectW(&font);
  font.lfHeight = height * 2;
  outcomeFont_ = CreateFontIndirectW(&font);
  SendMessageW(outcome_, WM_SETFONT, reinterpret_cast<WPARAM>(outcomeFont_), FALSE);
}

INT_PTR Win32MainWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      OnCommand(LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_CLOSE:  // The close box, Alt+F4 and Close in the system menu.
      Close();
      return TRUE;
    case WM_QUERYENDSESSION:
      // A log-off or shut-down waits while the tool writes the device.
      SetWindowLongPtrW(window_, DWLP_MSGRESULT, logic_.burning() ? FALSE : TRUE);
      return TRUE;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == IDM_ABOUTBOX) {
        ShowAboutBox(instance_, window_);
        return TRUE;
      }
      return FALSE;  // Moving, sizing, closing: the system's own handling.
    case WM_PAINT:
      return PaintMinimised();
    case WM_QUERYDRAGICON:
      return reinterpret_cast<INT_PTR>(icon_);
    case WM_SETCURSOR:
      if (busy_ && LOWORD(lParam) == HTCLIENT) {
        SetCursor(LoadCursorW(nullptr, IDC_APPSTARTING));  // Work going on in the background.
        SetWindowLongPtrW(window_, DWLP_MSGRESULT, TRUE);
        return TRUE;
      }
      return FALSE;
    case WM_TIMER:
      if (wParam == kElapsedTimer) {
        ShowElapsed();
      }
      return TRUE;
    case WM_CTLCOLORSTATIC:
      return ColourOutcome(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_SIZE:
      if (wParam != SIZE_MINIMIZED) {
        FitLog();
      }
      return FALSE;
    case WM_ACTIVATE:
      // The first activation: the dialog puts the focus on its first tab stop, 烧录, and the
      // focus the logic asked for at start-up (the serial-number field) follows after it.
      if (LOWORD(wParam) != WA_INACTIVE && focusOnceActive_) {
        focusOnceActive_ = false;
        Post([this] { FocusSerial(); });
      }
      return FALSE;
    case WM_GETMINMAXINFO:
      if (smallest_.cx > 0) {
        auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
        limits->ptMinTrackSize = {smallest_.cx, smallest_.cy};
      }
      return FALSE;
    case WM_DESTROY:
      if (characterHook_ != nullptr) {
        UnhookWindowsHookEx(characterHook_);
        characterHook_ = nullptr;
      }
      RemovePropW(window_, kViewProperty);
      return FALSE;
    case kRunPostedTask: {
      const std::unique_ptr<std::function<void()>> task(
          reinterpret_cast<std::function<void()>*>(lParam));
      (*task)();
      return TRUE;
    }
    default:
      return FALSE;
  }
}

void Win32MainWindow::OnCommand(int id, int code) {
  switch (id) {
    case IDC_BURN:
      if (code == BN_CLICKED) {
        logic_.Burn();
      }
      break;
    case IDOK:
      // Enter in the serial-number field reads it, or burns what it read; elsewhere Enter ends
      // nothing.
      if (serialEdit_ != nullptr && GetFocus() == serialEdit_) {
        logic_.SerialEnter();
      }
      break;
    case IDC_BROWSE:
      if (code == BN_CLICKED) {
        logic_.BrowseForHexFile();
      }
      break;
    case ID_IMPORT_PARAMETER_TEXT:
      logic_.ImportParameterText();
      break;
    case ID_OPEN_BURN_RECORD:
      logic_.OpenBurnRecord();
      break;
    case ID_REVIEW_PARAMETERS:
      logic_.ReviewParameters();
      break;
    case ID_PRODUCTION_REPORT:
      logic_.MakeProductionReport();
      break;
    case ID_APP_EXIT:
      Close();
      break;
    default:
      // IDCANCEL (Escape) ends nothing: the log would be lost by accident.
      break;
  }
}

void Win32MainWindow::Close() {
  if (logic_.MayClose()) {
    EndDialog(window_, IDCANCEL);
  }
}

// The minimised window shows the application icon, centred.
bool Win32MainWindow::PaintMinimised() {
  if (!IsIconic(window_)) {
    return false;
  }
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(window_, &paint);
  SendMessageW(window_, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  RECT client{};
  GetClientRect(window_, &client);
  DrawIcon(dc, CentredIconOffset(client.right - client.left, GetSystemMetrics(SM_CXICON)),
           CentredIconOffset(client.bottom - client.top, GetSystemMetrics(SM_CYICON)), icon_);
  EndPaint(window_, &paint);
  return true;
}

void Win32MainWindow::AddLogLine(const std::string& line) {
  const std::wstring text = platform::Widen(line);
  HWND log = GetDlgItem(window_, IDC_MESSAGE_LOG);
  // A line wider than the log can be scrolled to: the scroll bar reaches the widest one.
  HDC dc = GetDC(log);
  const HGDIOBJ font =
      SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(log, WM_GETFONT, 0, 0)));
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, font);
  ReleaseDC(log, dc);
  const int extent = size.cx + GetSystemMetrics(SM_CXEDGE) * 4;
  if (extent > logExtent_) {
    logExtent_ = extent;
    SendMessageW(log, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(extent), 0);
  }
  const LRESULT added = SendMessageW(log, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  // The newest line stays in sight: the list box scrolls as far as it can towards it.
  if (added >= 0) {
    SendDlgItemMessageW(window_, IDC_MESSAGE_LOG, LB_SETTOPINDEX, static_cast<WPARAM>(added), 0);
  }
}

int Win32MainWindow::LogLineCount() {
  return static_cast<int>(SendDlgItemMessageW(window_, IDC_MESSAGE_LOG, LB_GETCOUNT, 0, 0));
}

void Win32MainWindow::ClearLog() {
  SendDlgItemMessageW(window_, IDC_MESSAGE_LOG, LB_RESETCONTENT, 0, 0);
  logExtent_ = 0;
  SendDlgItemMessageW(window_, IDC_MESSAGE_LOG, LB_SETHORIZONTALEXTENT, 0, 0);
}

void Win32MainWindow::ShowHexPath(const std::string& path) {
  const std::wstring text = platform::Widen(path);
  SetDlgItemTextW(window_, IDC_HEX_PATH, text.c_str());
  // A path too long for the field shows its end, the file's name, rather than its start.
  const auto end = static_cast<WPARAM>(text.size());
  SendDlgItemMessageW(window_, IDC_HEX_PATH, EM_SETSEL, end, static_cast<LPARAM>(end));
  SendDlgItemMessageW(window_, IDC_HEX_PATH, EM_SCROLLCARET, 0, 0);
}

void Win32MainWindow::ShowSerialRow(bool shown) {
  if (!shown || serialEdit_ != nullptr) {
    return;  // The window as its template has it.
  }
  // Everything below the path row moves down by the row, and the window grows by as much.
  RECT row{0, 0, 0, kSerialRowHeight};
  MapDialogRect(window_, &row);
  RECT below{0, kTemplateRowBottom, 0, 0};
  MapDialogRect(window_, &below);
  for (HWND child = GetWindow(window_, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    RECT at{};
    GetWindowRect(child, &at);
    MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&at), 2);
    if (at.top >= below.top) {
      SetWindowPos(child, nullptr, at.left, at.top + row.bottom, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  rowOffset_ = kSerialRowHeight;
  RECT frame{};
  GetWindowRect(window_, &frame);
  SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left,
               frame.bottom - frame.top + row.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

  auto create = [&](const wchar_t* className, DWORD style, DWORD exStyle, RECT units) {
    // Position and size mapped apart, as the dialog manager maps the template's controls: the
    // field is as high as the path field above it.
    RECT place{units.left, units.top, units.right - units.left, units.bottom - units.top};
    MapDialogRect(window_, &place);
    HWND control =
        CreateWindowExW(exStyle, className, L"", WS_CHILD | WS_VISIBLE | style, place.left,
                        place.top, place.right, place.bottom, window_, nullptr, instance_, nullptr);
    SendMessageW(control, WM_SETFONT, SendMessageW(window_, WM_GETFONT, 0, 0), FALSE);
    return control;
  };
  serialLabel_ = create(L"Static", SS_LEFT | SS_NOPREFIX, 0, kSerialLabelUnits);
  SetWindowTextW(serialLabel_, platform::Widen(kSerialLabel).c_str());
  serialEdit_ =
      create(L"Edit", ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, kSerialEditUnits);
  SetWindowLongPtrW(serialEdit_, GWLP_ID, IDC_SERIAL);
  // Wrapped, not cut with an ellipsis: that would make it one line.
  serialParts_ = create(L"Static", SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL, 0, kSerialPartsUnits);
  // In the tab order after 浏览..., where the eye goes next.
  SetWindowPos(serialEdit_, GetDlgItem(window_, IDC_BROWSE), 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SetPropW(serialEdit_, L"Q73_Fit.field",
           reinterpret_cast<HANDLE>(SetWindowLongPtrW(
               serialEdit_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SerialFieldProc))));
  // A scanner's keys reach the field wherever the focus is in the window.
  characterHook_ = SetWindowsHookExW(WH_GETMESSAGE, CharacterHook, nullptr, GetCurrentThreadId());
}

std::string Win32MainWindow::SerialText() {
  if (serialEdit_ == nullptr) {
    return {};
  }
  const int length = GetWindowTextLengthW(serialEdit_);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  GetWindowTextW(serialEdit_, text.data(), length + 1);
  text.resize(static_cast<size_t>(length));
  return platform::Narrow(text);
}

void Win32MainWindow::ShowSerialParts(const std::string& text, bool isError) {
  if (serialParts_ == nullptr) {
    return;
  }
  serialPartsError_ = isError;
  SetWindowTextW(serialParts_, platform::Widen(text).c_str());
}

void Win32MainWindow::SetSerialText(const std::string& text) {
  if (serialEdit_ == nullptr) {
    return;
  }
  const std::wstring wide = platform::Widen(text);
  SetWindowTextW(serialEdit_, wide.c_str());
  if (GetFocus() != serialEdit_) {
    SendMessageW(window_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(serialEdit_), TRUE);
  }
  // The caret at the end, nothing selected: the next character follows.
  const auto end = static_cast<WPARAM>(wide.size());
  SendMessageW(serialEdit_, EM_SETSEL, end, static_cast<LPARAM>(end));
  SendMessageW(serialEdit_, EM_SCROLLCARET, 0, 0);
}

void Win32MainWindow::FocusSerial() {
  if (serialEdit_ == nullptr || !IsWindowEnabled(serialEdit_)) {
    return;
  }
  if (!IsWindowVisible(window_)) {
    // Being made: showing and activating the dialog puts the focus on its first tab stop.
    focusOnceActive_ = true;
    Post([this] { FocusSerial(); });
    return;
  }
  // As Tab would: the focus in the field, its text selected, so that a scan replaces it.
  SendMessageW(window_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(serialEdit_), TRUE);
  SendMessageW(serialEdit_, EM_SETSEL, 0, -1);
}

void Win32MainWindow::ShowWorking(bool working) {
  SetBusy(working);
}

void Win32MainWindow::ShowReview(const ParameterReview& review) {
  ShowParameterReview(instance_, window_, review);
}

std::optional<ReportRequest> Win32MainWindow::AskForReport(const ReportRequest& initial) {
  return AskForReportOnScreen(instance_, window_, initial);
}

void Win32MainWindow::ShowMessage(const std::string& text, const std::string& caption,
                                  MessageIcon icon) {
  UINT type = MB_OK;
  if (icon == MessageIcon::kWarning) {
    type |= MB_ICONEXCLAMATION;
  } else if (icon == MessageIcon::kError) {
    type |= MB_ICONERROR;
  }
  MessageBoxW(window_, platform::Widen(text).c_str(),
              platform::Widen(caption.empty() ? applicationName_ : caption).c_str(), type);
}

std::optional<std::string> Win32MainWindow::ChooseFileToOpen(const OpenFileRequest& request) {
  // "label\0pattern\0\0"
  std::wstring filter = platform::Widen(request.filterLabel);
  filter.push_back(L'\0');
  filter += platform::Widen(request.filterPattern);
  filter.push_back(L'\0');
  const std::wstring initialFolder = platform::Widen(request.initialFolder);
  std::vector<wchar_t> file(32768, L'\0');
  platform::Widen(request.proposedName).copy(file.data(), file.size() - 1);

  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = window_;
  dialog.lpstrFilter = filter.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  dialog.lpstrInitialDir = initialFolder.c_str();
  // The current directory stays where it was, whatever folder the user went to.
  dialog.Flags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR;
  if (!GetOpenFileNameW(&dialog)) {
    return std::nullopt;
  }
  return platform::Narrow(file.data());
}

bool Win32MainWindow::Confirm(const std::string& text) {
  return MessageBoxW(window_, platform::Widen(text).c_str(),
                     platform::Widen(applicationName_).c_str(),
                     MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
}

void Win32MainWindow::SetBusy(bool busy) {
  busy_ = busy;
  HWND burn = GetDlgItem(window_, IDC_BURN);
  if (busy) {
    focusBeforeBurn_ = GetFocus();
  }
  EnableWindow(burn, !busy);
  EnableWindow(GetDlgItem(window_, IDC_BROWSE), !busy);
  if (serialEdit_ != nullptr) {
    EnableWindow(serialEdit_, !busy);  // The burn's device is the one it was started for.
  }
  for (const UINT command :
       {ID_IMPORT_PARAMETER_TEXT, ID_REVIEW_PARAMETERS, ID_PRODUCTION_REPORT}) {
    EnableMenuItem(GetMenu(window_), command, MF_BYCOMMAND | (busy ? MF_GRAYED : MF_ENABLED));
  }
  if (!busy && (focusBeforeBurn_ == burn || GetFocus() == nullptr)) {
    // The focus was on 烧录 when it was disabled: it goes back there.
    SendMessageW(window_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(burn), TRUE);
  }
  if (taskbar_ != nullptr) {
    taskbar_->SetProgressState(window_, busy ? TBPF_INDETERMINATE : TBPF_NOPROGRESS);
  }
  // The cursor changes now, not at the next mouse move.
  POINT cursor{};
  GetCursorPos(&cursor);
  if (WindowFromPoint(cursor) == window_ || IsChild(window_, WindowFromPoint(cursor))) {
    SetCursor(LoadCursorW(nullptr, busy ? IDC_APPSTARTING : IDC_ARROW));
  }
}

void Win32MainWindow::Place(HWND control, RECT units) {
  units.top += rowOffset_;
  units.bottom += rowOffset_;
  MapDialogRect(window_, &units);
  SetWindowPos(control, nullptr, units.left, units.top, units.right - units.left,
               units.bottom - units.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32MainWindow::ShowBurnStarted(const std::string& fileName) {
  burningFile_ = fileName;
  burnStart_ = GetTickCount64();
  ShutdownBlockReasonCreate(window_, platform::Widen(kShutdownBlocked).c_str());
  Place(elapsed_, kElapsedUnits);
  ShowWindow(outcome_, SW_HIDE);
  ShowWindow(source_, SW_HIDE);
  ShowWindow(counts_, SW_HIDE);
  SendMessageW(progressBar_, PBM_SETMARQUEE, TRUE, 50);
  ShowWindow(progressBar_, SW_SHOW);
  ShowWindow(elapsed_, SW_SHOW);
  ShowElapsed();
  SetTimer(window_, kElapsedTimer, 1000, nullptr);
  SetBusy(true);
}

void Win32MainWindow::ShowElapsed() {
  const ULONGLONG seconds = (GetTickCount64() - burnStart_) / 1000;
  SetWindowTextW(elapsed_, platform::Widen(ElapsedText(static_cast<long long>(seconds))).c_str());
}

void Win32MainWindow::ShowBurnStillRunning(const std::string& text) {
  // The moving bar gives way to the warning; the seconds go on beside it.
  SendMessageW(progressBar_, PBM_SETMARQUEE, FALSE, 0);
  ShowWindow(progressBar_, SW_HIDE);
  Place(elapsed_, kElapsedBesideOutcomeUnits);
  Place(outcome_, kOutcomeUnits);
  shown_ = Shown::kStillRunning;
  SendMessageW(outcome_, WM_SETFONT, reinterpret_cast<WPARAM>(stillRunningFont_), FALSE);
  SetWindowTextW(outcome_, platform::Widen(text).c_str());
  ShowWindow(outcome_, SW_SHOW);
  FlashWindow(window_, TRUE);  // The technician may be looking elsewhere.
}

void Win32MainWindow::ShowBurnNotStarted() {
  KillTimer(window_, kElapsedTimer);
  SendMessageW(progressBar_, PBM_SETMARQUEE, FALSE, 0);
  for (HWND control : {progressBar_, elapsed_, outcome_, counts_, source_}) {
    ShowWindow(control, SW_HIDE);
  }
  ShutdownBlockReasonDestroy(window_);
  SetBusy(false);
}

void Win32MainWindow::ShowBurnEnded(bool succeeded, bool fullyRecorded, const std::string& fileName,
                                    const std::string& parameterFileName,
                                    const std::string& recordNote, const std::string& todayCounts,
                                    const std::string& device) {
  KillTimer(window_, kElapsedTimer);
  SendMessageW(progressBar_, PBM_SETMARQUEE, FALSE, 0);
  ShowWindow(progressBar_, SW_HIDE);
  ShowWindow(elapsed_, SW_HIDE);
  // Without its evidence no burn shows as a success.
  shown_ = succeeded && fullyRecorded ? Shown::kSucceeded : Shown::kFailed;
  std::string outcome(!succeeded      ? kBurnFailedShort
                      : fullyRecorded ? kBurnSucceeded
                                      : kBurnNotRecorded);
  outcome += fileName;
  SendMessageW(outcome_, WM_SETFONT, reinterpret_cast<WPARAM>(outcomeFont_), FALSE);
  // Below it in small type: where the record went when not where it should, the device burnt,
  // and the parameter file the burnt file was imported from.
  std::string below = recordNote;
  if (!device.empty()) {
    below +=
        (below.empty() ? "" : std::string(kNoteSeparator)) + std::string(kOutcomeDevice) + device;
  }
  if (!parameterFileName.empty()) {
    below += (below.empty() ? "" : std::string(kNoteSeparator)) + std::string(kParameterFileLine) +
             parameterFileName;
  }
  Place(outcome_, below.empty() ? kOutcomeUnits : kOutcomeAboveSourceUnits);
  SetWindowTextW(outcome_, platform::Widen(outcome).c_str());
  ShowWindow(outcome_, SW_SHOW);
  Place(source_, kSourceUnits);
  SetWindowTextW(source_, platform::Widen(below).c_str());
  ShowWindow(source_, below.empty() ? SW_HIDE : SW_SHOW);
  std::string counts;
  for (const char c : todayCounts) {
    if (c == '\n') {
      counts += '\r';  // A static control breaks lines at CR LF.
    }
    counts += c;
  }
  SetWindowTextW(counts_, platform::Widen(counts).c_str());
  ShowWindow(counts_, counts.empty() ? SW_HIDE : SW_SHOW);
  ShutdownBlockReasonDestroy(window_);
  SetBusy(false);
}

void Win32MainWindow::ShowSettingsWarning(const std::string& headline, const std::string& detail) {
  shown_ = Shown::kStillRunning;  // Amber: not a failure, but it needs someone.
  SendMessageW(outcome_, WM_SETFONT, reinterpret_cast<WPARAM>(stillRunningFont_), FALSE);
  Place(outcome_, kOutcomeAboveSourceUnits);
  SetWindowTextW(outcome_, platform::Widen(headline).c_str());
  ShowWindow(outcome_, SW_SHOW);
  Place(source_, kSourceUnits);
  SetWindowTextW(source_, platform::Widen(detail).c_str());
  ShowWindow(source_, SW_SHOW);
}

void Win32MainWindow::HideBurnOutcome() {
  ShowWindow(outcome_, SW_HIDE);
  ShowWindow(counts_, SW_HIDE);
  ShowWindow(source_, SW_HIDE);
}

bool Win32MainWindow::OpenWithSystem(const std::string& path) {
  // ShellExecute returns a value above 32 when it succeeded.
  return reinterpret_cast<INT_PTR>(ShellExecuteW(window_, L"open", platform::Widen(path).c_str(),
                                                 nullptr, nullptr, SW_SHOWNORMAL)) > 32;
}

INT_PTR Win32MainWindow::ColourOutcome(HDC dc, HWND control) {
  if (control == serialParts_ && serialParts_ != nullptr) {
    SetTextColor(dc, serialPartsError_ ? kRed : GetSysColor(COLOR_BTNTEXT));
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
  }
  if (control != outcome_ && control != source_) {
    return FALSE;
  }
  SetTextColor(dc, shown_ == Shown::kSucceeded ? kGreen : shown_ == Shown::kFailed ? kRed : kAmber);
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
}

void Win32MainWindow::Post(std::function<void()> task) {
  auto* posted = new std::function<void()>(std::move(task));
  if (!PostMessageW(window_, kRunPostedTask, 0, reinterpret_cast<LPARAM>(posted))) {
    delete posted;  // The window is gone: nobody is left to tell.
  }
}

}  // namespace q73::app
