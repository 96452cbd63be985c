// The About box (dialog 100): the application icon, name, version and year. Its OK
// button, Enter, Escape and the close box end it.
#pragma once

#include <windows.h>

namespace q73::app {

void ShowAboutBox(HINSTANCE instance, HWND owner);

}  // namespace q73::app
