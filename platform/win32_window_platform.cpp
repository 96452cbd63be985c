/*
 * Carries out the window logic's requests on the dialog given to Attach, which must come before
 * the calls that use window_. Text is UTF-8 on the caller's side and is converted at each Win32
 * call. Most methods pass straight through to the system; useDefault_ is the one piece of state
 * that outlives a handler, set by UseDefaultHandling and collected by TakeDefaultHandling. Dialogs
 * opened through RunModalDialog share one simple procedure, which centres them and closes them on
 * OK or Cancel.
 */
#include "platform/win32_window_platform.h"

#include <commdlg.h>

#include <vector>

#include "platform/paths.h"
#include "platform/utf16_win32.h"

namespace q73::platform {

namespace {

INT_PTR CALLBACK SimpleDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      CentreWindow(dialog, GetWindow(dialog, GW_OWNER));
      // TRUE lets the system give the focus to the first control.
      return TRUE;
    case WM_COMMAND:
      // Escape arrives as IDCANCEL too, even without such a button. The id becomes the result of
      // RunModalDialog.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        ::EndDialog(dialog, LOWORD(wParam));
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

void CentreWindow(HWND window, HWND owner) {
  RECT area{};
  // A minimised owner's rectangle does not show where the user sees it, so the primary monitor's
  // work area is used, as for a hidden owner.
  if (owner != nullptr && IsWindowVisible(owner) && !IsIconic(owner)) {
    GetWindowRect(owner, &area);
  } else {
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  }
  RECT own{};
  GetWindowRect(window, &own);
  const int width = own.right - own.left;
  const int height = own.bottom - own.top;
  // In an area from 0 to 1920, a window 400 wide starts at 760. A window larger than its owner
  // sticks out evenly on both sides.
  const int x = area.left + ((area.right - area.left) - width) / 2;
  const int y = area.top + ((area.bottom - area.top) - height) / 2;
  // SWP_NOSIZE makes the system ignore the two zeros given as the size.
  SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Clearing on reading keeps one message's request from applying to the next.
bool Win32WindowPlatform::TakeDefaultHandling() {
  const bool requested = useDefault_;
  useDefault_ = false;
  return requested;
}

void Win32WindowPlatform::AddListLine(int id, const std::string& line) {
  const std::wstring text = Widen(line);
  SendDlgItemMessageW(window_, id, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

int Win32WindowPlatform::CountListLines(int id) {
  return static_cast<int>(SendDlgItemMessageW(window_, id, LB_GETCOUNT, 0, 0));
}

void Win32WindowPlatform::ClearList(int id) {
  SendDlgItemMessageW(window_, id, LB_RESETCONTENT, 0, 0);
}

void Win32WindowPlatform::SetControlText(int id, const std::string& text) {
  SetDlgItemTextW(window_, id, Widen(text).c_str());
}

std::string Win32WindowPlatform::GetControlText(int id) {
  HWND control = GetDlgItem(window_, id);
  const int length = GetWindowTextLengthW(control);
  // One more for the terminator. The reported length may be larger than the real text, so the
  // result is cut to the count actually copied.
  std::vector<wchar_t> text(static_cast<size_t>(length) + 1);
  const int copied = GetWindowTextW(control, text.data(), length + 1);
  return Narrow(std::wstring_view(text.data(), static_cast<size_t>(copied)));
}

bool Win32WindowPlatform::AppendSystemMenuSeparator() {
  // FALSE gives the window's own copy of the menu, open to changes; TRUE would reset it to the
  // default.
  HMENU menu = GetSystemMenu(window_, FALSE);
  return menu != nullptr && AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
}

bool Win32WindowPlatform::AppendSystemMenuItem(unsigned command, const std::string& text) {
  HMENU menu = GetSystemMenu(window_, FALSE);
  return menu != nullptr && AppendMenuW(menu, MF_STRING, command, Widen(text).c_str());
}

std::string Win32WindowPlatform::LoadResourceString(unsigned id) {
  const wchar_t* text = nullptr;
  // With a length of 0, LoadStringW hands back a pointer to the resource itself.
  const int length = LoadStringW(instance_, id, reinterpret_cast<LPWSTR>(&text), 0);
  // The resource text need not end in a NUL, so the length must go with the pointer. A missing
  // string gives 0 and so an empty result.
  return length > 0 ? Narrow(std::wstring_view(text, static_cast<size_t>(length))) : std::string();
}

IconHandle Win32WindowPlatform::LoadApplicationIcon() {
  // LR_SHARED leaves the icon with the system: the caller must not destroy it.
  return LoadImageW(instance_, MAKEINTRESOURCEW(128), IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                    GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR | LR_SHARED);
}

void Win32WindowPlatform::SetWindowIcons(IconHandle icon) {
  SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
}

bool Win32WindowPlatform::IsMinimised() {
  return IsIconic(window_) != FALSE;
}

ClientSize Win32WindowPlatform::GetClientSize() {
  RECT client{};
  GetClientRect(window_, &client);
  return {client.right - client.left, client.bottom - client.top};
}

ClientSize Win32WindowPlatform::GetIconSize() {
  return {GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)};
}

void Win32WindowPlatform::PaintMinimisedIcon(IconHandle icon, int x, int y) {
  PAINTSTRUCT paint{};
  // EndPaint must follow each BeginPaint: the pair marks the window as painted, and without it
  // WM_PAINT would keep coming.
  HDC dc = BeginPaint(window_, &paint);
  SendMessageW(window_, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  DrawIcon(dc, x, y, static_cast<HICON>(icon));
  EndPaint(window_, &paint);
}

void Win32WindowPlatform::ShowMessageBox(const std::string& text, const std::string& caption,
                                         MessageIcon icon) {
  // Message boxes without a caption get the program's file name as their title.
  const std::string title = caption.empty() ? FileStem(ExecutablePath()) : caption;
  UINT type = MB_OK;
  if (icon == MessageIcon::kWarning)
    type |= MB_ICONEXCLAMATION;
  if (icon == MessageIcon::kError)
    type |= MB_ICONERROR;
  MessageBoxW(window_, Widen(text).c_str(), Widen(title).c_str(), type);
}

std::optional<std::string> Win32WindowPlatform::ChooseFileToOpen(const OpenFileRequest& request) {
  // "label\0pattern\0\0"
  std::wstring filter = Widen(request.filterLabel);
  filter.push_back(L'\0');
  filter += Widen(request.filterPattern);
  // This ends the pattern; the NUL that c_str adds after it ends the whole list.
  filter.push_back(L'\0');
  const std::wstring initialFolder = Widen(request.initialFolder);
  // The buffer serves both ways: it brings in the proposed name and takes back the chosen path.
  std::vector<wchar_t> file(32768, L'\0');
  const std::wstring proposed = Widen(request.proposedName);
  // At most 32767 characters are copied, so the last one stays NUL however long the name is.
  proposed.copy(file.data(), file.size() - 1);

  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = window_;
  dialog.lpstrFilter = filter.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  dialog.lpstrInitialDir = initialFolder.c_str();
  dialog.Flags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
  // False means cancelled or failed alike; the caller cannot tell which.
  if (!GetOpenFileNameW(&dialog)) {
    return std::nullopt;
  }
  return Narrow(file.data());
}

int Win32WindowPlatform::RunModalDialog(int templateId) {
  // The result is IDOK or IDCANCEL from SimpleDialogProc, or -1 if the dialog could not be
  // created.
  return static_cast<int>(
      DialogBoxParamW(instance_, MAKEINTRESOURCEW(templateId), window_, SimpleDialogProc, 0));
}

void Win32WindowPlatform::EndDialog(int result) {
  ::EndDialog(window_, result);
}

std::string Win32WindowPlatform::ExecutablePath() {
  // The namespace is needed: the bare name would find this method and call itself without end. The
  // same holds for CurrentDirectory below.
  return platform::ExecutablePath();
}

std::optional<std::string> Win32WindowPlatform::CurrentDirectory() {
  return platform::CurrentDirectory();
}

std::string Win32WindowPlatform::ProgramSearchPath() {
  // An unset PATH and an empty one look the same to the caller.
  return EnvironmentVariable("PATH").value_or("");
}

}  // namespace q73::platform
