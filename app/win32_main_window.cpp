#include "app/win32_main_window.h"

#include <commctrl.h>
#include <commdlg.h>
#include <mmsystem.h>
#include <shellapi.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/about_box.h"
#include "app/centred_icon.h"
#include "app/outcome_text.h"
#include "app/report_dialog.h"
#include "app/resource.h"
#include "app/review_dialog.h"
#include "app/single_instance.h"
#include "app/text_wrap.h"
#include "app/texts.h"
#include "app/window_placement.h"
#include "platform/paths.h"
#include "platform/system_library_win32.h"
#include "platform/utf16_win32.h"

namespace q73::app {

namespace {

// winmm.dll is no known DLL: loaded from System32 when the first tone plays, never imported.
bool tonePlayed = false;

void PlayFromMemory(LPCWSTR sound, DWORD flags) {
  using Play = decltype(&PlaySoundW);
  static const Play play = platform::SystemFunction<Play>(L"winmm.dll", "PlaySoundW");
  if (play != nullptr) {
    tonePlayed = true;
    play(sound, nullptr, flags);
  }
}

void StopTone() {
  if (tonePlayed) {
    PlayFromMemory(nullptr, 0);
  }
}

// Messages and timers of our own.
constexpr UINT kRunPostedTask = WM_APP + 1;  // lParam: a std::function<void()>* to run.
constexpr UINT_PTR kElapsedTimer = 1;

// The progress area is a band under the hint text (which ends at 40), as wide as the log, that
// the window grows by; the log starts below it. Its controls, in dialog units from the band's
// top left; those that end at the band's right edge are given from it (negative).
constexpr LONG kBandTop = 43;
constexpr LONG kBandGrowth = 40;  // The template's band (40 to 69) and this.
constexpr LONG kBandHeight = 69 - 3 - kBandTop + kBandGrowth;
constexpr LONG kBandLeft = 17;
struct BandPlace {
  LONG left, top, right, bottom;  // left < 0, right <= 0: from the band's right edge.
};
constexpr BandPlace kOutcomePlace{0, 0, 0, 26};
constexpr BandPlace kSourcePlace{0, 27, -68, kBandHeight};
constexpr BandPlace kCountsPlace{-64, 28, 0, 46};
constexpr BandPlace kProgressPlace{0, 29, 150, 38};
constexpr BandPlace kElapsedPlace{156, 30, 250, 38};
constexpr BandPlace kQuestionPlace{0, 0, 0, 46};
constexpr BandPlace kAnswerBurnPlace{-140, 49, -72, 64};
constexpr BandPlace kAnswerDoNotBurnPlace{-66, 49, 0, 64};
// The large type at the window's default size, in pixels; it grows with the window.
constexpr int kOutcomeTypePixels = 32;
constexpr int kNoticeTypePixels = 20;
constexpr int kQuestionTypePixels = 16;

// The serial-number row, under the path row; what lies below it moves down by its height.
constexpr LONG kSerialRowHeight = 34;
constexpr LONG kTemplateRowBottom = 30;  // The path row ends here; the hint starts at 32.
constexpr RECT kSerialLabelUnits{17, 35, 17 + 45, 35 + 8};
constexpr RECT kSerialEditUnits{64, 33, 64 + 131, 33 + 14};
// The next device, scanned while the field was held: under the field.
constexpr RECT kNextDeviceUnits{64, 50, 64 + 131, 50 + 9};
// Four lines beside the field: a device's parts, or the longest reason, wrapped whole.
constexpr RECT kSerialPartsUnits{199, 33, 199 + 114, 33 + 32};
// The log's margin to the window's edges, as the template has it.
constexpr LONG kLogMargin = 7;
// A scanner's group separator (GS, Ctrl+]) as the field shows and keeps it.
constexpr wchar_t kGroupSeparator = 0x1D;
constexpr wchar_t kShownGroupSeparator = 0x241D;  // ␝
// Marks the main window, so that the hooks find its view.
constexpr wchar_t kViewProperty[] = L"Q73_Fit.view";
// The one main window of this process, for the hooks of its thread.
Win32MainWindow* theWindow = nullptr;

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

std::wstring ClassOf(HWND window) {
  wchar_t name[32] = {};
  GetClassNameW(window, name, 32);
  return name;
}

// A static's text in lines that fit its width, broken where a reader expects (no word split),
// with line ends as the control breaks lines: CR LF.
std::wstring WrappedText(HWND control, const std::string& text) {
  RECT client{};
  GetClientRect(control, &client);
  HDC dc = GetDC(control);
  const HGDIOBJ old =
      SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
  const std::string lines = WrapText(text, client.right, [dc](const std::string& piece) {
    const std::wstring wide = platform::Widen(piece);
    SIZE size{};
    GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
    return static_cast<int>(size.cx);
  });
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  std::wstring crlf;
  for (const wchar_t c : platform::Widen(lines)) {
    if (c == L'\n') {
      crlf += L'\r';
    }
    crlf += c;
  }
  return crlf;
}

// A static's text with line ends as the control breaks lines: CR LF.
std::wstring StaticText(const std::string& text) {
  std::string crlf;
  for (const char c : text) {
    if (c == '\n') {
      crlf += '\r';
    }
    crlf += c;
  }
  return platform::Widen(crlf);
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
  for (HFONT font : {outcomeFont_, noticeFont_, questionFont_}) {
    if (font != nullptr) {
      DeleteObject(font);
    }
  }
  // No sound may go on playing from memory that is gone.
  StopTone();
}

void Win32MainWindow::Run() {
  DialogBoxParamW(instance_, MAKEINTRESOURCEW(IDD_Q73_FIT_DIALOG), nullptr, DialogProc,
                  reinterpret_cast<LPARAM>(this));
}

HWND Win32MainWindow::CreateForTest() {
  return CreateDialogParamW(instance_, MAKEINTRESOURCEW(IDD_Q73_FIT_DIALOG), nullptr, DialogProc,
                            reinterpret_cast<LPARAM>(this));
}

int Win32MainWindow::OutcomeTypeHeight() const {
  LOGFONTW font{};
  GetObjectW(outcomeFont_, sizeof(font), &font);
  return std::abs(font.lfHeight);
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
  theWindow = this;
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
  // The log as the template places it, and the client area it was made for.
  RECT log{};
  GetWindowRect(GetDlgItem(window, IDC_MESSAGE_LOG), &log);
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&log), 2);
  RECT templateClient{};
  GetClientRect(window, &templateClient);
  logTemplate_ = log;
  logBottomMargin_ = templateClient.bottom - log.bottom;
  // The window may be maximised: the outcome and its type grow with it.
  SetWindowLongPtrW(window, GWL_STYLE, GetWindowLongPtrW(window, GWL_STYLE) | WS_MAXIMIZEBOX);
  // The band of the progress area: the window grows by it.
  RECT band{0, 0, 0, kBandGrowth};
  MapDialogRect(window, &band);
  RECT frame{};
  GetWindowRect(window, &frame);
  SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left,
               frame.bottom - frame.top + band.bottom,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  CreateProgressArea();
  MarkAsTheWindow(window);
  // Keys of a scanner, the start key and a question's keys, wherever they go on this thread.
  keyHook_ = SetWindowsHookExW(WH_GETMESSAGE, KeyHook, nullptr, GetCurrentThreadId());
  menuHook_ = SetWindowsHookExW(WH_MSGFILTER, MenuHook, nullptr, GetCurrentThreadId());
  logic_.Start();
  // Centred as it is now, the serial-number row included; never made smaller than that.
  CentreWindow(window, nullptr);
  GetWindowRect(window, &frame);
  smallest_ = {frame.right - frame.left, frame.bottom - frame.top};
  RECT client{};
  GetClientRect(window, &client);
  defaultClient_ = {client.right, client.bottom};
  Layout();
  return serialEdit_ != nullptr;
}

