// Only an approved flashloader.exe runs; every attempt reaches the record once and in order,
// even when the record and its pending file are both held by other programs for a while.
#include <string>
#include <vector>

#include "tests/ui/third_run.h"
#include "tests/ui/ui_support.h"

namespace q73::ui {

namespace {

// Not the simulator's: what an unapproved programmer's digest would be.
const std::wstring kOtherTool = L"5d41402abc4b2a76b9719d911017c592aebf1d8f4d3d0c4c5d41402abc4b2a76";

bool WriteSettings(const Station& station, const std::wstring& toolSha256) {
  return WriteFileBytes(
      station.Path(L"Q73_Fit.ini"),
      Utf8(L"record_folder=" + station.records + L"\r\ntool_sha256 = " + toolSha256 + L"\r\n"));
}

bool Has(const std::vector<std::wstring>& lines, const std::wstring& start) {
  for (const std::wstring& line : lines) {
    if (line.starts_with(start))
      return true;
  }
  return false;
}

// Burns with a serial number in the field and waits for the outcome's log line; the lines
// the burn logged.
std::vector<std::wstring> BurnDevice(HWND main, const std::wstring& serial,
                                     const std::wstring& hex) {
  SendMessageW(GetDlgItem(main, kSerial), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(serial.c_str()));
  const int before = LogCount(main);
  Click(main, kBurn);
  WaitUntil([&] { return Has(LinesSince(main, before), L"完成烧录:" + hex); }, 40000);
  WaitIdle(main);  // The lines about the record follow the outcome's.
  return LinesSince(main, before);
}

std::wstring Joined(const std::vector<std::wstring>& lines) {
  std::wstring text;
  for (const std::wstring& line : lines)
    text += line + L" | ";
  return text;
}

bool FolderHasFiles(const std::wstring& folder) {
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE)
    return false;
  bool files = false;
  do {
    files = files || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  } while (!files && FindNextFileW(search, &found));
  FindClose(search);
  return files;
}

}  // namespace

