// One Q73_Fit window per user session: a second start brings the first window forward and
// ends.
#pragma once

#include <windows.h>

namespace q73::app {

// Marks window as the session's Q73_Fit window, for a second start to find.
void MarkAsTheWindow(HWND window);

// True when this is the session's first Q73_Fit; otherwise brings the running one's window
// to the front and returns false. The claim lasts as long as the process.
bool ClaimSingleInstance();

}  // namespace q73::app