LRESULT CALLBACK Win32MainWindow::KeyHook(int code, WPARAM removed, LPARAM message) {
  auto* msg = reinterpret_cast<MSG*>(message);
  if (code == HC_ACTION && removed == PM_REMOVE && theWindow != nullptr &&
      theWindow->TakeKey(*msg)) {
    msg->message = WM_NULL;  // Taken: neither the control nor the dialog sees it.
  }
  return CallNextHookEx(nullptr, code, removed, message);
}

LRESULT CALLBACK Win32MainWindow::MenuHook(int code, WPARAM unused, LPARAM message) {
  auto* msg = reinterpret_cast<MSG*>(message);
  Win32MainWindow* self = theWindow;
  // A character in a menu's loop (a menu opened by a click, or after a stray Alt): a scan. The
  // menu closes, and the character goes where a scan's characters go.
  if (code == MSGF_MENU && self != nullptr && self->serialEdit_ != nullptr &&
      msg->message == WM_CHAR && IsSerialCharacter(msg->wParam)) {
    EndMenu();
    const std::string text = self->CharacterText(static_cast<wchar_t>(msg->wParam));
    if (!text.empty()) {
      self->logic_.SerialCharacter(text, false);
    }
    return TRUE;
  }
  return CallNextHookEx(nullptr, code, unused, message);
}