void ToolAndRecord(HWND main, const Station& station) {
  const std::wstring good = station.Path(L"good.hex");
  const std::wstring tool = station.Path(L"flashloader.exe");
  Click(main, kBrowse);
  Check(ChooseInFileDialog(main, good), L"Browse: good.hex");

  // The approved tool (the station's Q73_Fit.ini names its SHA-256) burns, and the record
  // names its digest.
  Check(Has(BurnDevice(main, L"", good), L"完成烧录:"), L"the approved flashloader.exe burns");
  const std::vector<std::string> burnt = RecordLines(station.Record());
  Check(!burnt.empty() &&
            RecordField(station.Record(), burnt.back(), "工具SHA-256") == Utf8(station.toolSha256),
        L"the record names the tool's SHA-256");
  HWND outcome = ControlAt(main, kOutcome);
  Check(outcome != nullptr && IsWindowVisible(outcome), L"its outcome shows");

  // Another approved digest only: refused before it starts, with a box and a log line.
  Check(WriteSettings(station, kOtherTool), L"Q73_Fit.ini approves another tool only");
  const size_t recorded = RecordLines(station.Record()).size();
  station.ToolStarted();
  const int before = LogCount(main);
  Click(main, kBurn);
  HWND box = WaitForDialog(main, L"Q73_Fit");
  const std::wstring refusal = L"没有开始烧录:flashloader.exe(" + tool +
                               L")不是认可的版本,SHA-256 " + station.toolSha256 +
                               L"。认可的版本写在 Q73_Fit.ini 的 tool_sha256 中。";
  Check(BoxText(box) == refusal, L"an unapproved flashloader.exe is refused with a box",
        BoxText(box));
  const std::vector<std::wstring> refused = LinesSince(main, before);
  Check(refused == std::vector<std::wstring>{refusal},
        L"and the log line says why, with no 烧录: as nothing started", Joined(refused));
  Screenshot(station.folder, L"tool-refused");
  if (box)
    CloseDialog(box);
  Check(!station.ToolStarted() && CountProcesses(L"flashloader.exe") == 0,
        L"no flashloader.exe started");
  Check(RecordLines(station.Record()).size() == recorded, L"nothing recorded");
  Check(outcome != nullptr && !IsWindowVisible(outcome), L"the refusal clears the outcome area");
  Check(IsWindowEnabled(GetDlgItem(main, kBurn)), L"烧录 is enabled again");

  // Approved among others (commas and blanks between them): it burns.
  Check(WriteSettings(station, kOtherTool + L", " + station.toolSha256),
        L"Q73_Fit.ini approves two tools, the station's among them");
  Check(Has(BurnDevice(main, L"", good), L"完成烧录:"),
        L"the approved flashloader.exe burns again");
  Check(RecordLines(station.Record()).size() == recorded + 1, L"and is recorded");

  // The record held as a spreadsheet holds it: the line waits in the pending file.
  const std::wstring record = station.Record();
  const std::wstring pending = record.substr(0, record.size() - 4) + L".pending.csv";
  HANDLE spreadsheet = CreateFileW(record.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
  Check(spreadsheet != INVALID_HANDLE_VALUE, L"a helper holds the record");
  std::vector<std::wstring> lines = BurnDevice(main, L"PEND1", good);
  Check(Has(lines, L"烧录记录正被另一个程序打开(例如表格软件),这一行先记在旁边:" + pending),
        L"burn 1: its line waits beside the record", Joined(lines));
  // The pending file held too, without delete sharing: the next line can go nowhere but its
  // journal, and the window says so.
  HANDLE viewer = CreateFileW(pending.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  Check(viewer != INVALID_HANDLE_VALUE, L"a helper holds the pending file, sharing only reading");
  SendMessageW(GetDlgItem(main, kSerial), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"PEND2"));
  const int logged = LogCount(main);
  Click(main, kBurn);
  box = WaitForDialog(main, L"Q73_Fit", 40000);
  Check(BoxText(box).starts_with(L"烧录记录写入失败:" + record),
        L"burn 2: the record cannot be written, and a box says so", BoxText(box));
  lines = LinesSince(main, logged);
  Check(Has(lines, L"完成烧录:" + good) && Has(lines, L"烧录记录写入失败:" + record) &&
            Has(lines, L"这次烧录的结果先记在这里,下次启动或烧录时补进烧录记录:"),
        L"burn 2: the log says where its end waits", Joined(lines));
  // The tool succeeded, but without its line the outcome area shows no success.
  Check(Text(outcome) == L"已烧录,记录不完整:good.hex",
        L"burn 2: the outcome area says the record is not complete", Text(outcome));
  if (box) {
    CloseDialog(box);
    WaitUntil([&] { return !IsWindow(box); }, kWait);  // The area seen without the box.
  }
  Screenshot(station.folder, L"not-recorded");
  CloseHandle(viewer);
  CloseHandle(spreadsheet);
  // Both let go: the next burn brings the waiting line and the journalled end in first.
  lines = BurnDevice(main, L"PEND3", good);
  Check(Has(lines, L"完成烧录:" + good) && Has(lines, L"烧录记录:补记了一次没有结束的烧录:") &&
            !Has(lines, L"烧录记录正被另一个程序打开"),
        L"burn 3 goes into the record and says what it brought in", Joined(lines));
  Check(!FileExists(pending) && !FileExists(pending + L".moving"), L"the pending file is gone");
  Check(!FolderHasFiles(station.records + L"\\journal"), L"no journal is left");
  std::vector<std::string> serials;
  std::string previousStart;
  bool inOrder = true;
  for (const std::string& line : RecordLines(record)) {
    const std::string serial = RecordField(record, line, "设备序列号");
    if (serial.starts_with("PEND")) {
      serials.push_back(serial);
      const std::string start = RecordField(record, line, "开始时间");
      inOrder = inOrder && start >= previousStart;
      previousStart = start;
    }
  }
  Check(serials == std::vector<std::string>{"PEND1", "PEND2", "PEND3"} && inOrder,
        L"every attempt is in the record once, in the order they were burnt", Wide([&] {
          std::string all;
          for (const std::string& s : serials)
            all += s + " ";
          return all;
        }()));
}

}  // namespace q73::ui
