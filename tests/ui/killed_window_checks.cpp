// The window ended (as Task Manager ends it) while its tool writes the device, and started
// again: the new window does not close the attempt while the tool runs; it shows it in amber,
// keeps 烧录 off, follows the tool to its end and records the real outcome.
#include <string>
#include <vector>

#include "tests/ui/killed_window.h"
#include "tests/ui/ui_support.h"

namespace q73::ui {

namespace {

// The journal of the attempt under way names its tool's process once the tool has started.
bool JournalNamesTheTool(const std::wstring& records) {
  // Only the first match is read, so the answer is about one journal even if the folder holds
  // several.
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW((records + L"\\journal\\*.csv").c_str(), &found);
  // No journal yet is an ordinary false, so the caller's WaitUntil can go on polling until one
  // appears.
  if (search == INVALID_HANDLE_VALUE) {
    return false;
  }
  // cFileName is the bare name without its folder, so the path is put together again.
  const std::wstring journal = records + L"\\journal\\" + found.cFileName;
  FindClose(search);
  return ReadFileBytes(journal).find("工具进程,") != std::string::npos;
}

}  // namespace

void KillDuringABurn(HWND main, const std::wstring& station) {
  const std::wstring good = station + L"\\good.hex";
  Click(main, kBrowse);
  Check(ChooseInFileDialog(main, good), L"Browse: good.hex");
  Click(main, kBurn);
  Check(WaitUntil([&] { return CountProcesses(L"flashloader.exe") == 1; }, kWait),
        L"the long burn's flashloader.exe runs");
  // The tool can be running before the journal names it; ending the window between the two would
  // test a different case, so both waits come before the kill.
  Check(WaitUntil([&] { return JournalNamesTheTool(station + L"\\records-killed"); }, kWait),
        L"the attempt's journal names the tool's process");
  DWORD id = 0;
  GetWindowThreadProcessId(main, &id);
  HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id);
  // TerminateProcess returns before the process is gone, hence the wait on its handle, which needs
  // SYNCHRONIZE. A null handle stops the chain before either call.
  Check(process != nullptr && TerminateProcess(process, 1) &&
            WaitForSingleObject(process, 10000) == WAIT_OBJECT_0,
        L"Q73_Fit.exe is ended in the middle of the burn");
  if (process) {
    CloseHandle(process);
  }
  // Windows does not end a child process with its parent, so the count must still be 1 here.
  Check(CountProcesses(L"flashloader.exe") == 1, L"its flashloader.exe writes on");
}

void FollowAfterRestart(HWND main, const std::wstring& station) {
  const std::wstring good = station + L"\\good.hex";
  const std::wstring amber = L"上次的烧录仍在进行,请不要取下设备";
  HWND outcome = ControlAt(main, kOutcome);
  // The text shown on failure is passed as a lambda, so it is not read while the arguments are
  // evaluated, which could be before the wait.
  Check(
      WaitUntil(
          [&] { return outcome != nullptr && IsWindowVisible(outcome) && Text(outcome) == amber; },
          kWait),
      L"the started window shows the burn still under way, in amber",
      [&] { return std::wstring(Text(outcome)); });
  Check(WaitUntil([&] { return LastLogLine(main).starts_with(amber + L":"); }, kWait),
        L"the log names the attempt and the tool's process",
        [&] { return std::wstring(LastLogLine(main)); });
  // From here to the screenshot the state is read once, so these checks must run while the tool is
  // still writing.
  Check(!IsWindowEnabled(GetDlgItem(main, kBurn)), L"烧录 is off while the tool runs");
  Check(RecordLines(FindRecord(station + L"\\records-killed")).empty(),
        L"the attempt is not closed while the tool runs");
  Screenshot(station, L"previous-burn-followed");
  Check(WaitUntil([&] { return CountProcesses(L"flashloader.exe") == 0; }, 40000),
        L"the tool ends by itself");
  // This wait also orders what follows: log, outcome and record are then read once, without
  // polling, and must be complete when 烧录 comes back on.
  Check(WaitUntil([&] { return IsWindowEnabled(GetDlgItem(main, kBurn)) != FALSE; }, kWait),
        L"烧录 is on again once the tool has ended");
  Check(LastLogLine(main) == L"完成烧录:" + good, L"the log gives the tool's real outcome",
        LastLogLine(main));
  Check(Text(outcome).find(L"good.hex") != std::wstring::npos, L"and so does the outcome area",
        Text(outcome));
  const std::wstring record = FindRecord(station + L"\\records-killed");
  const std::vector<std::string> lines = RecordLines(record);
  // The size test comes first, so lines.back() is never reached on an empty record.
  Check(lines.size() == 1 && RecordField(record, lines.back(), "结果") == "成功" &&
            RecordField(record, lines.back(), "退出码") == "0" &&
            RecordField(record, lines.back(), "备注") ==
                "烧录时程序结束了,工具仍在运行;重新启动的程序等到了工具结束",
        L"the record holds the attempt once, with the tool's real end",
        lines.empty() ? L"" : Wide(lines.back()));
  Screenshot(station, L"previous-burn-ended");
  Command(main, kExit);
}

}  // namespace q73::ui
