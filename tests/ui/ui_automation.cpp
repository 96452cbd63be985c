// Drives a running Q73_Fit.exe as a technician would, from another process: finds its
// window and controls, clicks, fills in the file dialogs, reads the log and the message
// boxes, and checks what the window shows.
//
//   ui_automation.exe STATION_FOLDER
//   ui_automation.exe --appears      only: the window appears, then 退出 closes it
//   ui_automation.exe --late-burn STATION_FOLDER
//                                    only: a burn whose tool takes 40 seconds (the simulator
//                                    is told to take its time), past the 30 the window waits;
//                                    Enter and Escape end nothing; then 退出
//   ui_automation.exe --import-elsewhere PARAMS
//                                    only: with the program's folder read-only, the import of
//                                    PARAMS goes to %LOCALAPPDATA%\Q73_Fit, is logged and
//                                    selected, and the next Burn burns it; then 退出
//   ui_automation.exe --settings-mistakes STATION_FOLDER
//                                    only: a Q73_Fit.ini with serial=yes and tool_sha256=abc123
//                                    says so at start-up in the progress area and the log, and
//                                    a burn is refused; then 退出
//   ui_automation.exe --serial-and-tool STATION_FOLDER TOOL_SHA256
//                                    only: the serial-number row, the questions before a burn,
//                                    imports refused or odd, the approved flashloader.exe and
//                                    the record's pending lines (third_run.h); then 退出
//
// The station folder holds Q73_Fit.exe (running), the template, the simulator as
// flashloader.exe, Q72parameters.txt, short.txt (section 2 with 99 values), noquote.txt (a
// file the import refuses), bad.hex and good.hex. The first run's Q73_Fit.ini turns the
// serial-number row off: the window is its template's.
#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/ui/killed_window.h"
#include "tests/ui/report_run.h"
#include "tests/ui/third_run.h"
#include "tests/ui/ui_support.h"

using namespace q73::ui;

namespace {

// The log's first lines say where the burn record goes and which flashloader.exe may run;
// the commands' lines follow them.
constexpr int kFirst = 2;

struct ControlSpec {
  int id;
  const wchar_t* className;
  const wchar_t* text;
  RECT dialogUnits;  // left, top, width, height
  DWORD styles;      // The template's styles besides WS_CHILD and WS_VISIBLE.
};

// One control of a dialog template as the resource holds it.
struct TemplateItem {
  DWORD style = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  DWORD id = 0;
  std::wstring className;  // An ordinal class as its name: Button, Edit, Static, ListBox.
};

// Reads the controls of a DIALOGEX template.
std::vector<TemplateItem> ReadDialogTemplate(HMODULE module, int id) {
  std::vector<TemplateItem> items;
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(5));  // RT_DIALOG
  if (found == nullptr)
    return items;
  const auto* base = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
  const BYTE* p = base;
  auto word = [&p] {
    WORD w;
    memcpy(&w, p, 2);
    p += 2;
    return w;
  };
  auto dword = [&p] {
    DWORD d;
    memcpy(&d, p, 4);
    p += 4;
    return d;
  };
  auto text = [&p, &word] {  // sz_Or_Ord
    std::wstring value;
    WORD first = word();
    if (first == 0xFFFF) {
      const WORD ordinal = word();
      const wchar_t* names[] = {L"Button", L"Edit", L"Static", L"ListBox"};
      return ordinal >= 0x80 && ordinal <= 0x83 ? std::wstring(names[ordinal - 0x80])
                                                : L"#" + std::to_wstring(ordinal);
    }
    while (first != 0) {
      value.push_back(static_cast<wchar_t>(first));
      first = word();
    }
    return value;
  };
  word();   // version
  word();   // signature
  dword();  // help id
  dword();  // extended style
  const DWORD style = dword();
  const WORD count = word();
  p += 8;  // x, y, cx, cy
  text();  // menu
  text();  // class
  text();  // title
  if (style & DS_SETFONT) {
    p += 6;  // point size, weight, italic, charset
    text();
  }
  for (WORD i = 0; i < count; ++i) {
    p = base + ((p - base + 3) & ~3);
    TemplateItem item;
    dword();  // help id
    dword();  // extended style
    item.style = dword();
    item.x = static_cast<short>(word());
    item.y = static_cast<short>(word());
    item.cx = static_cast<short>(word());
    item.cy = static_cast<short>(word());
    item.id = dword();
    item.className = text();
    text();       // title
    p += word();  // creation data
    items.push_back(item);
  }
  return items;
}

