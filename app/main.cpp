// Q73_Fit.exe: the technician's window for importing fitting parameters and burning them.
#include <windows.h>

#include <commctrl.h>
#include <objbase.h>

#include "app/single_instance.h"
#include "app/win32_main_window.h"
#include "platform/system_library_win32.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  q73::platform::LoadLibrariesFromSystemOnly();  // Before anything loads one.
  if (!q73::app::ClaimSingleInstance()) {
    return 0;  // The running window has come to the front instead.
  }
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES | ICC_DATE_CLASSES};
  InitCommonControlsEx(&controls);
  // Restart support only: the restart manager may restart the program after an update.
  RegisterApplicationRestart(nullptr, 0);
  // For the taskbar button's progress display.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  q73::app::Win32MainWindow window(instance);
  window.Run();
  return 0;
}
