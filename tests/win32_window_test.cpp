// The Win32 side of the main window, in this process, on the real dialog made from the
// program's own template: what another process cannot see under Wine, such as menus.
#include <windows.h>

#include <gtest/gtest.h>

#include "app/resource.h"
#include "app/win32_main_window.h"

namespace q73::app {
namespace {

std::wstring MenuText(HMENU menu, int position) {
  wchar_t text[256] = {};
  GetMenuStringW(menu, static_cast<UINT>(position), text, 256, MF_BYPOSITION);
  return text;
}

TEST(Win32MainWindow, InitialisationEndsTheSystemMenuWithAboutAndSetsTheIcons) {
  Win32MainWindow view(GetModuleHandleW(nullptr));
  HWND window = view.CreateForTest();
  ASSERT_NE(window, nullptr);

  HMENU menu = GetSystemMenu(window, FALSE);
  ASSERT_NE(menu, nullptr);
  const int count = GetMenuItemCount(menu);
  ASSERT_GE(count, 2);
  MENUITEMINFOW separator{};
  separator.cbSize = sizeof(separator);
  separator.fMask = MIIM_FTYPE;
  GetMenuItemInfoW(menu, static_cast<UINT>(count - 2), TRUE, &separator);
  EXPECT_NE(separator.fType & MFT_SEPARATOR, 0u);
  EXPECT_EQ(GetMenuItemID(menu, count - 1), static_cast<UINT>(IDM_ABOUTBOX));
  EXPECT_EQ(MenuText(menu, count - 1), L"关于 Q73_Fit(&A)...");

  const auto bigIcon = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, ICON_BIG, 0));
  EXPECT_NE(bigIcon, nullptr);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, ICON_SMALL, 0)), bigIcon);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(window, WM_QUERYDRAGICON, 0, 0)), bigIcon);

  // The log and the path field through the real controls, Chinese text included.
  view.AddLogLine("烧录:C:\\参数\\a.hex");
  view.AddLogLine("second");
  EXPECT_EQ(view.LogLineCount(), 2);
  wchar_t first[64] = {};
  SendDlgItemMessageW(window, IDC_MESSAGE_LOG, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(first));
  EXPECT_STREQ(first, L"烧录:C:\\参数\\a.hex");
  view.ClearLog();
  EXPECT_EQ(view.LogLineCount(), 0);
  view.ShowHexPath("D:\\中文\\dst_q73_parameters.hex");
  wchar_t path[64] = {};
  GetDlgItemTextW(window, IDC_HEX_PATH, path, 64);
  EXPECT_STREQ(path, L"D:\\中文\\dst_q73_parameters.hex");
  DestroyWindow(window);
}

}  // namespace
}  // namespace q73::app