void CheckControls(HWND main, HMODULE resources) {
  const ControlSpec controls[] = {
      {1000, L"Button", L"烧录", {273, 14, 40, 14}, BS_PUSHBUTTON | WS_TABSTOP},
      // With a horizontal scroll bar, so that a line wider than the log can be read whole.
      {1001,
       L"ListBox",
       L"",
       {7, 69, 306, 124},
       WS_BORDER | WS_VSCROLL | WS_HSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_TABSTOP},
      {-1, L"Static", L"参数HEX文件:", {17, 17, 45, 8}, SS_LEFT | WS_GROUP},
      {1002,
       L"Edit",
       L"",
       {64, 15, 131, 14},
       ES_LEFT | ES_READONLY | ES_MULTILINE | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
      {1003, L"Button", L"浏览...", {199, 14, 32, 14}, BS_PUSHBUTTON | WS_TABSTOP},
      {-1,
       L"Static",
       L"如果还没有参数HEX文件,可以导入从Sonavia保存的txt参数文件",
       {64, 32, 211, 8},
       SS_LEFT | WS_GROUP},
  };
  const std::vector<TemplateItem> items = ReadDialogTemplate(resources, 102);
  Check(items.size() == std::size(controls), L"template 102 has six controls");
  const std::vector<HWND> children = Children(main);
  // The six of the template, then the progress area's three, hidden while idle.
  Check(children.size() == 11, L"the main window has six controls and the progress area's five");
  for (size_t i = 6; i < children.size(); ++i) {
    Check(!IsWindowVisible(children[i]), L"the progress area is hidden while idle");
  }
  for (size_t i = 0; i < std::size(controls) && i < children.size(); ++i) {
    const ControlSpec& spec = controls[i];
    HWND control = children[i];  // Template order is creation order.
    const std::wstring name = std::wstring(L"control ") + std::to_wstring(i + 1) + L" " + spec.text;
    if (spec.id >= 0) {
      Check(GetDlgCtrlID(control) == spec.id, name + L": id " + std::to_wstring(spec.id));
    }
    Check(ClassOf(control) == spec.className, name + L": class " + spec.className,
          ClassOf(control));
    Check(Text(control) == spec.text, name + L": text", Text(control));
    if (i < items.size()) {
      const TemplateItem& item = items[i];
      Check(item.style == (WS_CHILD | WS_VISIBLE | spec.styles), name + L": template styles",
            std::to_wstring(item.style));
      Check(_wcsicmp(item.className.c_str(), spec.className) == 0 &&
                static_cast<WORD>(item.id) == static_cast<WORD>(spec.id),
            name + L": template class and id", item.className + L" " + std::to_wstring(item.id));
      Check(item.x == spec.dialogUnits.left && item.y == spec.dialogUnits.top &&
                item.cx == spec.dialogUnits.right && item.cy == spec.dialogUnits.bottom,
            name + L": template position and size in dialog units");
    }
    // The window maps position and size apart, as the dialog manager does.
    const RECT mapped = DialogUnitsToPixels(resources, spec.dialogUnits);
    const RECT expected{mapped.left, mapped.top, mapped.left + mapped.right,
                        mapped.top + mapped.bottom};
    RECT actual{};
    GetWindowRect(control, &actual);
    MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&actual), 2);
    const bool same = actual.left == expected.left && actual.top == expected.top &&
                      actual.right == expected.right && actual.bottom == expected.bottom;
    Check(same, name + L": position and size on screen",
          L"at " + std::to_wstring(actual.left) + L"," + std::to_wstring(actual.top) + L" to " +
              std::to_wstring(actual.right) + L"," + std::to_wstring(actual.bottom) +
              L", expected " + std::to_wstring(expected.left) + L"," +
              std::to_wstring(expected.top) + L" to " + std::to_wstring(expected.right) + L"," +
              std::to_wstring(expected.bottom));
  }
  const DWORD style = static_cast<DWORD>(GetWindowLongW(main, GWL_STYLE));
  const DWORD exStyle = static_cast<DWORD>(GetWindowLongW(main, GWL_EXSTYLE));
  Check((style & (WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_POPUP)) ==
                (WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_POPUP) &&
            (style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) == 0,
        L"main window: caption, system menu, sizing border, no minimise or maximise box");
  Check((exStyle & WS_EX_APPWINDOW) != 0, L"main window: a taskbar button of its own");
}

void CheckResources(HMODULE module) {
  Check(module != nullptr, L"the program's resources can be read");
  if (module == nullptr)
    return;
  HMENU menu = LoadMenuW(module, MAKEINTRESOURCEW(130));
  HMENU file = menu ? GetSubMenu(menu, 0) : nullptr;
  wchar_t text[256] = {};
  if (menu)
    GetMenuStringW(menu, 0, text, 256, MF_BYPOSITION);
  Check(std::wstring(text) == L"文件", L"menu 130: the File drop-down", text);
  Check(file && GetMenuItemCount(file) == 6, L"menu 130: six items");
  if (file) {
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_FTYPE;
    GetMenuItemInfoW(file, 0, TRUE, &info);
    Check((info.fType & MFT_SEPARATOR) != 0, L"menu 130: a separator first");
    GetMenuStringW(file, 1, text, 256, MF_BYPOSITION);
    Check(GetMenuItemID(file, 1) == 57665 && std::wstring(text) == L"退出",
          L"menu 130: 退出, 57665");
    GetMenuStringW(file, 2, text, 256, MF_BYPOSITION);
    Check(GetMenuItemID(file, 2) == 32778 && std::wstring(text) == L"导入txt参数文件",
          L"menu 130: 导入txt参数文件, 32778");
    GetMenuStringW(file, 3, text, 256, MF_BYPOSITION);
    GetMenuStringW(file, 4, text, 256, MF_BYPOSITION);
    Check(GetMenuItemID(file, 4) == 32780 && std::wstring(text) == L"查看参数",
          L"menu 130: 查看参数, 32780");
    GetMenuStringW(file, 3, text, 256, MF_BYPOSITION);
    Check(GetMenuItemID(file, 3) == 32779 && std::wstring(text) == L"打开烧录记录",
          L"menu 130: 打开烧录记录, 32779, after the other three");
  }
  wchar_t about[256] = {};
  LoadStringW(module, 101, about, 256);
  Check(std::wstring(about) == L"关于 Q73_Fit(&A)...", L"string 101: the About entry", about);
}

// The main window once it is shown: found by its caption it may still be making its
// controls, and a control looked up then would be another one or none.
HWND AppearedMainWindow(const wchar_t* caption) {
  HWND main = nullptr;
  WaitUntil(
      [&] {
        main = FindWindowW(L"#32770", caption);
        return main != nullptr && IsWindowVisible(main) != FALSE;
      },
      30000);
  Check(main != nullptr && IsWindowVisible(main), L"the main window appears with its caption");
  return IsWindowVisible(main) ? main : nullptr;
}

}  // namespace

