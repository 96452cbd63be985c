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

// The outcome from two metres: the device in type of 32 px or more at the window's default
// size, whole on its line, and larger in a maximised window.
TEST(Win32MainWindow, TheOutcomeNamesTheDeviceInLargeTypeThatGrowsWithTheWindow) {
  Win32MainWindow view(GetModuleHandleW(nullptr));
  HWND window = view.CreateForTest();
  ASSERT_NE(window, nullptr);
  BurnOutcomeShown shown;
  shown.succeeded = true;
  shown.serial = "QF260302";
  shown.fileName = "dst_q73_parameters.hex";
  shown.device = "序列号 QF260302  GTIN 04012345678901  批号 L2612C";
  view.ShowBurnEnded(shown);
  HWND outcome = GetDlgItem(window, IDC_OUTCOME);
  wchar_t text[64] = {};
  GetWindowTextW(outcome, text, 64);
  EXPECT_STREQ(text, L"烧录成功 QF260302");
  const auto fits = [&] {
    HDC dc = GetDC(outcome);
    const HGDIOBJ old =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(outcome, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32W(dc, text, static_cast<int>(wcslen(text)), &size);
    SelectObject(dc, old);
    ReleaseDC(outcome, dc);
    RECT client{};
    GetClientRect(outcome, &client);
    return size.cx <= client.right && size.cy <= client.bottom;
  };
  const int normal = view.OutcomeTypeHeight();
  EXPECT_GE(normal, 32);
  EXPECT_TRUE(fits()) << "the device whole on its line";
  SendMessageW(window, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  EXPECT_GT(view.OutcomeTypeHeight(), normal) << "larger in the maximised window";
  EXPECT_TRUE(fits());
  SendMessageW(window, WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_EQ(view.OutcomeTypeHeight(), normal);
  DestroyWindow(window);
}

}  // namespace
}  // namespace q73::app
