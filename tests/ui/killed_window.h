// The fourth run of the end-to-end test: Q73_Fit.exe ended during a long burn, then started
// again while the tool still writes.
#pragma once

#include <windows.h>

#include <string>

namespace q73::ui {

// Burns good.hex and ends the window's process once the tool runs and its journal names it.
void KillDuringABurn(HWND main, const std::wstring& station);
// The window started again: the burn followed in amber to the tool's end and recorded.
void FollowAfterRestart(HWND main, const std::wstring& station);

}  // namespace q73::ui