// Keys through the dialog's own message loop, as a key press arrives; then the About box as
// a barrier: once it shows, the keys have been handled.
bool KeysHandled(HWND main, WPARAM key) {
  HWND burn = GetDlgItem(main, kBurn);
  PostMessageW(burn, WM_KEYDOWN, key, 0x00010001);
  PostMessageW(burn, WM_KEYUP, key, 0xC0010001);
  PostMessageW(main, WM_SYSCOMMAND, 0x0010, 0);
  HWND about = WaitForDialog(main, L"关于 Q73_Fit");
  if (about == nullptr)
    return false;
  CloseDialog(about);
  return WaitUntil([&] { return FindOwnedDialog(main, L"关于 Q73_Fit") == nullptr; }, kWait);
}

// Runs a program of the station and waits for it; its exit code, or -1.
int RunAndWait(const std::wstring& commandLine, int milliseconds) {
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  std::wstring line = commandLine;
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return -1;
  }
  DWORD code = static_cast<DWORD>(-1);
  if (WaitForSingleObject(process.hProcess, static_cast<DWORD>(milliseconds)) == WAIT_OBJECT_0) {
    GetExitCodeProcess(process.hProcess, &code);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

int CountMainWindows(const std::wstring& caption) {
  int count = 0;
  HWND window = nullptr;
  while ((window = FindWindowExW(nullptr, window, L"#32770", caption.c_str())) != nullptr) {
    ++count;
  }
  return count;
}

// A burn whose tool takes 40 seconds, longer than the 30 the window waits before it says so:
// the window answers all the while, tells at 30 s that the device must stay, refuses to close
// and to start a second programmer, keeps the file being burnt as it is, and shows the real
// outcome at the end. The station's Q73_Fit.ini is in the ANSI code page and names a Chinese
// folder for the record.
void LateBurn(HWND main, const std::wstring& station, const std::wstring& caption) {
  Check(KeysHandled(main, VK_RETURN) && IsWindow(main), L"Enter does not end the program");
  Check(KeysHandled(main, VK_ESCAPE) && IsWindow(main), L"Escape does not end the program");

  const std::wstring output = station + L"\\dst_q73_parameters.hex";
  Command(main, kImport);
  Check(ChooseInFileDialog(main, station + L"\\Q72parameters.txt"), L"Import: the example");
  Check(WaitUntil([&] { return LogCount(main) == kFirst + 2; }, kWait), L"Import logs its lines");
  const std::string burntBytes = ReadFileBytes(output);
  HWND burn = GetDlgItem(main, kBurn);
  HWND browse = GetDlgItem(main, kBrowse);
  const std::vector<HWND> children = WindowControls(main);
  HWND progressBar = children.size() > 6 ? children[6] : nullptr;
  HWND elapsed = children.size() > 7 ? children[7] : nullptr;
  HWND outcome = children.size() > 8 ? children[8] : nullptr;
  HWND counts = children.size() > 9 ? children[9] : nullptr;
  // serial=required: 烧录 with an empty field is refused, and the field asks for one in red.
  Click(main, kBurn);
  HWND required = WaitForDialog(main, L"Q73_Fit");
  Check(BoxText(required) ==
            L"没有开始烧录:请先输入或扫描设备序列号(Q73_Fit.ini 中 serial=required)。",
        L"serial=required: 烧录 without a serial number is refused", BoxText(required));
  if (required)
    CloseDialog(required);
  const std::vector<HWND> controls = Children(main);
  Check(std::find_if(controls.begin(), controls.end(),
                     [](HWND c) { return Text(c) == L"请输入或扫描设备序列号"; }) != controls.end(),
        L"and the field asks for one");
  SendMessageW(GetDlgItem(main, kSerial), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"LATE1"));
  const int before = LogCount(main);

  Click(main, kBurn);
  const DWORD started = GetTickCount();
  Check(WaitUntil([&] { return LogCount(main) == before + 1; }, kWait) &&
            LogLine(main, before) == L"烧录:" + output + L"  设备:序列号 LATE1",
        L"the 烧录: line, naming the device, is there while the tool runs",
        [&] { return std::wstring(LogLine(main, before)); });
  Check(WaitUntil([&] { return CountProcesses(L"flashloader.exe") == 1; }, kWait),
        L"one flashloader.exe runs");
  Check(IsWindowVisible(progressBar), L"the progress bar shows during the burn");
  Check(!IsWindowEnabled(burn) && !IsWindowEnabled(browse),
        L"烧录 and 浏览... are disabled during the burn");

  // Closing is refused with a box that says why; the window stays.
  PostMessageW(main, WM_CLOSE, 0, 0);
  HWND box = WaitForDialog(main, L"Q73_Fit");
  bool says = false;
  for (HWND child : box ? Children(box) : std::vector<HWND>{}) {
    says = says || Text(child).rfind(L"flashloader.exe 正在写入助听器,已运行 ", 0) == 0;
  }
  Check(says, L"closing during the burn is refused with the reason");
  if (box)
    CloseDialog(box);
  // Under Wine a box closed from outside leaves its loop only at its next message, up to 2 s
  // later: the window must still be there after that.
  Check(HoldsFor([&] { return IsWindow(main) && IsWindowVisible(main); }, 2500),
        L"the window stays after the close request");
  // A log-off or shut-down asks the window first: it says no while the tool writes.
  DWORD_PTR mayEnd = 1;
  const LRESULT answered = SendMessageTimeoutW(main, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF,
                                               SMTO_ABORTIFHUNG, 5000, &mayEnd);
  Check(answered != 0 && mayEnd == 0, L"a log-off waits while the tool writes the device");

  // A second start of the program leaves one window.
  Check(RunAndWait(L"\"" + station + L"\\Q73_Fit.exe\"", kWait) == 0,
        L"a second Q73_Fit.exe ends by itself");
  Check(CountMainWindows(caption) == 1, L"one main window after a second start");

  // q73fit while the window's tool runs: refused with exit code 5, no second programmer.
  // (With a serial number: the station's Q73_Fit.ini requires one of q73fit too.)
  Check(RunAndWait(
            L"\"" + station + L"\\q73fit.exe\" burn \"" + station + L"\\good.hex\" --serial LATE2",
            kWait) == 5,
        L"q73fit.exe burn exits 5 while the window's tool runs");
  Check(CountProcesses(L"flashloader.exe") == 1, L"and starts no second flashloader.exe");
  // Nor can q73fit replace the file being burnt.
  Check(RunAndWait(L"\"" + station + L"\\q73fit.exe\" import \"" + station +
                       L"\\short.txt\" --output \"" + output + L"\"",
                   kWait) == 1,
        L"q73fit.exe import onto the file being burnt fails");
  Check(ReadFileBytes(output) == burntBytes, L"the file being burnt is unchanged");

  // Until the tool ends, the window's thread answers within 100 ms every time.
  Answering answering;
  while (GetTickCount() - started < 33000) {
    answering.Ask(main, started, [] { return CountProcesses(L"flashloader.exe") == 1; });
  }
  Check(answering.asked >= 100 && answering.slow == 0,
        L"the window answered within 100 ms throughout the burn", answering.Told());
  // At 33 s: the amber warning, no failure, the commands still off.
  const std::wstring amber = L"flashloader.exe 在 30 秒后仍在运行,请不要取下设备";
  Check(LogCount(main) == before + 2 && LogLine(main, before + 1) == amber,
        L"at 33 s the log says the tool still runs and the device must stay",
        LogLine(main, before + 1));
  Check(IsWindowVisible(outcome) && Text(outcome) == amber, L"the outcome area says so too",
        Text(outcome));
  Check(IsWindowVisible(elapsed) && Text(elapsed).rfind(L"已用 3", 0) == 0,
        L"the seconds go on counting", Text(elapsed));
  Check(!IsWindowEnabled(burn) && !IsWindowEnabled(browse), L"the commands stay disabled");
  Screenshot(station, L"late-burn-amber");

  Check(WaitUntil([&] { return LogCount(main) == before + 3; }, 30000) &&
            LogLine(main, before + 2) == L"完成烧录:" + output + L"  设备:序列号 LATE1",
        L"the real end is told: 完成烧录:, with the device",
        [&] { return std::wstring(LogLine(main, before + 2)); });
  Check(WaitUntil([&] { return IsWindowEnabled(burn) && IsWindowEnabled(browse); }, kWait),
        L"烧录 and 浏览... are enabled again after the burn");
  Check(IsWindowVisible(outcome) && Text(outcome) == L"烧录成功:dst_q73_parameters.hex",
        L"the outcome shows green at a glance", Text(outcome));
  HWND source = children.size() > 10 ? children[10] : nullptr;
  Check(source != nullptr && IsWindowVisible(source) &&
            Text(source) == L"设备:序列号\u00A0LATE1;参数文件:Q72parameters.txt",
        L"and names the device and the parameter file below it", source ? Text(source) : L"");
  std::wstring shown = counts ? Text(counts) : L"";
  std::erase(shown, L'\r');
  Check(IsWindowVisible(counts) && shown == L"今天成功 1 次\n今天失败 0 次",
        L"today's counts count the late success once", shown);
  Screenshot(station, L"late-burn-succeeded");
  Check(WaitUntil([&] { return !ReadFileBytes(station + L"\\image.txt").empty(); }, kWait),
        L"the tool's writes after the close request succeeded: it programmed the device");

  // The record, in the folder the ANSI settings file names: two lines for the attempt.
  const std::string record = ReadFileBytes(FindRecord(station + L"\\记录"));
  Check(record.find(",LATE1,,,") != std::string::npos, L"the record names the device");
  Check(record.find(",超时,,") != std::string::npos &&
            record.find(",成功,0,") != std::string::npos &&
            record.find("30 秒后结束") != std::string::npos,
        L"the record in 记录\\ holds the time-out line and the real end");

  Command(main, kExit);
  Check(WaitUntil([&] { return !IsWindow(main); }, kWait), L"退出 closes the main window");
}

