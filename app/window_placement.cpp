/*
 * Centres by the window's current size, over its owner if that can be seen, changing only the
 * position.
 */
#include "app/window_placement.h"

namespace q73::app {

void CentreWindow(HWND window, HWND owner) {
  RECT area{};
  // A minimised owner's rectangle lies off the screen; centring over it would put the window out
  // of sight.
  if (owner != nullptr && IsWindowVisible(owner) && !IsIconic(owner)) {
    GetWindowRect(owner, &area);
  } else {
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  }
  RECT own{};
  GetWindowRect(window, &own);
  const int width = own.right - own.left;
  const int height = own.bottom - own.top;
  const int x = area.left + ((area.right - area.left) - width) / 2;
  const int y = area.top + ((area.bottom - area.top) - height) / 2;
  SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace q73::app
