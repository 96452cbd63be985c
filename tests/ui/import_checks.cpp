// Imports the window takes with care or refuses, the questions before burning them, and the
// review's marks for values that are not bytes and for what a burn would change in a device.
#include <windows.h>

#include <commctrl.h>

#include <string>

#include "tests/ui/third_run.h"
#include "tests/ui/ui_support.h"

namespace q73::ui {

namespace {

// A cell of the review's grid, in the grid's client area. The rectangle is asked for in the
// program's own memory: the list view's messages are not carried across processes.
RECT CellRect(HWND grid, int row, int column) {
  RECT cell{LVIR_BOUNDS, column, 0, 0};
  DWORD id = 0;
  GetWindowThreadProcessId(grid, &id);
  HANDLE process =
      OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, id);
  if (process == nullptr)
    return {};
  void* remote = VirtualAllocEx(process, nullptr, sizeof(cell), MEM_COMMIT, PAGE_READWRITE);
  if (remote != nullptr && WriteProcessMemory(process, remote, &cell, sizeof(cell), nullptr) &&
      SendMessageW(grid, LVM_GETSUBITEMRECT, static_cast<WPARAM>(row),
                   reinterpret_cast<LPARAM>(remote)) != 0) {
    ReadProcessMemory(process, remote, &cell, sizeof(cell), nullptr);
  } else {
    cell = {};
  }
  if (remote != nullptr)
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  CloseHandle(process);
  return cell;
}

// A click on a value of the grid; the note line below it then says what its marks mean.
std::wstring ClickCell(HWND review, int row, int column) {
  HWND grid = GetDlgItem(review, 1011);
  HWND note = GetDlgItem(review, 1012);
  const RECT cell = CellRect(grid, row, column);
  const LPARAM at = MAKELPARAM((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
  SendMessageW(note, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
  PostMessageW(grid, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(grid, WM_LBUTTONUP, 0, at);
  WaitUntil([&] { return !Text(note).empty(); }, kWait);
  return Text(note);
}

bool AnsweredNo(HWND main, HWND question) {
  return question != nullptr && CloseDialog(question, IDNO) &&
         WaitUntil([&] { return FindOwnedDialog(main, L"") == nullptr; }, kWait);
}

}  // namespace

void ImportsAndQuestions(HWND main, const Station& station) {
  HWND field = GetDlgItem(main, kSerial);
  SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));

  // Values that are not bytes: a log line for the section, and a question before the burn.
  const std::wstring odd = station.Path(L"odd.txt");
  const int logged = LogCount(main);
  Command(main, kImport);
  Check(ChooseInFileDialog(main, odd), L"Import: odd.txt");
  Check(WaitUntil([&] { return LogCount(main) == logged + 3; }, kWait),
        L"the import logs its two lines and one for the odd values");
  const std::wstring oddLine =
      L"mem3:3 个值不是 0 到 255 的整数:第 1 个 \"300\" 写成 44,第 2 个 \"256\" 写成 0,第 3 个 "
      L"\"1000\" 写成 232";
  Check(LogLine(main, logged) == L"生成了参数的HEX文件:" + station.Output() &&
            LogLine(main, logged + 1) == L"参数文件:" + odd && LogLine(main, logged + 2) == oddLine,
        L"log: mem3's odd values, each with the byte written", LogLine(main, logged + 2));
  size_t recorded = RecordLines(station.Record()).size();
  station.ToolStarted();
  Click(main, kBurn);
  HWND question = WaitForDialog(main, L"Q73_Fit");
  Check(BoxText(question) == oddLine + L"。仍要烧录吗?", L"burning that import asks first",
        BoxText(question));
  Screenshot(station.folder, L"odd-value-question");
  Check(AnsweredNo(main, question), L"the question answered No");
  Check(HoldsFor(
            [&] {
              return RecordLines(station.Record()).size() == recorded && !station.ToolStarted();
            },
            1000),
        L"answered No: nothing started, nothing recorded");

  // The review with a device in the field that was burnt with the example: the odd values on
  // orange, the values this file would change in the device on blue, a click tells which.
  SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"SN123"));
  Command(main, kReview);
  HWND review = WaitForDialog(main, L"查看参数:dst_q73_parameters.hex");
  Check(review != nullptr, L"查看参数 with odd values and a device burnt before");
  if (review != nullptr) {
    const std::wstring facts = Text(GetDlgItem(review, 1010));
    Check(facts.find(L"3 个值不是 0 到 255 的整数,以橙色底标出(点一下看写成了什么)") !=
                  std::wstring::npos &&
              facts.find(L"设备 SN123(GTIN 04012345678901) 现在的参数:") != std::wstring::npos &&
              facts.find(L"这次烧录会改变的数值以蓝色底标出") != std::wstring::npos,
          L"the review says what orange and blue mean", facts);
    HWND grid = GetDlgItem(review, 1011);
    const int mem3 = 3 * 6;  // Six rows of 16 values a memory.
    SendMessageW(grid, LVM_ENSUREVISIBLE, mem3 + 5, FALSE);
    SendMessageW(grid, LVM_ENSUREVISIBLE, mem3, FALSE);
    const std::wstring first = ClickCell(review, mem3, 2);  // After name and address.
    Check(first == L"mem3[0] 与模板不同;设备里现在是 50;参数文件里是 \"300\",写成了 44",
          L"a click on an odd value: what the file said, what was written, what the device holds",
          first);
    Screenshot(station.folder, L"review-marks");
    const std::wstring sixth = ClickCell(review, mem3, 2 + 5);
    Check(sixth == L"mem3[5] 与模板不同;设备里现在是 5",
          L"a click on a value the burn would change: what the device holds", sixth);
    CloseDialog(review);
  }
  SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));

  // A photo is no parameter file: refused, logged, nothing selected.
  const std::wstring photo = station.Path(L"photo.png");
  Command(main, kImport);
  Check(ChooseInFileDialog(main, photo), L"Import: a photo");
  HWND box = WaitForDialog(main, L"Q73_Fit");
  Check(BoxText(box) == L"不是 Sonavia 参数文件:" + photo +
                            L"\n文件里没有 mem0: 到 mem5: 中的任何一段,什么也没有写。",
        L"a photo is refused: not a Sonavia parameter file", BoxText(box));
  if (box)
    CloseDialog(box);
  Check(WaitUntil([&] { return LastLogLine(main) == L"导入失败:" + photo; }, kWait),
        L"log: 导入失败: with the photo", [&] { return std::wstring(LastLogLine(main)); });
  Check(Text(GetDlgItem(main, kPath)).empty(), L"nothing is selected after it");

  // 50 MB whose mem0 holds millions of values: the window answers all the while, and the box
  // shows the start of the values and how many there are.
  const std::wstring big = station.Path(L"big.txt");
  Command(main, kImport);
  Check(ChooseInFileDialog(main, big), L"Import: a 50 MB parameter file");
  const DWORD started = GetTickCount();
  // Under Wine without a window manager the dialog's end holds the window's thread for about
  // a second (its X window is withdrawn) before the import starts: the measure starts once
  // the window answers again, with the import under way.
  WaitUntil([&] { return Answers(main); }, kWait);
  const DWORD measured = GetTickCount();
  Answering answering;
  HWND wrong = nullptr;
  while ((wrong = FindOwnedDialog(main, L"格式不对")) == nullptr &&
         GetTickCount() - started < 60000) {
    answering.Ask(main, started, [&] { return !IsWindowEnabled(GetDlgItem(main, kBurn)); });
  }
  const DWORD took = GetTickCount() - started;
  Check(
      answering.slow == 0 && answering.asked >= 10,
      L"the window answered within 100 ms throughout the import",
      L"the measure began at " + std::to_wstring(measured - started) + L" ms; " + answering.Told());
  Check(wrong != nullptr && took < 10000,
        L"the import ends within seconds: " + std::to_wstring(took) + L" ms");
  std::wstring values;
  for (int i = 0; i < 100; ++i)
    values += L"1 ";
  Check(BoxText(wrong) ==
            values + L"…(共 25,000,000 个值)\n\nmem0:应为 100 个数值,这里有 25,000,000 个",
        L"格式不对 shows 200 characters of the values and their count, its section and the 100 "
        L"values expected",
        BoxText(wrong).substr(0, 300));
  Screenshot(station.folder, L"big-import-box");
  if (wrong)
    CloseDialog(wrong);
  Check(WaitUntil(
            [&] {
              return LastLogLine(main) == L"mem0 格式不对(不是 100 个数值),该区保留了模板中的值";
            },
            10000),
        L"log: mem0 kept the template's values", [&] { return std::wstring(LastLogLine(main)); });

  // A burn's outcome goes when another file is selected.
  Click(main, kBrowse);
  Check(ChooseInFileDialog(main, station.Path(L"good.hex")), L"Browse: good.hex");
  const int before = LogCount(main);
  Click(main, kBurn);
  Check(BurnSucceeds(main, before, station.Path(L"good.hex")), L"good.hex burns");
  HWND outcome = ControlAt(main, kOutcome);
  HWND counts = ControlAt(main, kCounts);
  Check(outcome != nullptr && IsWindowVisible(outcome) && Text(outcome) == L"烧录成功:good.hex",
        L"the outcome shows", outcome ? Text(outcome) : L"no outcome control");
  Click(main, kBrowse);
  Check(ChooseInFileDialog(main, photo), L"Browse: the photo");
  Check(outcome != nullptr && counts != nullptr &&
            WaitUntil([&] { return !IsWindowVisible(outcome) && !IsWindowVisible(counts); }, kWait),
        L"selecting another file clears the outcome area");

  // 烧录 on the photo: not Intel HEX, asked first.
  station.ToolStarted();
  recorded = RecordLines(station.Record()).size();
  Click(main, kBurn);
  question = WaitForDialog(main, L"Q73_Fit");
  const std::wstring doubt = BoxText(question);
  Check(doubt.starts_with(L"这不是有效的 Intel HEX 文件(第 1 行:") &&
            doubt.ends_with(L"。仍要烧录吗?"),
        L"烧录 on a photo asks first: not Intel HEX", doubt);
  Check(AnsweredNo(main, question), L"answered No");
  Check(HoldsFor(
            [&] {
              return RecordLines(station.Record()).size() == recorded && !station.ToolStarted();
            },
            1000),
        L"and nothing is started or recorded");
}

}  // namespace q73::ui