// The import when the program's folder takes no new file: the output lands in the user's own
// data folder, and everything else goes on as usual.
void ImportElsewhere(HWND main, const std::wstring& params) {
  wchar_t* localAppData = nullptr;
  SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &localAppData);
  const std::wstring output = std::wstring(localAppData) + L"\\Q73_Fit\\dst_q73_parameters.hex";
  CoTaskMemFree(localAppData);

  Command(main, kImport);
  Check(ChooseInFileDialog(main, params), L"Import: the example is chosen");
  Check(WaitUntil([&] { return LogCount(main) == kFirst + 2; }, kWait), L"Import logs two lines");
  Check(LogLine(main, kFirst + 0) == L"生成了参数的HEX文件:" + output,
        L"log: 生成了参数的HEX文件: with the per-user path", LogLine(main, kFirst + 0));
  Check(Text(GetDlgItem(main, kPath)) == output, L"Import: the path field shows the per-user file",
        Text(GetDlgItem(main, kPath)));
  Check(
      ReadFileBytes(output).find(":10B00000145D25670B0DD8231C1D1E160E21220A") != std::string::npos,
      L"Import: the per-user dst_q73_parameters.hex holds section 0");
  Click(main, kBurn);
  Check(WaitUntil([&] { return LogCount(main) == kFirst + 4; }, 40000), L"Burn logs two lines");
  Check(LogLine(main, kFirst + 3) == L"完成烧录:" + output,
        L"log: 完成烧录: with the per-user file", LogLine(main, kFirst + 3));
  Command(main, kExit);
  Check(WaitUntil([&] { return !IsWindow(main); }, kWait), L"退出 closes the main window");
}

