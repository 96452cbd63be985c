// 文件 > 生产记录报告... as a technician at the end of a lot uses it: the lot just scanned
// proposed with today's date, the report written while the window answers, the browser asked
// to open it (a stand-in that notes what it was given).
#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <string>

#include "tests/ui/report_run.h"
#include "tests/ui/ui_support.h"

namespace q73::ui {

namespace {

constexpr int kLot = 1030;
constexpr int kFrom = 1031;
constexpr int kTo = 1032;
constexpr int kAllStations = 1033;

std::wstring Today() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  wchar_t text[16];
  swprintf(text, 16, L"%04u-%02u-%02u", now.wYear, now.wMonth, now.wDay);
  return text;
}

// Today as a date picker with the short date format shows it.
std::wstring TodayShort() {
  wchar_t text[64] = {};
  GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, text, 64);
  return text;
}

}  // namespace

void ProductionReport(HWND main, const std::wstring& station) {
  HMODULE resources =
      LoadLibraryExW((station + L"\\Q73_Fit.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  HMENU menu = resources ? LoadMenuW(resources, MAKEINTRESOURCEW(130)) : nullptr;
  HMENU file = menu ? GetSubMenu(menu, 0) : nullptr;
  wchar_t entry[256] = {};
  if (file) {
    GetMenuStringW(file, 5, entry, 256, MF_BYPOSITION);
  }
  Check(file && GetMenuItemID(file, 5) == kProductionReport &&
            std::wstring(entry) == L"生产记录报告...",
        L"menu 130: 生产记录报告..., 32781, the last", entry);

  // A device of lot LOT-A scanned: its lot is what the report proposes.
  HWND field = GetDlgItem(main, kSerial);
  Check(field != nullptr && FocusOn(main, field), L"report: the serial-number field has the focus");
  Scan(L"(01)04012345678901(21)SN900(10)LOT-A");
  // Read: the focus stays in the field with the text selected, for the next scan.
  Check(WaitUntil([&] { return FocusOf(main) == field && AllSelected(field); }, kWait),
        L"report: the scanned device is read");

  Command(main, kProductionReport);
  HWND dialog = WaitForDialog(main, L"生产记录报告");
  Check(dialog != nullptr, L"文件 > 生产记录报告... opens its dialog");
  if (dialog == nullptr) {
    return;
  }
  Check(Text(GetDlgItem(dialog, kLot)) == L"LOT-A", L"the dialog proposes the lot scanned last",
        Text(GetDlgItem(dialog, kLot)));
  for (const int picker : {kFrom, kTo}) {
    HWND control = GetDlgItem(dialog, picker);
    Check(control != nullptr && ClassOf(control) == L"SysDateTimePick32" &&
              Text(control) == TodayShort(),
          L"the period's date pickers show today", control ? Text(control) : L"(none)");
  }
  Check(SendMessageW(GetDlgItem(dialog, kAllStations), BM_GETCHECK, 0, 0) == BST_CHECKED &&
            Text(GetDlgItem(dialog, kAllStations)) == L"所有工位",
        L"所有工位 is ticked");
  Screenshot(station, L"report-dialog");

  // 生成报告: the window answers while every station's record is read and the file written.
  const int before = LogCount(main);
  const std::wstring name = L"生产记录-批号LOT-A-" + Today() + L".html";
  // A report of an earlier run in this Wine prefix's Documents would make this one -2.
  wchar_t* documents = nullptr;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &documents))) {
    DeleteFileW((std::wstring(documents) + L"\\" + name).c_str());
  }
  CoTaskMemFree(documents);
  const std::wstring opened = station + L"\\opened.txt";
  DeleteFileW(opened.c_str());
  DeleteFileW((station + L"\\opened-at.txt").c_str());
  PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  // Without a window manager, Wine holds the window's thread for about a second while the
  // dialog is withdrawn from the display: the polls count from the first answer after that.
  Check(WaitUntil([&] { return !IsWindow(dialog); }, kWait), L"the dialog closes");
  WaitUntil([&] { return Answers(main); }, kWait);
  // Counted while the work runs (烧录 disabled); opening the browser afterwards is the shell's.
  Answering answering;
  const DWORD started = GetTickCount();
  bool logged = false;
  while (!(logged = LogCount(main) > before) && GetTickCount() - started < 120000) {
    if (!IsWindowEnabled(GetDlgItem(main, kBurn))) {
      answering.Ask(main, started, [&] { return !IsWindowEnabled(GetDlgItem(main, kBurn)); });
    } else {
      Sleep(50);
    }
  }
  Check(logged, L"the report is logged");
  Check(answering.slow == 0, L"the window answers within 100 ms while the report is written",
        answering.Told());
  Check(answering.asked > 0, L"烧录 waits meanwhile");
  const std::wstring line = LastLogLine(main);
  Check(line.rfind(L"生产记录报告:", 0) == 0 && line.size() > name.size() &&
            line.compare(line.size() - name.size(), name.size(), name) == 0,
        L"the log names the report, named after the lot and today", line);
  const std::wstring path = line.substr(std::wstring(L"生产记录报告:").size());
  const std::string html = ReadFileBytes(path);
  Check(html.find("SN006") != std::string::npos && html.find("SN008") != std::string::npos &&
            html.find("Z0000001") == std::string::npos && html.find("SN004") == std::string::npos,
        L"the report holds today's devices of lot LOT-A and nothing else");
  const DWORD reported = GetTickCount();
  const bool browserOpened = WaitUntil([&] { return FileExists(opened); }, kWait);
  const std::string startedAt = ReadFileBytes(station + L"\\opened-at.txt");
  Check(browserOpened && Wide(ReadFileBytes(opened)) == path,
        L"the browser is asked to open the report",
        browserOpened
            ? Wide(ReadFileBytes(opened))
            : L"no opened.txt after " + std::to_wstring(GetTickCount() - reported) +
                  L" ms; the stand-in " +
                  (startedAt.empty()
                       ? L"never started"
                       : L"started " +
                             std::to_wstring(static_cast<long long>(std::stoul(startedAt)) -
                                             static_cast<long long>(reported)) +
                             L" ms after the log line"));
  Screenshot(station, L"report-written");
  DeleteFileW(path.c_str());
}

}  // namespace q73::ui