bool Win32MainWindow::TakeKey(const MSG& message) {
  if (message.hwnd == nullptr) {
    return false;
  }
  HWND root = GetAncestor(message.hwnd, GA_ROOT);
  const bool ours = root == window_;
  // The question's keys, with or without the serial-number row.
  if (ours && (message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN) &&
      IsWindowVisible(question_) && (message.wParam == VK_F1 || message.wParam == VK_ESCAPE)) {
    logic_.Answer(message.wParam == VK_F1);
    return true;
  }
  if (serialEdit_ == nullptr) {
    return false;
  }
  if (message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN) {
    const WPARAM key = message.wParam;
    if (!ours) {
      // The Enter that closes a box into which a scan's characters went.
      if (boxShown_ && key == VK_RETURN) {
        logic_.SerialLost(true);
      }
      return false;
    }
    const bool alt = (message.lParam & (1 << 29)) != 0;  // Alt+F4 stays the system's.
    if (logic_.startKey() != 0 && !alt &&
        key == static_cast<WPARAM>(VK_F1 + logic_.startKey() - 1)) {
      logic_.StartKey();
      return true;  // Never typed anywhere, and F10 opens no menu.
    }
    // Enter anywhere but on a button is a scan's: taken here, as the dialog would not take it
    // while no control has the focus (during a burn it comes as a system key).
    if (key == VK_RETURN && ClassOf(message.hwnd) != L"Button") {
      logic_.SerialEnter();
      return true;
    }
    return false;
  }
  if (message.message != WM_CHAR && message.message != WM_SYSCHAR) {
    return false;
  }
  if (!ours) {
    // A character typed into a box of ours, which cannot take it: its scan is lost.
    if (boxShown_ && message.message == WM_CHAR && IsSerialCharacter(message.wParam)) {
      logic_.SerialLost(false);
      return true;
    }
    return false;
  }
  // The field takes its own; a character with Alt held is a menu's.
  if (message.hwnd == serialEdit_ || !IsSerialCharacter(message.wParam) ||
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
// is told to the logic first, which empties the field when it starts a new text, and may keep
// it from the field (the rest of a scan that lost characters).
LRESULT CALLBACK Win32MainWindow::SerialFieldProc(HWND field, UINT message, WPARAM wParam,
                                                  LPARAM lParam) {
  const auto original = reinterpret_cast<WNDPROC>(GetPropW(field, L"Q73_Fit.field"));
  auto* self = static_cast<Win32MainWindow*>(GetPropW(GetParent(field), kViewProperty));
  if (message == WM_CHAR && self != nullptr && IsSerialCharacter(wParam)) {
    const std::string text = self->CharacterText(static_cast<wchar_t>(wParam));
    if (!text.empty() && !self->logic_.SerialCharacter(text, true)) {
      return 0;
    }
    if (wParam == kGroupSeparator) {
      const wchar_t shown[] = {kShownGroupSeparator, L'\0'};
      SendMessageW(field, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(shown));
      return 0;
    }
  }
  return CallWindowProcW(original, field, message, wParam, lParam);
}

void Win32MainWindow::Layout() {
  RECT client{};
  GetClientRect(window_, &client);
  if (defaultClient_.cx <= 0 || client.right <= 0 || client.bottom <= 0) {
    return;
  }
  // The band and its type grow with the window, never below their default.
  const double scale = std::max(1.0, std::min(client.right / double(defaultClient_.cx),
                                              client.bottom / double(defaultClient_.cy)));
  RECT units{kBandLeft, kBandTop + rowOffset_, kLogMargin, kBandHeight};
  MapDialogRect(window_, &units);
  RECT unit{0, 0, 4, 8};  // One dialog unit, in quarters and eighths of pixels.
  MapDialogRect(window_, &unit);
  const int left = units.left;
  const int top = units.top;
  const int right = client.right - units.right;
  const int height = static_cast<int>(units.bottom * scale);
  const double perUnitX = unit.right / 4.0 * scale;
  const double perUnitY = unit.bottom / 8.0 * scale;
  const auto place = [&](HWND control, BandPlace at) {
    const auto x = [&](LONG du, bool fromLeft) {
      return (fromLeft ? left : right) + static_cast<int>(std::lround(du * perUnitX));
    };
    const auto y = [&](LONG du) { return top + static_cast<int>(std::lround(du * perUnitY)); };
    const int x0 = x(at.left, at.left >= 0);
    const int x1 = x(at.right, at.right > 0);
    SetWindowPos(control, nullptr, x0, y(at.top), std::max(0, x1 - x0),
                 std::max(0, y(at.bottom) - y(at.top)), SWP_NOZORDER | SWP_NOACTIVATE);
  };
  place(outcome_, kOutcomePlace);
  place(source_, kSourcePlace);
  place(counts_, kCountsPlace);
  place(progressBar_, kProgressPlace);
  place(elapsed_, kElapsedPlace);
  place(question_, kQuestionPlace);
  place(answerBurn_, kAnswerBurnPlace);
  place(answerDoNotBurn_, kAnswerDoNotBurnPlace);
  if (std::abs(scale - fontScale_) > 0.01) {
    SetFonts(scale);
  }
  // The log below the band, at the window's default size where the template has it (moved down
  // by the rows above it), growing with the window to its edges.
  RECT down{0, 0, 0, kBandGrowth + rowOffset_};
  MapDialogRect(window_, &down);
  const int logTop = logTemplate_.top + down.bottom + (height - units.bottom);
  SetWindowPos(
      GetDlgItem(window_, IDC_MESSAGE_LOG), nullptr, logTemplate_.left, logTop,
      std::max(0L, logTemplate_.right - logTemplate_.left + client.right - defaultClient_.cx),
      std::max(0L, client.bottom - logBottomMargin_ - logTop), SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(window_, nullptr, TRUE);
}

void Win32MainWindow::SetFonts(double scale) {
  fontScale_ = scale;
  LOGFONTW font{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(window_, WM_GETFONT, 0, 0)), sizeof(font), &font);
  font.lfWeight = FW_BOLD;
  const auto make = [&](HFONT& into, int pixels) {
    font.lfHeight = -static_cast<LONG>(std::lround(pixels * scale));
    HFONT made = CreateFontIndirectW(&font);
    for (HWND control : {outcome_, question_}) {
      if (reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)) == into) {
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(made), TRUE);
      }
    }
    if (into != nullptr) {
      DeleteObject(into);
    }
    into = made;
  };
  make(outcomeFont_, kOutcomeTypePixels);
  make(noticeFont_, kNoticeTypePixels);
  make(questionFont_, kQuestionTypePixels);
  if (SendMessageW(outcome_, WM_GETFONT, 0, 0) == 0) {
    SendMessageW(outcome_, WM_SETFONT, reinterpret_cast<WPARAM>(outcomeFont_), TRUE);
  }
  SendMessageW(question_, WM_SETFONT, reinterpret_cast<WPARAM>(questionFont_), TRUE);
}

