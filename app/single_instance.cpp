#include "app/single_instance.h"

namespace q73::app {

namespace {

// Local\: one per logged-on session, so each user at a shared computer has a window.
constexpr wchar_t kMutexName[] = L"Local\\Q73_Fit.window";
constexpr wchar_t kMark[] = L"Q73_Fit.window";

BOOL CALLBACK StopAtMarkedWindow(HWND window, LPARAM result) {
  if (GetPropW(window, kMark) != nullptr) {
    *reinterpret_cast<HWND*>(result) = window;
    return FALSE;
  }
  return TRUE;
}

HWND FindMarkedWindow() {
  HWND found = nullptr;
  EnumWindows(StopAtMarkedWindow, reinterpret_cast<LPARAM>(&found));
  return found;
}

}  // namespace

void MarkAsTheWindow(HWND window) {
  SetPropW(window, kMark, reinterpret_cast<HANDLE>(1));
}

bool ClaimSingleInstance() {
  // Never closed: the claim ends with the process.
  CreateMutexW(nullptr, FALSE, kMutexName);
  if (GetLastError() != ERROR_ALREADY_EXISTS) {
    return true;
  }
  // The first one may still be making its window.
  for (int attempt = 0; attempt < 50; ++attempt) {
    if (HWND window = FindMarkedWindow()) {
      if (IsIconic(window)) {
        ShowWindow(window, SW_RESTORE);
      }
      SetForegroundWindow(window);
      return false;
    }
    Sleep(100);
  }
  return false;
}

}  // namespace q73::app