// Q73_Fit.ini with an unreadable serial= and a tool_sha256 without a SHA-256: told at start-up
// where the technician looks, the serial number required, and no tool run.
void SettingsMistakes(HWND main, const std::wstring& station) {
  HWND outcome = ControlAt(main, kOutcome);
  HWND source = ControlAt(main, kSource);
  Check(outcome != nullptr && IsWindowVisible(outcome) &&
            Text(outcome) == L"Q73_Fit.ini 需要改正(见日志)",
        L"at start-up the progress area says Q73_Fit.ini needs mending",
        outcome ? Text(outcome) : L"");
  Check(source != nullptr && IsWindowVisible(source) &&
            Text(source) == L"serial=yes 读不懂,按 required 处理;tool_sha256 没有可用的值,不能烧录",
        L"and below it what", source ? Text(source) : L"");
  const std::wstring noTool =
      L"Q73_Fit.ini 中的 tool_sha256 没有一个可用的 SHA-256,改正之前任何 flashloader.exe "
      L"都不能烧录";
  Check(WaitUntil([&] { return LogCount(main) >= 5; }, kWait) &&
            LogLine(main, 1) == L"flashloader.exe:" + noTool &&
            LogLine(main, 2) == L"Q73_Fit.ini 中这些值读不懂,没有使用:tool_sha256=abc123" &&
            LogLine(main, 3).starts_with(
                L"Q73_Fit.ini 中 serial=yes 读不懂,按 serial=required 处理") &&
            LogLine(main, 4) == noTool,
        L"the log says each, whole",
        [&] { return std::wstring(LogLine(main, 1) + L" | " + LogLine(main, 3)); });
  Screenshot(station, L"settings-mistakes");
  Command(main, kImport);
  Check(ChooseInFileDialog(main, station + L"\\Q72parameters.txt"), L"Import: the example");
  Check(WaitUntil([&] { return !Text(GetDlgItem(main, kPath)).empty(); }, kWait),
        L"the import is selected");
  SendMessageW(GetDlgItem(main, kSerial), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"SN1"));
  const int before = LogCount(main);
  Click(main, kBurn);
  HWND box = WaitForDialog(main, L"Q73_Fit");
  Check(BoxText(box) == L"没有开始烧录:" + noTool + L"。", L"a burn is refused with that reason",
        BoxText(box));
  if (box)
    CloseDialog(box);
  Check(LinesSince(main, before) == std::vector<std::wstring>{L"没有开始烧录:" + noTool + L"。"},
        L"the log says so, without 烧录:");
  Check(CountProcesses(L"flashloader.exe") == 0, L"no flashloader.exe started");
  Command(main, kExit);
  Check(WaitUntil([&] { return !IsWindow(main); }, kWait), L"退出 closes the main window");
}

// The third run: the window with its serial-number row, and a Q73_Fit.ini that approves the
// station's flashloader.exe by its SHA-256.
void SerialAndTool(HWND main, const Station& station) {
  Check(WaitUntil([&] { return LogCount(main) == kFirst; }, kWait) &&
            LogLine(main, 0).starts_with(L"烧录记录:" + station.records + L"\\burns-"),
        L"the log starts with where the burn record goes",
        [&] { return std::wstring(LogLine(main, 0)); });
  Check(LogLine(main, 1) == L"flashloader.exe:只运行 Q73_Fit.ini 中 tool_sha256 认可的 1 个版本",
        L"then that only the approved flashloader.exe runs", LogLine(main, 1));
  SerialRow(main, station);
  ImportsAndQuestions(main, station);
  ToolAndRecord(main, station);
  Command(main, kExit);
  Check(WaitUntil([&] { return !IsWindow(main); }, kWait), L"退出 closes the main window");
}

