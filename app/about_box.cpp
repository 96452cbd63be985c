/*
 * Shows a modal box: ShowAboutBox returns only once AboutBoxProc has ended the dialog.
 */
#include "app/about_box.h"

#include "app/resource.h"
#include "app/window_placement.h"

namespace q73::app {

namespace {

INT_PTR CALLBACK AboutBoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      CentreWindow(dialog, GetWindow(dialog, GW_OWNER));
      return TRUE;
    case WM_COMMAND:
      // Escape and the close box arrive as IDCANCEL; without that case only OK or Enter would end
      // the box.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

void ShowAboutBox(HINSTANCE instance, HWND owner) {
  // The id given to EndDialog comes back here and is dropped.
  DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_ABOUTBOX), owner, AboutBoxProc, 0);
}

}  // namespace q73::app
