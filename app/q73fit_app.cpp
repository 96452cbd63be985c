/*
 * Runs the main dialog modally and passes its window messages to a dialog object that knows only
 * the platform interface. InitInstance keeps the platform, the dialog and the pair of both on its
 * stack, and MainDialogProc finds that pair again through the window's user data. WM_INITDIALOG
 * has to store the pointer and attach the window before any other message can be routed.
 */
#include "app/q73fit_app.h"

#include <commctrl.h>

#include "app/q73fit_dlg.h"
#include "app/resource.h"
#include "platform/win32_window_platform.h"

namespace q73::app {

namespace {

struct MainDialog {
  platform::Win32WindowPlatform& platform;
  CQ73FitDlg& dialog;
};

INT_PTR CALLBACK MainDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(window, DWLP_USER, lParam);
    auto* main = reinterpret_cast<MainDialog*>(lParam);
    main->platform.Attach(window);
    platform::CentreWindow(window, nullptr);
    return main->dialog.OnInitDialog();
  }
  auto* main = reinterpret_cast<MainDialog*>(GetWindowLongPtrW(window, DWLP_USER));
  // Some messages, such as WM_SETFONT, arrive before WM_INITDIALOG has stored the pointer.
  if (main == nullptr) {
    return FALSE;
  }
  if (message == WM_CLOSE) {
    // Close box, Alt+F4 and Close in the system menu end the dialog as Cancel does.
    message = WM_COMMAND;
    wParam = IDCANCEL;
    lParam = 0;
  }
  if (message != WM_COMMAND && message != WM_SYSCOMMAND && message != WM_PAINT &&
      message != WM_QUERYDRAGICON) {
    return FALSE;
  }
  std::intptr_t result = 0;
  const bool handled = main->dialog.OnMessage(
      {message, static_cast<std::uintptr_t>(wParam), static_cast<std::intptr_t>(lParam)}, result);
  // A handler may match and still ask for the system's own handling, as OnSysCommand does for
  // commands other than About.
  if (!handled || main->platform.TakeDefaultHandling()) {
    return FALSE;
  }
  // For WM_QUERYDRAGICON a dialog procedure returns the icon handle itself, not TRUE.
  return message == WM_QUERYDRAGICON ? static_cast<INT_PTR>(result) : TRUE;
}

}  // namespace

BOOL CQ73FitApp::InitInstance() {
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  // Restart support only: the restart manager may restart the program after an update.
  RegisterApplicationRestart(nullptr, 0);

  platform::Win32WindowPlatform platform(instance_);
  CQ73FitDlg dialog(platform);
  MainDialog main{platform, dialog};
  DialogBoxParamW(instance_, MAKEINTRESOURCEW(IDD_Q73_FIT_DIALOG), nullptr, MainDialogProc,
                  reinterpret_cast<LPARAM>(&main));
  return FALSE;
}

}  // namespace q73::app

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  q73::app::CQ73FitApp application(instance);
  application.InitInstance();
  return 0;
}