int wmain(int argc, wchar_t** argv) {
  if (argc == 3 && std::wstring(argv[1]) == L"--opened") {
    // The stand-in for the browser: what it was asked to open, into opened.txt beside it, and
    // when it started into opened-at.txt, so that a late start can be told from none.
    const DWORD startedAt = GetTickCount();
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring folder(self);
    folder.resize(folder.rfind(L'\\'));
    WriteFileBytes(folder + L"\\opened-at.txt", std::to_string(startedAt));
    return WriteFileBytes(folder + L"\\opened.txt", Utf8(argv[2])) ? 0 : 1;
  }
  // The run's name: its option without the dashes, or "first".
  BeginRun(argc > 2 && std::wstring(argv[1]).starts_with(L"--") ? std::wstring(argv[1]).substr(2)
                                                                : L"first");
  if (argc == 3 && std::wstring(argv[1]) == L"--report") {
    HWND main = AppearedMainWindow(kCaption);
    if (main != nullptr) {
      WaitUntil([&] { return LogCount(main) >= 2; }, kWait);
      ProductionReport(main, argv[2]);
      Command(main, kExit);
    }
    return Summary();
  }
  if (argc == 3 && std::wstring(argv[1]) == L"--import-elsewhere") {
    HWND main = AppearedMainWindow(L"Q73验配参数烧录软件-www.example.com");
    if (main != nullptr) {
      ImportElsewhere(main, argv[2]);
    }
    return Summary();
  }
  const bool killedBurn = argc == 3 && std::wstring(argv[1]) == L"--kill-during-a-burn";
  const bool followed = argc == 3 && std::wstring(argv[1]) == L"--follow-after-restart";
  if (killedBurn || followed) {
    HWND main = AppearedMainWindow(kCaption);
    if (main != nullptr) {
      (killedBurn ? KillDuringABurn : FollowAfterRestart)(main, argv[2]);
    }
    return Summary();
  }
  const bool lateBurn = argc == 3 && std::wstring(argv[1]) == L"--late-burn";
  const bool settingsMistakes = argc == 3 && std::wstring(argv[1]) == L"--settings-mistakes";
  const bool serialAndTool = argc == 4 && std::wstring(argv[1]) == L"--serial-and-tool";
  if (argc != 2 && !lateBurn && !serialAndTool && !settingsMistakes) {
    std::printf(
        "usage: ui_automation STATION_FOLDER | --appears | --late-burn STATION_FOLDER | "
        "--settings-mistakes STATION_FOLDER | --serial-and-tool STATION_FOLDER TOOL_SHA256 | "
        "--report STATION_FOLDER | --opened PATH | --kill-during-a-burn STATION_FOLDER | "
        "--follow-after-restart STATION_FOLDER\n");
    return 2;
  }
  const bool appearsOnly = std::wstring(argv[1]) == L"--appears";
  const std::wstring station = argv[lateBurn || serialAndTool || settingsMistakes ? 2 : 1];
  const std::wstring output = station + L"\\dst_q73_parameters.hex";
  const std::wstring caption = kCaption;

  HWND main = AppearedMainWindow(caption.c_str());
  if (main == nullptr) {
    return Summary();
  }
  if (lateBurn) {
    LateBurn(main, station, caption);
    return Summary();
  }
  if (serialAndTool) {
    SerialAndTool(main, {station, station + L"\\records", argv[3]});
    return Summary();
  }
  if (settingsMistakes) {
    SettingsMistakes(main, station);
    return Summary();
  }
  if (appearsOnly) {
    Command(main, kExit);
    Check(WaitUntil([&] { return !IsWindow(main); }, kWait), L"退出 closes the main window");
    return Summary();
  }

  HMODULE resources =
      LoadLibraryExW((station + L"\\Q73_Fit.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  CheckControls(main, resources);
  CheckResources(resources);
  {
    // serial=off: no serial-number row, and the window as large as its template.
    RECT frame{};
    GetWindowRect(main, &frame);
    const RECT templateFrame = TemplateFrame(resources);
    Check(GetDlgItem(main, kSerial) == nullptr &&
              frame.bottom - frame.top == templateFrame.bottom - templateFrame.top &&
              frame.right - frame.left == templateFrame.right - templateFrame.left,
          L"serial=off: no serial-number row, the window its template's size");
  }
  Check(Text(GetDlgItem(main, kPath)).empty(), L"the path field starts empty");
  GUITHREADINFO focus{};
  focus.cbSize = sizeof(focus);
  GetGUIThreadInfo(GetWindowThreadProcessId(main, nullptr), &focus);
  Check(focus.hwndFocus == GetDlgItem(main, kBurn), L"the keyboard focus starts on 烧录");
  Check(WaitUntil([&] { return LogCount(main) == kFirst; }, kWait) &&
            LogLine(main, 0).rfind(L"烧录记录:" + station + L"\\records\\burns-", 0) == 0,
        L"the log starts with where the burn record goes",
        [&] { return std::wstring(LogLine(main, 0)); });
  Check(LogLine(main, 1) == L"flashloader.exe:不检查版本(Q73_Fit.ini 中没有 tool_sha256)",
        L"then that any flashloader.exe may run", LogLine(main, 1));

  // About, through the system menu's command.
  PostMessageW(main, WM_SYSCOMMAND, 0x0010, 0);
  HWND about = WaitForDialog(main, L"关于 Q73_Fit");
  Check(about != nullptr, L"the About box opens");
  if (about) {
    Check(HasChildText(about, L"Q73_Fit，版本 1.0"), L"the About box names the version");
    Check(CloseDialog(about), L"the About box closes");
  }

  // Burn without a path.
  Click(main, kBurn);
  HWND box = WaitForDialog(main, L"Q73_Fit");
  Check(box != nullptr && HasChildText(box, L"先选择Hex 文件"),
        L"Burn without a path: 先选择Hex 文件");
  if (box)
    CloseDialog(box);
  Check(LogCount(main) == kFirst + 0, L"Burn without a path leaves the log alone");

  // Browse.
  Click(main, kBrowse);
  const std::wstring bad = station + L"\\bad.hex";
  Check(ChooseInFileDialog(main, bad), L"Browse: a file is chosen in the dialog");
  Check(WaitUntil([&] { return Text(GetDlgItem(main, kPath)) == bad; }, kWait),
        L"Browse: the path field shows the chosen file",
        [&] { return std::wstring(Text(GetDlgItem(main, kPath))); });

  // Not Intel HEX: asked first. Yes, and the simulator refuses it; the log says why.
  Click(main, kBurn);
  HWND notHex = WaitForDialog(main, L"Q73_Fit");
  Check(BoxText(notHex) ==
            L"这不是有效的 Intel HEX 文件(第 1 行:校验和错误:应为 40,实为 41)。仍要烧录吗?",
        L"burning a file that is not Intel HEX asks first", BoxText(notHex));
  if (notHex)
    CloseDialog(notHex, IDYES);
  Check(WaitUntil([&] { return LogCount(main) == kFirst + 4; }, 40000),
        L"Burn of an invalid file logs four lines",
        [&] { return std::wstring(std::to_wstring(LogCount(main))); });
  Check(LogLine(main, kFirst + 0) == L"烧录:" + bad, L"log: 烧录: with the path",
        LogLine(main, kFirst + 0));
  Check(LogLine(main, kFirst + 1) == L"烧录出错,请重试,或者手动运行flashloader.exe",
        L"log: the failure line", LogLine(main, kFirst + 1));
  Check(LogLine(main, kFirst + 2) == L"原因:flashloader.exe 返回了退出码 1", L"log: the reason",
        LogLine(main, kFirst + 2));
  Check(LogLine(main, kFirst + 3).rfind(L"flashloader.exe 的最后输出:", 0) == 0 &&
            LogLine(main, kFirst + 3).find(L"校验和错误") != std::wstring::npos,
        L"log: what the tool said last", LogLine(main, kFirst + 3));

  // Import the example.
  Command(main, kImport);
  Check(ChooseInFileDialog(main, station + L"\\Q72parameters.txt"),
        L"Import: the example is chosen");
  Check(WaitUntil([&] { return LogCount(main) == kFirst + 6; }, kWait), L"Import logs two lines");
  Check(LogLine(main, kFirst + 4) == L"生成了参数的HEX文件:" + output,
        L"log: 生成了参数的HEX文件: with the path", LogLine(main, kFirst + 4));
  Check(LogLine(main, kFirst + 5) == L"参数文件:" + station + L"\\Q72parameters.txt",
        L"log: 参数文件: with the parameter file", LogLine(main, kFirst + 5));
  Check(Text(GetDlgItem(main, kPath)) == output, L"Import: the path field shows the output");
  {
    // The path is longer than the field: its end, the file's name, is what shows.
    HWND field = GetDlgItem(main, kPath);
    RECT client{};
    GetClientRect(field, &client);
    const LRESULT at = SendMessageW(field, EM_POSFROMCHAR, output.size() - 1, 0);
    const int x = static_cast<short>(LOWORD(at));
    Check(at != -1 && x >= 0 && x < client.right, L"the path field shows the file's name",
          std::to_wstring(x) + L" of " + std::to_wstring(client.right));
  }
  // 查看参数: the six memories of the import, and where it came from.
  Command(main, kReview);
  HWND review = WaitForDialog(main, L"查看参数:dst_q73_parameters.hex");
  Check(review != nullptr, L"查看参数 opens the review of the selected file");
  if (review) {
    const std::wstring facts = Text(GetDlgItem(review, 1010));
    Check(facts.find(L"导入自参数文件:" + station + L"\\Q72parameters.txt") != std::wstring::npos,
          L"the review names the parameter file", facts);
    HWND grid = GetDlgItem(review, 1011);
    DWORD_PTR rows = 0;
    SendMessageTimeoutW(grid, LVM_GETITEMCOUNT, 0, 0, SMTO_ABORTIFHUNG, 5000, &rows);
    Check(rows == 36, L"the grid holds six rows of 16 values for each of the six memories",
          std::to_wstring(rows));
    Screenshot(station, L"review");
    CloseDialog(review);
  }
  const std::string imported = ReadFileBytes(output);
  Check(imported.find(":10B00000145D25670B0DD8231C1D1E160E21220A") != std::string::npos,
        L"Import: dst_q73_parameters.hex holds section 0");

  // Burn the import's output with the simulator.
  Click(main, kBurn);
  Check(WaitUntil([&] { return LogCount(main) == kFirst + 8; }, 40000), L"Burn logs two lines");
  Check(LogLine(main, kFirst + 6) == L"烧录:" + output, L"log: 烧录: with the output",
        LogLine(main, kFirst + 6));
  Check(LogLine(main, kFirst + 7) == L"完成烧录:" + output, L"log: 完成烧录: with the output",
        LogLine(main, kFirst + 7));
  // Today's counts beside the outcome, from the record: the failure above and this success.
  HWND counts = ControlAt(main, kCounts);
  std::wstring shown = counts ? Text(counts) : L"";
  std::erase(shown, L'\r');
  Check(counts != nullptr && IsWindowVisible(counts) && shown == L"今天成功 1 次\n今天失败 1 次",
        L"today's counts from the record", shown);

  // A section with 99 values: the box, and a log line that says it kept the template's.
  Command(main, kImport);
  Check(ChooseInFileDialog(main, station + L"\\short.txt"), L"Import: the short file is chosen");
  box = WaitForDialog(main, L"格式不对");
  Check(box != nullptr, L"a section with 99 values shows 格式不对");
  if (box)
    CloseDialog(box);
  Check(WaitUntil([&] { return LogCount(main) == kFirst + 11; }, kWait),
        L"the import still logs its lines, and one for the section");
  Check(LogLine(main, kFirst + 10) == L"mem2 格式不对(不是 100 个数值),该区保留了模板中的值",
        L"log: mem2 kept the template's values", LogLine(main, kFirst + 10));
  const std::string shortOutput = ReadFileBytes(output);
  Check(shortOutput.find(":10C000000000000000000000000000000000000030\r\n") != std::string::npos,
        L"section 2 keeps the template's lines");
  Check(shortOutput.find(":10B00000145D25670B0DD8231C1D1E160E21220A") != std::string::npos,
        L"section 0 is still replaced");

  // A failed import leaves no file selected: 烧录 asks for one.
  Command(main, kImport);
  Check(ChooseInFileDialog(main, station + L"\\noquote.txt"),
        L"Import: a parameter file without quotes is chosen");
  box = WaitForDialog(main, L"Q73_Fit");
  Check(box != nullptr, L"the failed import says so");
  if (box)
    CloseDialog(box);
  Check(WaitUntil([&] { return Text(GetDlgItem(main, kPath)).empty(); }, kWait),
        L"a failed import clears the path field");
  Check(LogLine(main, LogCount(main) - 1) == L"导入失败:" + station + L"\\noquote.txt",
        L"log: 导入失败: with the parameter file", LogLine(main, LogCount(main) - 1));
  Click(main, kBurn);
  box = WaitForDialog(main, L"Q73_Fit");
  Check(box != nullptr && HasChildText(box, L"先选择Hex 文件"),
        L"after a failed import, Burn asks for a file");
  if (box)
    CloseDialog(box);

  // Every burn so far is in the record (the station's Q73_Fit.ini points it at records\\):
  // the failed one and the successful one.
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW((station + L"\\records\\burns-*.csv").c_str(), &found);
  Check(search != INVALID_HANDLE_VALUE, L"the burn record is in the record folder");
  if (search != INVALID_HANDLE_VALUE) {
    FindClose(search);
    const std::string record = ReadFileBytes(station + L"\\records\\" + found.cFileName);
    size_t lines = 0;
    for (const char c : record)
      lines += c == '\n';
    Check(lines == 3, L"the record holds its header and a line for each of the two burns",
          std::to_wstring(lines));
    Check(record.find(",失败,1,") != std::string::npos &&
              record.find(",成功,0,") != std::string::npos,
          L"the record names a failure with exit code 1 and a success with 0");
  }

  // The blank template is no fitting: 烧录 asks, and No starts nothing.
  Click(main, kBrowse);
  Check(ChooseInFileDialog(main, station + L"\\q73_parameters.hex"), L"Browse: the template");
  const int beforeQuestion = LogCount(main);
  Click(main, kBurn);
  HWND question = WaitForDialog(main, L"Q73_Fit");
  Check(BoxText(question) == L"这是空白模板 q73_parameters.hex,不是验配参数。仍要烧录吗?",
        L"burning the blank template asks first", BoxText(question));
  if (question) {
    PostMessageW(question, WM_COMMAND, IDNO, 0);
    WaitUntil([&] { return !IsWindow(question); }, kWait);
  }
  Check(HoldsFor(
            [&] {
              return LogCount(main) == beforeQuestion && CountProcesses(L"flashloader.exe") == 0;
            },
            1000),
        L"answered No, nothing starts and nothing is logged",
        [&] { return std::wstring(LastLogLine(main)); });

  // The example imported again (the output now holds short.txt's import, which would ask):
  // the log has 13 lines or more; a Burn clears it first and leaves 2, the next makes 4.
  Command(main, kImport);
  Check(ChooseInFileDialog(main, station + L"\\Q72parameters.txt"), L"Import: the example again");
  Check(WaitUntil(
            [&] {
              return LogLine(main, LogCount(main) - 1) ==
                     L"参数文件:" + station + L"\\Q72parameters.txt";
            },
            10000),
        L"the example is imported again");
  for (int expected : {2, 4}) {
    Click(main, kBurn);
    Check(WaitUntil([&] { return LogCount(main) == expected; }, 40000),
          L"after a Burn the log holds " + std::to_wstring(expected) + L" lines",
          [&] { return std::wstring(std::to_wstring(LogCount(main))); });
  }

  // The record held by another program as a spreadsheet holds it (others may read, nobody
  // may write): two burns wait beside it, and the next burn after it is let go moves them in.
  const std::wstring recordPath = FindRecord(station + L"\\records");
  std::wstring pendingPath = recordPath;
  pendingPath.replace(pendingPath.size() - 4, 4, L".pending.csv");
  auto lines = [](const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  };
  const int recordLines = lines(ReadFileBytes(recordPath));
  HANDLE spreadsheet = CreateFileW(recordPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
  Check(spreadsheet != INVALID_HANDLE_VALUE, L"a helper holds the record as a spreadsheet does");
  for (int burn = 1; burn <= 3; ++burn) {
    if (burn == 3) {
      CloseHandle(spreadsheet);
    }
    const int logged = LogCount(main);
    Click(main, kBurn);
    Check(WaitUntil(
              [&] {
                return LogCount(main) >= logged + 2 &&
                       LogLine(main, logged + 1) == L"完成烧录:" + output;
              },
              40000),
          L"burn " + std::to_wstring(burn) + L" while the record is held succeeds");
    // Every line of the burn is logged once 烧录 is enabled again.
    WaitIdle(main);
    const bool keptBeside =
        LogCount(main) == logged + 3 &&
        LogLine(main, logged + 2) ==
            L"烧录记录正被另一个程序打开(例如表格软件),这一行先记在旁边:" + pendingPath;
    Check(keptBeside == (burn < 3),
          burn < 3 ? L"the log says the line is kept beside the record"
                   : L"once let go, the line goes into the record",
          LogLine(main, logged + 2));
  }
  Check(GetFileAttributesW(pendingPath.c_str()) == INVALID_FILE_ATTRIBUTES,
        L"the pending file is gone");
  const std::string record = ReadFileBytes(recordPath);
  Check(lines(record) == recordLines + 3, L"the record holds the three burns",
        std::to_wstring(lines(record) - recordLines));
  size_t previous = 0;
  bool inOrder = true;
  for (size_t at = record.size(), line = 0; line < 4 && at > 0; ++line) {
    const size_t start = record.rfind('\n', at - 2) + 1;
    const size_t time = start;  // Each line starts with its start time.
    if (previous != 0 && record.compare(time, 25, record, previous, 25) > 0) {
      inOrder = false;
    }
    previous = time;
    at = start;
  }
  Check(inOrder, L"in the order they were burnt");

  // Past 20 lines the newest line is still in sight: imports add lines and clear nothing.
  while (LogCount(main) < 20) {
    const int logged = LogCount(main);
    Command(main, kImport);
    if (!ChooseInFileDialog(main, station + L"\\Q72parameters.txt") ||
        !WaitUntil([&] { return LogCount(main) == logged + 2; }, kWait)) {
      break;
    }
  }
  {
    HWND log = GetDlgItem(main, 1001);
    RECT client{};
    GetClientRect(log, &client);
    const LRESULT top = SendMessageW(log, LB_GETTOPINDEX, 0, 0);
    const LRESULT height = SendMessageW(log, LB_GETITEMHEIGHT, 0, 0);
    const int visible = height > 0 ? static_cast<int>(client.bottom / height) : 0;
    Check(LogCount(main) >= 20 && top + visible >= LogCount(main),
          L"after 20 lines the log shows its newest line",
          std::to_wstring(LogCount(main)) + L" lines, top " + std::to_wstring(top) + L", " +
              std::to_wstring(visible) + L" visible");
    Screenshot(station, L"log-newest-line");
  }

  // 退出 ends the program.
  Command(main, kExit);
  Check(WaitUntil([&] { return !IsWindow(main); }, kWait), L"退出 closes the main window");

  return Summary();
}
