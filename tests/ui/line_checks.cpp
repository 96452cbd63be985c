// The line run: every key as a keyboard or a scanner sends it, through the system's input
// queue to the window in front; every check waits for its effect.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/ui/line_run.h"
#include "tests/ui/ui_support.h"

namespace q73::ui {

namespace {

constexpr int kToolMilliseconds = 1000;  // FLASHSIM_RUN_MS of the run.
constexpr int kBackToBack = 30;
constexpr int kBareStarts = 10;
constexpr int kStraddling = 100;

// A device's label as the scanner types it: ]d2, (01), (21), GS, (10), GS, (17).
std::wstring Label(int device, const std::wstring& lot = L"L2612C",
                   const std::wstring& gtin = L"04012345678901") {
  wchar_t serial[16];
  std::swprintf(serial, 16, L"QF%06d", device);
  return L"]d201" + gtin + L"21" + serial +
         L"\x1D"
         L"10" +
         lot +
         L"\x1D"
         L"17271231";
}
std::wstring Serial(int device) {
  wchar_t serial[16];
  std::swprintf(serial, 16, L"QF%06d", device);
  return serial;
}
// As the field shows it: GS as ␝.
std::wstring Shown(std::wstring label) {
  std::replace(label.begin(), label.end(), L'\x1D', L'\x241D');
  return label;
}
// What the parts beside the field start with for a device read.
std::wstring PartsOf(int device) {
  return L"序列号\u00A0" + Serial(device) + L"  GTIN\u00A004012345678901";
}

struct LineStation {
  HWND main;
  HWND field;
  HWND parts;
  HWND next;
  std::wstring station;
  std::wstring Path(const std::wstring& name) const { return station + L"\\" + name; }
  // Whether the tool started (or programmed) since the last call: its file there and written
  // whole, the tool no longer holding it. The file goes as it is seen, so that a file seen while
  // the tool still wrote it is never taken for the next device's.
  bool Took(const wchar_t* name) const {
    const HANDLE file = CreateFileW(Path(name).c_str(), GENERIC_READ | DELETE, 0, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      return false;
    }
    CloseHandle(file);
    return true;
  }
  bool ToolStarted() const { return Took(L"tool-args.txt"); }
  // The device read in the field, ready for one Enter.
  bool Ready(int device) const {
    return Text(field) == Shown(Label(device)) && Said(parts).starts_with(PartsOf(device));
  }
  bool Succeeded(int device) const { return OutcomeLine(main) == L"烧录成功 " + Serial(device); }
};

std::vector<std::string> RecordedSerials(const std::wstring& record) {
  std::vector<std::string> serials;
  for (const std::string& line : RecordLines(record)) {
    serials.push_back(RecordField(record, line, "设备序列号") +
                      (RecordField(record, line, "结果") == "成功" ? "" : "!"));
  }
  return serials;
}

// Milliseconds since the first call, to the millisecond.
double Now() {
  static LARGE_INTEGER frequency{};
  static LARGE_INTEGER start{};
  if (frequency.QuadPart == 0) {
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
  }
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  return (now.QuadPart - start.QuadPart) * 1000.0 / frequency.QuadPart;
}

// Polls every 2 ms: for the figures, where 50 ms would swamp what is measured.
bool Until(const std::function<bool()>& condition, int milliseconds) {
  const double end = Now() + milliseconds;
  while (Now() < end) {
    if (condition())
      return true;
    Sleep(2);
  }
  return condition();
}

bool MenuShown() {
  HWND menu = nullptr;
  while ((menu = FindWindowExW(nullptr, menu, L"#32768", nullptr)) != nullptr) {
    if (IsWindowVisible(menu))
      return true;
  }
  return false;
}

void ClickAt(POINT at) {
  INPUT input[3] = {};
  for (INPUT& i : input)
    i.type = INPUT_MOUSE;
  const int width = GetSystemMetrics(SM_CXSCREEN) - 1;
  const int height = GetSystemMetrics(SM_CYSCREEN) - 1;
  input[0].mi.dx = at.x * 65535 / width;
  input[0].mi.dy = at.y * 65535 / height;
  input[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  input[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  input[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(3, input, sizeof(INPUT));
}

void LabelRules(const LineStation& line) {
  // With udi_ais a text without the label's identifiers is refused: a serial number alone, as a
  // scan cut in two leaves its tail.
  Scan(L"QF260409");
  Check(WaitUntil([&] { return Said(line.parts).starts_with(L"没有读到完整的标签:"); }, kWait),
        L"udi_ais: a serial number alone is no label", Said(line.parts));
  const size_t recorded = RecordLines(FindRecord(line.Path(L"records-line"))).size();
  PressEnter();  // Reads it again, and burns nothing.
  Click(line.main, kBurn);
  Check(WaitUntil(
            [&] {
              return OutcomeLine(line.main).starts_with(
                  L"没有开始烧录:设备序列号读不懂:没有读到完整的标签");
            },
            10000),
        L"neither Enter nor 烧录 burns it: refused in the window", OutcomeLine(line.main));
  Check(FindOwnedDialog(line.main, L"") == nullptr && !line.ToolStarted() &&
            RecordLines(FindRecord(line.Path(L"records-line"))).size() == recorded,
        L"no box, no tool, no record line");
  Screenshot(line.station, L"line-not-a-label");
  // Another product's label: refused, naming both GTINs.
  Scan(Label(9, L"L1", L"09506000134352"));
  Check(WaitUntil(
            [&] {
              return Said(line.parts) ==
                     L"这不是本工位的产品:标签的 GTIN 是 09506000134352,本工位烧录 GTIN "
                     L"04012345678901";
            },
            5000),
        L"gtin=: another product's label is refused, naming both", Said(line.parts));
  // The box's product code: said so.
  Scan(L"]E04012345678901");
  Check(WaitUntil([&] { return Said(line.parts).starts_with(L"这是包装盒上的产品条码"); }, kWait),
        L"an EAN-13 scan: the box's product code, not a device's label", Said(line.parts));
  // The printed form typed by hand from a damaged label still reads; with an AI this program
  // does not read, it is refused as the scanned label would be.
  Type(L"(01)04012345678901(21)QF000009(10)L1(17)271231");
  PressEnter();
  Check(WaitUntil([&] { return Said(line.parts).starts_with(PartsOf(9)); }, kWait),
        L"the printed form typed by hand reads", Said(line.parts));
  Type(L"(01)04012345678901(21)QF000009(90)g(10)L1(17)271231");
  PressEnter();
  Check(WaitUntil([&] { return Said(line.parts) == L"条码里有本程序不读的应用标识符(90)"; }, kWait),
        L"typed with (90): refused naming it, not read as part of the serial", Said(line.parts));
}

}  // namespace

void Line(HWND main, const std::wstring& station) {
  LineStation line{main, GetDlgItem(main, kSerial), nullptr, GetDlgItem(main, kNextDevice),
                   station};
  for (HWND control : WindowControls(main)) {
    const RECT at = PlaceOf(control);
    const RECT field = PlaceOf(line.field);
    if (ClassOf(control) == L"Static" && at.left >= field.right && at.top == field.top)
      line.parts = control;
  }
  Check(line.field != nullptr && line.parts != nullptr && line.next != nullptr,
        L"line: the field, its parts and the next device");
  if (line.field == nullptr || line.parts == nullptr || line.next == nullptr)
    return;
  Check(WaitUntil([&] { return LogCount(main) >= 3; }, kWait) &&
            LogLine(main, 2) ==
                L"标签规则:serial=required  udi_ais=01 21 10 17  serial_pattern=^QF[0-9]{6}$  "
                L"gtin=04012345678901  start_key=F12  sounds=on",
        L"the start-up log names the label rules in force", LogLine(main, 2));
  Command(main, kImport);
  Check(ChooseInFileDialog(main, line.Path(L"Q72parameters.txt")), L"line: the example imported");
  Check(WaitUntil([&] { return FocusOf(main) == line.field; }, kWait), L"the field has the focus");
  InFront(main);
  LabelRules(line);

  // A scan during a burn is the next device: shown apart, the field untouched; when the burn
  // ends it is in the field, read, and one Enter (here the start key) burns it.
  line.ToolStarted();
  Scan(Label(1));
  Check(WaitUntil([&] { return line.Ready(1); }, kWait), L"device 1 read", Said(line.parts));
  PressEnter();
  Check(WaitUntil([&] { return line.ToolStarted(); }, kWait), L"Enter burns device 1");
  Scan(Label(2));
  Check(WaitUntil([&] { return Text(line.next).starts_with(L"下一台:序列号 QF000002"); }, kWait),
        L"a scan during the burn is the next device, shown apart", Text(line.next));
  Check(Text(line.field) == Shown(Label(1)), L"and the field still holds the device burnt",
        Text(line.field));
  Check(OutcomeLine(main) == L"正在烧录 QF000001", L"the burning device in large type",
        OutcomeLine(main));
  Screenshot(station, L"line-next-device");
  Check(WaitUntil([&] { return line.Succeeded(1) && line.Ready(2); }, kWait),
        L"at the burn's end: 烧录成功 QF000001, and device 2 in the field, read",
        OutcomeLine(main) + L" / " + Text(line.field));
  Check(Text(line.next).empty(), L"the next device has moved into the field");
  {
    HWND outcome = GetDlgItem(main, kOutcomeLine);
    const RECT at = PlaceOf(outcome);
    Check(at.bottom - at.top >= 40 && IsWindowVisible(outcome),
          L"the outcome's line is tall enough for 32 px type: " +
              std::to_wstring(at.bottom - at.top) + L" px");
  }
  Screenshot(station, L"line-outcome");
  PressKey(VK_F12);
  Check(WaitUntil([&] { return line.Succeeded(2); }, kWait), L"the start key (F12) burns it",
        OutcomeLine(main));
  Check(WaitUntil([&] { return Text(line.field).empty(); }, kWait),
        L"and types nothing into the field", Text(line.field));

  // The previous device's label scanned again: asked, in the window; a scan typed meanwhile
  // (a lot with Y and N in it) answers nothing and is the next device; Escape: not burnt.
  Scan(Label(2));
  Check(WaitUntil([&] { return line.Ready(2); }, kWait), L"device 2's label again, read");
  line.ToolStarted();
  PressEnter();
  const std::wstring question = WaitForQuestion(main);
  Check(question.starts_with(L"这台设备 QF000002 在 ") &&
            question.ends_with(L" 已经烧录成功(本工位)。是不是又扫了上一台的标签?"),
        L"the same device twice is asked about, even with the same bytes", question);
  Scan(Label(3, L"Y2612N"));
  Check(WaitUntil([&] { return Text(line.next).starts_with(L"下一台:序列号 QF000003"); }, kWait),
        L"a scan typed into the question is the next device", Text(line.next));
  Check(
      HoldsFor([&] { return IsWindowVisible(GetDlgItem(main, kQuestion)) && !line.ToolStarted(); },
               1000),
      L"it answered nothing: the question waits, no tool started");
  Screenshot(station, L"line-question");
  Check(AnswerQuestion(main, false), L"Escape: not burnt");
  Check(WaitUntil([&] { return Text(line.field) == Shown(Label(3, L"Y2612N")); }, kWait),
        L"and the scan typed meanwhile comes into the field", Text(line.field));
  const std::wstring record = FindRecord(line.Path(L"records-line"));
  Check(RecordedSerials(record) == std::vector<std::string>{"QF000001", "QF000002"},
        L"device 2 was not burnt again");

  // A stray Alt, a scan and its Enter: no menu opens, the scan lands in the field.
  PressKey(VK_MENU);
  Scan(Label(4));
  Check(WaitUntil([&] { return line.Ready(4); }, kWait) && !MenuShown(),
        L"Alt, a scan and Enter: no menu, the scan read in the field", Text(line.field));
  PressEnter();
  Check(WaitUntil([&] { return line.Succeeded(4); }, kWait) && IsWindow(main),
        L"the next Enter burns the device; the program goes on", OutcomeLine(main));
  // 文件 opened with the mouse, then a scan: the menu closes, the scan lands in the field.
  POINT client{0, 0};
  ClientToScreen(main, &client);
  ClickAt({client.x + 20, client.y - GetSystemMetrics(SM_CYMENU) / 2});
  Check(WaitUntil([&] { return MenuShown(); }, kWait), L"文件 opened with the mouse");
  Scan(Label(5));
  Check(WaitUntil([&] { return !MenuShown() && line.Ready(5); }, kWait),
        L"a scan closes the menu and lands in the field, whole", Text(line.field));

  // A box of the window (an import that fails): a scan typed into it is lost, and the window
  // says so; its Enter closed only the box, and no part of it is taken for a device.
  Command(main, kImport);
  Check(ChooseInFileDialog(main, line.Path(L"noquote.txt")), L"Import: a file the import refuses");
  HWND box = WaitForDialog(main, L"Q73_Fit");
  Check(box != nullptr, L"the box that says why");
  SetForegroundWindow(box);
  WaitUntil([&] { return GetForegroundWindow() == box; }, kWait);
  Scan(Label(6));
  Check(WaitUntil([&] { return !IsWindow(box) || !IsWindowVisible(box); }, kWait),
        L"the scan's Enter closed the box");
  Check(WaitUntil([&] { return Said(line.parts) == L"扫描没有收全,请重新扫描"; }, kWait) &&
            Text(line.field) == Shown(Label(5)),
        L"the scan that went into the box is dropped whole, and the window says so",
        Said(line.parts) + L" / " + Text(line.field));
  Screenshot(station, L"line-scan-lost");
  Command(main, kImport);
  Check(ChooseInFileDialog(main, line.Path(L"Q72parameters.txt")), L"the example imported again");
  Check(WaitUntil([&] { return FocusOf(main) == line.field; }, kWait), L"the field has the focus");

  // 30 devices back to back, each scanned during the burn before it: what the program adds
  // beyond the tool's own run (Enter to the tool's start, the tool's end to the next device
  // ready), measured to the millisecond.
  InFront(main);
  Scan(Label(10));
  Check(WaitUntil([&] { return line.Ready(10); }, kWait), L"device 10 read");
  line.Took(L"image-line.txt");
  double added = 0;
  double most = 0;
  double toStart = 0;    // Enter to the tool's own start
  double logged = 0;     // Enter to the window's 烧录: line
  double toOutcome = 0;  // the tool's end to the outcome shown
  int measured = 0;
  for (int device = 10; device < 10 + kBackToBack; ++device) {
    line.ToolStarted();
    const int lines = LogCount(main);
    const double enter = Now();
    PressEnter();
    double seen = 0;
    if (!Until(
            [&] {
              if (seen == 0 && LogCount(main) != lines)
                seen = Now();
              return line.ToolStarted();
            },
            10000))
      break;
    const double started = Now();
    Scan(Label(device + 1));
    if (!Until([&] { return line.Took(L"image-line.txt"); }, 10000))
      break;
    const double ended = Now();
    if (!Until([&] { return line.Succeeded(device); }, 10000))
      break;
    const double shown = Now();
    if (!Until([&] { return line.Ready(device + 1); }, 10000))
      break;
    const double ready = Now();
    toStart += started - enter;
    logged += (seen == 0 ? started : seen) - enter;
    toOutcome += shown - ended;
    const double cost = (started - enter) + (ready - ended);
    added += cost;
    most = std::max(most, cost);
    ++measured;
  }
  std::printf(
      "figure: 30 devices back to back, added beyond the tool's run: mean %.3f s, "
      "most %.3f s over %d devices\n",
      measured ? added / measured / 1000 : 0.0, most / 1000, measured);
  if (measured > 0) {
    std::printf(
        "figure: of which Enter to the window's 烧录: line %.3f s, to the tool's own start "
        "%.3f s; the tool's end to the outcome shown %.3f s (means)\n",
        logged / measured / 1000, toStart / measured / 1000, toOutcome / measured / 1000);
  }
  Check(measured == kBackToBack, L"30 devices burnt back to back, each scanned during the last",
        std::to_wstring(measured));
  {
    // Beside the tool's run as the record times it (its process from start to end, Wine's
    // start and end of a process included): what the window itself adds a device.
    const std::wstring record = FindRecord(line.Path(L"records-line"));
    const std::vector<std::string> lines = RecordLines(record);
    double recorded = 0;
    for (size_t i = lines.size() - std::min<size_t>(lines.size(), measured); i < lines.size(); ++i)
      recorded += std::atof(RecordField(record, lines[i], "用时(毫秒)").c_str());
    std::printf(
        "figure: the same beyond the tool's run as the record times it: mean %.3f s\n",
        measured ? (added - (recorded - measured * kToolMilliseconds)) / measured / 1000 : 0.0);
  }

  {
    // What Wine alone takes to start and end the same program, run here directly as the window
    // runs it (no console window, its output to a file): the part of the figures above that no
    // program of ours can take away.
    const std::wstring tool = line.Path(L"flashloader.exe");
    std::wstring commandLine =
        L"\"" + tool + L"\" program \"" + line.Path(L"dst_q73_parameters.hex") + L"\" -v";
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    double spent = 0;
    int runs = 0;
    for (; runs < kBareStarts; ++runs) {
      const HANDLE output =
          CreateFileW(line.Path(L"bare-output.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                      &inheritable, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
      STARTUPINFOW startup{};
      startup.cb = sizeof startup;
      startup.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
      startup.wShowWindow = SW_HIDE;
      startup.hStdInput = startup.hStdOutput = startup.hStdError = output;
      PROCESS_INFORMATION process{};
      std::wstring writable = commandLine;
      const double start = Now();
      const BOOL made =
          CreateProcessW(tool.c_str(), writable.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                         nullptr, line.station.c_str(), &startup, &process);
      if (made) {
        WaitForSingleObject(process.hProcess, INFINITE);
        spent += Now() - start;
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
      }
      CloseHandle(output);
      if (!made)
        break;
    }
    std::printf(
        "figure: Wine's own start and end of the programmer, run directly %d times: mean %.3f s\n",
        runs, runs ? spent / runs / 1000 : 0.0);
  }

  // Scans whose timing straddles a burn's end at random offsets: none lost, none split.
  std::mt19937 random(34);
  int whole = 0;
  int first = 10 + kBackToBack;
  for (int device = first; device < first + kStraddling; ++device) {
    line.ToolStarted();
    PressEnter();
    if (!Until([&] { return line.ToolStarted(); }, 10000))
      break;
    const double started = Now();
    // The label takes about a third of a second to type: it starts up to 0.6 s before the
    // tool's end and ends up to 0.3 s after it.
    const int before = std::uniform_int_distribution<int>(0, 600)(random);
    const double at = started + kToolMilliseconds - before;
    while (Now() < at)
      Sleep(1);
    Scan(Label(device + 1));
    if (Until([&] { return line.Succeeded(device) && line.Ready(device + 1); }, 15000)) {
      ++whole;
    } else {
      Check(false, L"straddling scan " + std::to_wstring(device + 1 - first) + L" whole",
            Text(line.field) + L" / " + Said(line.parts));
      break;
    }
  }
  std::printf("figure: scans straddling a burn's end: %d of %d whole, %d lost or split\n", whole,
              kStraddling, kStraddling - whole);
  Check(whole == kStraddling, L"100 scans straddling a burn's end, none lost or split");
  std::vector<std::string> expected = {"QF000001", "QF000002", "QF000004"};
  for (int device = 10; device < first + kStraddling; ++device) {
    expected.push_back(Utf8(Serial(device)));
  }
  const std::vector<std::string> serials = RecordedSerials(record);
  Check(serials == expected,
        L"the record holds each device scanned whole, once, in order, and no other serial",
        std::to_wstring(serials.size()) + L" lines, " + std::to_wstring(expected.size()) +
            L" expected");

  // The window can be maximised, and the outcome and its type grow with it.
  {
    HWND outcome = GetDlgItem(main, kOutcomeLine);
    const RECT before = PlaceOf(outcome);
    PostMessageW(main, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    Check(WaitUntil(
              [&] {
                return IsZoomed(main) &&
                       PlaceOf(outcome).bottom - PlaceOf(outcome).top > before.bottom - before.top;
              },
              5000),
          L"maximised, the outcome grows with the window");
    Screenshot(station, L"line-maximised");
    PostMessageW(main, WM_SYSCOMMAND, SC_RESTORE, 0);
    WaitUntil([&] { return !IsZoomed(main); }, kWait);
  }

  // Ended in the middle of a burn (as Task Manager ends it); the tool goes on to its end.
  InFront(main);
  const int last = first + kStraddling;
  line.ToolStarted();
  PressEnter();
  Check(WaitUntil([&] { return line.ToolStarted(); }, kWait), L"the last device burns");
  DWORD id = 0;
  GetWindowThreadProcessId(main, &id);
  HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id);
  Check(process != nullptr && TerminateProcess(process, 1) &&
            WaitForSingleObject(process, 10000) == WAIT_OBJECT_0,
        L"Q73_Fit.exe is ended in the middle of the burn of " + Serial(last));
  if (process)
    CloseHandle(process);
  Check(WaitUntil([&] { return CountProcesses(L"flashloader.exe") == 0; }, kWait),
        L"its tool ends before the window starts again");
}

void LineRestart(HWND main, const std::wstring& station) {
  const int last = 10 + kBackToBack + kStraddling;
  Check(WaitUntil(
            [&] {
              return OutcomeLine(main) ==
                     L"上次的烧录没有结束:设备 " + Serial(last) + L" 可能只写入了一部分,请重新烧录";
            },
            15000),
        L"the restart names the device it could not finish", OutcomeLine(main));
  Check(OutcomeDetail(main) == L"dst_q73_parameters.hex", L"and its file", OutcomeDetail(main));
  Screenshot(station, L"line-restart");
  const std::wstring record = FindRecord(station + L"\\records-line");
  const std::vector<std::string> lines = RecordLines(record);
  Check(!lines.empty() && RecordField(record, lines.back(), "设备序列号") == Utf8(Serial(last)) &&
            RecordField(record, lines.back(), "结果") == "未结束",
        L"its attempt is in the record as 未结束", lines.empty() ? L"" : Wide(lines.back()));
  // It stays until the next burn: a scan does not clear it.
  Scan(Label(last));
  Check(WaitUntil([&] { return Text(GetDlgItem(main, kSerial)) == Shown(Label(last)); }, kWait) &&
            OutcomeLine(main).starts_with(L"上次的烧录没有结束"),
        L"it stays while the device is scanned again");
  Command(main, kExit);
  Check(WaitUntil([&] { return !IsWindow(main); }, kWait), L"退出 closes the main window");
}

}  // namespace q73::ui
