// The Win32 side of the main window, in this process, on a real dialog made from the
// program's own template: what another process cannot see under Wine, such as menus.
#include <windows.h>

#include <gtest/gtest.h>

#include "app/q73fit_dlg.h"
#include "app/resource.h"
#include "platform/win32_window_platform.h"

namespace q73::app {
namespace {

INT_PTR CALLBACK IgnoreMessages(HWND, UINT, WPARAM, LPARAM) {
  return FALSE;
}

std::wstring MenuText(HMENU menu, int position) {
  wchar_t text[256] = {};
  GetMenuStringW(menu, static_cast<UINT>(position), text, 256, MF_BYPOSITION);
  return text;
}

TEST(Win32MainWindow, InitialisationEndsTheSystemMenuWithAboutAndSetsTheIcons) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  platform::Win32WindowPlatform platform(instance);
  CQ73FitDlg dialog(platform);
  HWND window = CreateDialogParamW(instance, MAKEINTRESOURCEW(IDD_Q73_FIT_DIALOG), nullptr,
                                   IgnoreMessages, 0);
  ASSERT_NE(window, nullptr);
  platform.Attach(window);
  EXPECT_TRUE(dialog.OnInitDialog());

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

  ASSERT_NE(dialog.OnQueryDragIcon(), nullptr);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, ICON_BIG, 0)),
            dialog.OnQueryDragIcon());
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, ICON_SMALL, 0)),
            dialog.OnQueryDragIcon());

  // The log and the path field through the real controls, Chinese text included.
  platform.AddListLine(IDC_MESSAGE_LOG, "烧录:C:\\参数\\a.hex");
  platform.AddListLine(IDC_MESSAGE_LOG, "second");
  EXPECT_EQ(platform.CountListLines(IDC_MESSAGE_LOG), 2);
  wchar_t first[64] = {};
  SendDlgItemMessageW(window, IDC_MESSAGE_LOG, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(first));
  EXPECT_STREQ(first, L"烧录:C:\\参数\\a.hex");
  platform.ClearList(IDC_MESSAGE_LOG);
  EXPECT_EQ(platform.CountListLines(IDC_MESSAGE_LOG), 0);
  platform.SetControlText(IDC_HEX_PATH, "D:\\中文\\dst_q73_parameters.hex");
  EXPECT_EQ(platform.GetControlText(IDC_HEX_PATH), "D:\\中文\\dst_q73_parameters.hex");
  DestroyWindow(window);
}

}  // namespace
}  // namespace q73::app