void Win32MainWindow::CreateProgressArea() {
  auto create = [&](const wchar_t* className, DWORD style, int id) {
    HWND control =
        CreateWindowExW(0, className, L"", WS_CHILD | style, 0, 0, 0, 0, window_,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_, nullptr);
    SendMessageW(control, WM_SETFONT, SendMessageW(window_, WM_GETFONT, 0, 0), FALSE);
    return control;
  };
  progressBar_ = create(PROGRESS_CLASSW, PBS_MARQUEE, IDC_PROGRESS);
  elapsed_ = create(L"Static", SS_LEFT | SS_NOPREFIX, IDC_ELAPSED);
  outcome_ = create(L"Static", SS_LEFT | SS_NOPREFIX, IDC_OUTCOME);
  counts_ = create(L"Static", SS_LEFT | SS_NOPREFIX, IDC_TODAY_COUNTS);
  source_ = create(L"Static", SS_LEFT | SS_NOPREFIX, IDC_OUTCOME_DETAIL);
  // A question about the burn, with buttons that no scan reaches: no tab stop, no default.
  question_ = create(L"Static", SS_LEFT | SS_NOPREFIX, IDC_QUESTION);
  answerBurn_ = create(L"Button", BS_PUSHBUTTON, IDC_ANSWER_BURN);
  SetWindowTextW(answerBurn_, platform::Widen(kAnswerBurn).c_str());
  answerDoNotBurn_ = create(L"Button", BS_PUSHBUTTON, IDC_ANSWER_DO_NOT_BURN);
  SetWindowTextW(answerDoNotBurn_, platform::Widen(kAnswerDoNotBurn).c_str());
  SetFonts(1.0);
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
      // Alt or F10 alone puts the menu bar into keyboard mode, where a scanner's Enter would
      // choose 退出: not while the serial-number row shows. Alt+Space (the system menu) and
      // the mouse stay.
      if ((wParam & 0xFFF0) == SC_KEYMENU && serialEdit_ != nullptr && lParam != VK_SPACE) {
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
        Layout();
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
      for (HHOOK* hook : {&keyHook_, &menuHook_}) {
        if (*hook != nullptr) {
          UnhookWindowsHookEx(*hook);
          *hook = nullptr;
        }
      }
      theWindow = nullptr;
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
      // Enter ends nothing; with the serial-number row the key hook takes it (a scan's Enter).
      break;
    case IDC_ANSWER_BURN:
    case IDC_ANSWER_DO_NOT_BURN:
      if (code == BN_CLICKED) {
        logic_.Answer(id == IDC_ANSWER_BURN);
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

  auto create = [&](const wchar_t* className, DWORD style, RECT units, int id) {
    // Position and size mapped apart, as the dialog manager maps the template's controls: the
    // field is as high as the path field above it.
    RECT place{units.left, units.top, units.right - units.left, units.bottom - units.top};
    MapDialogRect(window_, &place);
    HWND control =
        CreateWindowExW(0, className, L"", WS_CHILD | WS_VISIBLE | style, place.left, place.top,
                        place.right, place.bottom, window_,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_, nullptr);
    SendMessageW(control, WM_SETFONT, SendMessageW(window_, WM_GETFONT, 0, 0), FALSE);
    return control;
  };
  serialLabel_ = create(L"Static", SS_LEFT | SS_NOPREFIX, kSerialLabelUnits, 0);
  SetWindowTextW(serialLabel_, platform::Widen(kSerialLabel).c_str());
  serialEdit_ = create(L"Edit", ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, kSerialEditUnits,
                       IDC_SERIAL);
  // Wrapped, not cut with an ellipsis: that would make it one line.
  serialParts_ = create(L"Static", SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL, kSerialPartsUnits, 0);
  nextDevice_ =
      create(L"Static", SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS, kNextDeviceUnits, IDC_NEXT_DEVICE);
  // In the tab order after 浏览..., where the eye goes next.
  SetWindowPos(serialEdit_, GetDlgItem(window_, IDC_BROWSE), 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SetPropW(serialEdit_, L"Q73_Fit.field",
           reinterpret_cast<HANDLE>(SetWindowLongPtrW(
               serialEdit_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SerialFieldProc))));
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
  SetWindowTextW(serialParts_, WrappedText(serialParts_, text).c_str());
}

void Win32MainWindow::ShowNextDevice(const std::string& text, bool isError) {
  if (nextDevice_ == nullptr) {
    return;
  }
  nextDeviceError_ = isError;
  SetWindowTextW(nextDevice_, platform::Widen(text).c_str());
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
  boxShown_ = true;
  MessageBoxW(window_, platform::Widen(text).c_str(),
              platform::Widen(caption.empty() ? applicationName_ : caption).c_str(), type);
  boxShown_ = false;
}

void Win32MainWindow::ShowQuestion(const std::string& text) {
  for (HWND control : {outcome_, source_, counts_, progressBar_, elapsed_}) {
    ShowWindow(control, SW_HIDE);
  }
  shown_ = Shown::kStillRunning;  // Amber: someone must decide.
  SetWindowTextW(question_, WrappedText(question_, text).c_str());
  for (HWND control : {question_, answerBurn_, answerDoNotBurn_}) {
    ShowWindow(control, SW_SHOW);
  }
  EnableCommands(false);
  FlashWindow(window_, TRUE);
}

void Win32MainWindow::HideQuestion() {
  for (HWND control : {question_, answerBurn_, answerDoNotBurn_}) {
    ShowWindow(control, SW_HIDE);
  }
  EnableCommands(true);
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

void Win32MainWindow::EnableCommands(bool enabled) {
  HWND burn = GetDlgItem(window_, IDC_BURN);
  EnableWindow(burn, enabled);
  EnableWindow(GetDlgItem(window_, IDC_BROWSE), enabled);
  if (serialEdit_ != nullptr) {
    EnableWindow(serialEdit_, enabled);  // The burn's device is the one it was started for.
  }
  for (const UINT command :
       {ID_IMPORT_PARAMETER_TEXT, ID_REVIEW_PARAMETERS, ID_PRODUCTION_REPORT}) {
    EnableMenuItem(GetMenu(window_), command, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
  }
}

void Win32MainWindow::SetBusy(bool busy) {
  busy_ = busy;
  HWND burn = GetDlgItem(window_, IDC_BURN);
  if (busy) {
    focusBeforeBurn_ = GetFocus();
  }
  EnableCommands(!busy);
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

void Win32MainWindow::ShowOutcomeText(const std::string& big, HFONT font,
                                      const std::string& below) {
  SendMessageW(outcome_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  SetWindowTextW(outcome_, WrappedText(outcome_, big).c_str());
  ShowWindow(outcome_, SW_SHOW);
  SetWindowTextW(source_, WrappedText(source_, below).c_str());
  ShowWindow(source_, below.empty() ? SW_HIDE : SW_SHOW);
  InvalidateRect(outcome_, nullptr, TRUE);
}

void Win32MainWindow::ShowBurnStarted(const std::string& fileName, const std::string& serial,
                                      long long secondsAgo) {
  burnStart_ = GetTickCount64() - static_cast<ULONGLONG>(std::max(0LL, secondsAgo)) * 1000;
  ShutdownBlockReasonCreate(window_, platform::Widen(kShutdownBlocked).c_str());
  ShowWindow(counts_, SW_HIDE);
  ShowWindow(source_, SW_HIDE);
  // The device being burnt, in large type: the technician sees which one from afar.
  shown_ = Shown::kBurning;
  ShowOutcomeText(BurningText(serial.empty() ? fileName : serial), outcomeFont_, "");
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
  // The moving bar stays; the warning takes the large line, the seconds go on below it.
  shown_ = Shown::kStillRunning;
  ShowOutcomeText(text, noticeFont_, "");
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

void Win32MainWindow::ShowBurnEnded(const BurnOutcomeShown& shown) {
  KillTimer(window_, kElapsedTimer);
  SendMessageW(progressBar_, PBM_SETMARQUEE, FALSE, 0);
  ShowWindow(progressBar_, SW_HIDE);
  ShowWindow(elapsed_, SW_HIDE);
  // Without its evidence no burn shows as a success.
  shown_ = shown.succeeded && shown.fullyRecorded ? Shown::kSucceeded : Shown::kFailed;
  const std::string_view verdict = !shown.succeeded      ? kBurnFailedShort
                                   : shown.fullyRecorded ? kBurnSucceeded
                                                         : kBurnNotRecorded;
  ShowOutcomeText(OutcomeText(verdict, shown.serial, shown.fileName), outcomeFont_,
                  OutcomeDetailText(shown));
  SetWindowTextW(counts_, StaticText(shown.todayCounts).c_str());
  ShowWindow(counts_, shown.todayCounts.empty() ? SW_HIDE : SW_SHOW);
  ShutdownBlockReasonDestroy(window_);
  SetBusy(false);
}

void Win32MainWindow::ShowNotice(NoticeKind kind, const std::string& headline,
                                 const std::string& detail) {
  // Amber: not a failure, but it needs someone; red: a burn refused or left unfinished.
  shown_ = kind == NoticeKind::kWarning ? Shown::kStillRunning : Shown::kFailed;
  ShowWindow(counts_, SW_HIDE);
  ShowOutcomeText(headline, noticeFont_, detail);
}

void Win32MainWindow::PlayTone(Sound sound) {
  // From memory, without waiting: where the system has no sound device nothing is heard and
  // nothing waits.
  PlayFromMemory(reinterpret_cast<LPCWSTR>(SoundWav(sound).data()),
                 SND_MEMORY | SND_ASYNC | SND_NODEFAULT);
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
  const auto colour = [dc](COLORREF text) {
    SetTextColor(dc, text);
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
  };
  if (control == serialParts_ && serialParts_ != nullptr) {
    return colour(serialPartsError_ ? kRed : GetSysColor(COLOR_BTNTEXT));
  }
  if (control == nextDevice_ && nextDevice_ != nullptr) {
    return colour(nextDeviceError_ ? kRed : GetSysColor(COLOR_BTNTEXT));
  }
  if (control == question_) {
    return colour(kAmber);
  }
  if (control != outcome_ && control != source_) {
    return FALSE;
  }
  return colour(shown_ == Shown::kSucceeded ? kGreen
                : shown_ == Shown::kFailed  ? kRed
                : shown_ == Shown::kBurning ? GetSysColor(COLOR_BTNTEXT)
                                            : kAmber);
}

void Win32MainWindow::Post(std::function<void()> task) {
  auto* posted = new std::function<void()>(std::move(task));
  if (!PostMessageW(window_, kRunPostedTask, 0, reinterpret_cast<LPARAM>(posted))) {
    delete posted;  // The window is gone: nobody is left to tell.
  }
}

}  // namespace q73::app
