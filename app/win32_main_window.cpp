#include "app/win32_main_window.h"

#include <commdlg.h>

#include <vector>

#include "app/about_box.h"
#include "app/centred_icon.h"
#include "app/resource.h"
#include "app/window_placement.h"
#include "platform/paths.h"
#include "platform/utf16_win32.h"

namespace q73::app {

namespace {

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
      logic_(*this, FactsOfThisProcess(), runner_) {}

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
    reinterpret_cast<Win32MainWindow*>(lParam)->Initialise(window);
    return TRUE;  // The focus goes to the first tab stop, 烧录.
  }
  auto* self = reinterpret_cast<Win32MainWindow*>(GetWindowLongPtrW(window, DWLP_USER));
  return self != nullptr ? self->HandleMessage(message, wParam, lParam) : FALSE;
}

void Win32MainWindow::Initialise(HWND window) {
  window_ = window;
  CentreWindow(window, nullptr);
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
}

INT_PTR Win32MainWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_COMMAND:
      OnCommand(LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_CLOSE:  // The close box, Alt+F4 and Close in the system menu.
      EndDialog(window_, IDCANCEL);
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
    case IDC_BROWSE:
      if (code == BN_CLICKED) {
        logic_.BrowseForHexFile();
      }
      break;
    case ID_IMPORT_PARAMETER_TEXT:
      logic_.ImportParameterText();
      break;
    case IDOK:  // Enter while no push button has the focus.
      EndDialog(window_, IDOK);
      break;
    case IDCANCEL:  // Escape.
    case ID_APP_EXIT:
      EndDialog(window_, IDCANCEL);
      break;
    default:
      break;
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
  SendDlgItemMessageW(window_, IDC_MESSAGE_LOG, LB_ADDSTRING, 0,
                      reinterpret_cast<LPARAM>(platform::Widen(line).c_str()));
}

int Win32MainWindow::LogLineCount() {
  return static_cast<int>(SendDlgItemMessageW(window_, IDC_MESSAGE_LOG, LB_GETCOUNT, 0, 0));
}

void Win32MainWindow::ClearLog() {
  SendDlgItemMessageW(window_, IDC_MESSAGE_LOG, LB_RESETCONTENT, 0, 0);
}

void Win32MainWindow::ShowHexPath(const std::string& path) {
  SetDlgItemTextW(window_, IDC_HEX_PATH, platform::Widen(path).c_str());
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
  dialog.Flags = OFN_HIDEREADONLY;
  if (!GetOpenFileNameW(&dialog)) {
    return std::nullopt;
  }
  return platform::Narrow(file.data());
}

}  // namespace q73::app
