// Where the program's dialogs open.
#pragma once

#include <windows.h>

namespace q73::app {

// Places a window centred over its owner, or over the work area when it has none.
void CentreWindow(HWND window, HWND owner);

}  // namespace q73::app
