// The serial-number row as a technician with a barcode scanner uses it.
#include <algorithm>
#include <string>

#include "tests/ui/third_run.h"
#include "tests/ui/ui_support.h"

namespace q73::ui {

namespace {

constexpr LONG kRowHeight = 17;  // Dialog units.

// What a scanner in keyboard mode sends for a UDI: its symbology identifier, (01) GTIN,
// (21) serial, the group separator GS that ends a field of variable length, (10) lot.
const std::wstring kScanned =
    L"]d2"
    L"0104012345678901"
    L"21"
    L"SN123"
    L"\x1D"
    L"10LOT7";
// The same from a scanner that sends no GS: (21) runs on into (10).
const std::wstring kWithoutSeparator =
    L"]d2"
    L"0104012345678901"
    L"21"
    L"SN123"
    L"10LOT7LONGLOT12345";
// A GTIN whose check digit is wrong, as a misprinted or misread label gives.
const std::wstring kWrongCheckDigit =
    L"]d2"
    L"0104012345678902"
    L"21"
    L"SN123";

// The static beside the field, on its row, right of it.
HWND PartsBeside(HWND main, HWND field) {
  const RECT at = PlaceOf(field);
  for (HWND control : WindowControls(main)) {
    const RECT place = PlaceOf(control);
    if (ClassOf(control) == L"Static" && place.left >= at.right && place.top >= at.top &&
        place.top < at.bottom) {
      return control;
    }
  }
  return nullptr;
}

std::wstring Describe(RECT r) {
  return std::to_wstring(r.left) + L"," + std::to_wstring(r.top) + L" to " +
         std::to_wstring(r.right) + L"," + std::to_wstring(r.bottom);
}

RECT Mapped(HMODULE resources, RECT units, LONG down) {
  RECT mapped = DialogUnitsToPixels(resources, units);
  RECT shift = DialogUnitsToPixels(resources, RECT{0, 0, 0, down});
  return {mapped.left, mapped.top + shift.bottom, mapped.left + mapped.right,
          mapped.top + shift.bottom + mapped.bottom};
}

// The row under the path row; what lies below moves down by it, the window grows by as much.
void CheckRowPlace(HWND main, HMODULE resources, HWND field, HWND parts) {
  struct Expected {
    HWND control;
    const wchar_t* name;
    RECT units;
    LONG down;
  };
  HWND label = nullptr;
  for (HWND control : WindowControls(main)) {
    label = Text(control) == L"设备序列号:" ? control : label;
  }
  Check(label != nullptr, L"the serial-number row has its label 设备序列号:");
  const std::vector<HWND> controls = WindowControls(main);
  if (controls.size() < 6)
    return;
  const Expected expected[] = {
      {GetDlgItem(main, kBurn), L"烧录", {273, 14, 40, 14}, 0},
      {GetDlgItem(main, kPath), L"the path field", {64, 15, 131, 14}, 0},
      {GetDlgItem(main, kBrowse), L"浏览...", {199, 14, 32, 14}, 0},
      {label, L"the label", {17, 35, 45, 8}, 0},
      {field, L"the serial-number field", {64, 33, 131, 14}, 0},
      {parts, L"the parts beside it, two lines", {199, 33, 114, 16}, 0},
      {controls[5], L"the hint, moved down", {64, 32, 211, 8}, kRowHeight},
      {GetDlgItem(main, 1001), L"the log, moved down", {7, 69, 306, 124}, kRowHeight},
  };
  for (const Expected& e : expected) {
    const RECT want = Mapped(resources, e.units, e.down);
    const RECT actual = e.control ? PlaceOf(e.control) : RECT{};
    Check(EqualRect(&want, &actual) != FALSE, std::wstring(L"serial row: ") + e.name + L" in place",
          L"at " + Describe(actual) + L", expected " + Describe(want));
  }
  // The window: the template's size and the row.
  const RECT templateFrame = TemplateFrame(resources);
  RECT frame{};
  GetWindowRect(main, &frame);
  const RECT row = DialogUnitsToPixels(resources, RECT{0, 0, 0, kRowHeight});
  Check(frame.bottom - frame.top == templateFrame.bottom - templateFrame.top + row.bottom &&
            frame.right - frame.left == templateFrame.right - templateFrame.left,
        L"serial row: the window is the row taller than its template",
        std::to_wstring(frame.bottom - frame.top) + L" high, the template " +
            std::to_wstring(templateFrame.bottom - templateFrame.top) + L", the row " +
            std::to_wstring(row.bottom));
}

std::string LastRecordLine(const Station& station) {
  const std::vector<std::string> lines = RecordLines(station.Record());
  return lines.empty() ? "" : lines.back();
}

}  // namespace

void SerialRow(HWND main, const Station& station) {
  HMODULE resources =
      LoadLibraryExW(station.Path(L"Q73_Fit.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  HWND field = GetDlgItem(main, kSerial);
  Check(field != nullptr && ClassOf(field) == L"Edit" && IsWindowVisible(field),
        L"serial row: the field 1020 shows");
  HWND parts = field ? PartsBeside(main, field) : nullptr;
  Check(parts != nullptr, L"serial row: a static beside the field for its parts");
  if (field == nullptr || parts == nullptr)
    return;
  CheckRowPlace(main, resources, field, parts);
  HWND burn = GetDlgItem(main, kBurn);

  // A label misread: the reason in red beside the field, the focus stays for a new scan.
  Check(FocusField(main, field), L"the keyboard focus goes into the field");
  Type(kWrongCheckDigit);
  Check(WaitUntil([&] { return Text(field) == kWrongCheckDigit; }, 5000),
        L"typed keys reach the field", Text(field));
  PressEnter();
  const std::wstring reason = L"GTIN(01)的校验位不对:最后一位应为 1,条码里是 2";
  Check(WaitUntil([&] { return Text(parts) == reason; }, 5000),
        L"Enter on a wrong check digit: the reason beside the field", Text(parts));
  Check(FocusOf(main) == field, L"the focus stays in the field");
  Screenshot(station.folder, L"serial-red-reason");
  // A scanner that sends no GS: the serial runs on into the lot, past what (21) may hold; the
  // longest reason, two lines beside the field.
  SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
  Type(kWithoutSeparator);
  PressEnter();
  const std::wstring runOn =
      L"序列号(21)有 23 个字符,最多 20 个;扫描枪可能丢掉了分隔符 GS,后面的数据接在了这一项里";
  Check(WaitUntil([&] { return Text(parts) == runOn; }, 5000),
        L"Enter on a scan without GS: the reason names the lost separator", Text(parts));
  Screenshot(station.folder, L"serial-long-reason");
  // 烧录 with it: refused with the reason, nothing started.
  Command(main, kImport);
  Check(ChooseInFileDialog(main, station.Path(L"Q72parameters.txt")), L"Import: the example");
  Check(WaitUntil([&] { return Text(GetDlgItem(main, kPath)) == station.Output(); }, 10000),
        L"the import is selected");
  station.ToolStarted();
  const size_t lines = RecordLines(station.Record()).size();
  Click(main, kBurn);
  HWND box = WaitForDialog(main, L"Q73_Fit");
  Check(box != nullptr && BoxText(box) == L"没有开始烧录:设备序列号读不懂:" + runOn,
        L"烧录 with an unreadable serial number is refused with the reason", BoxText(box));
  if (box)
    CloseDialog(box);
  Check(RecordLines(station.Record()).size() == lines && !station.ToolStarted(),
        L"and starts and records nothing");

  // The scanner: its keys and Enter; the parts show, the focus goes to 烧录.
  SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
  Check(FocusField(main, field), L"the focus back in the field");
  Type(kScanned);
  PressEnter();
  const std::wstring shown = L"序列号 SN123  GTIN 04012345678901  批号 LOT7";
  Check(WaitUntil([&] { return Text(parts) == shown; }, 5000),
        L"Enter on a scanned UDI: its parts beside the field", Text(parts));
  const std::wstring kept =
      L"]d20104012345678901"
      L"21SN123"
      L"\x241D"
      L"10LOT7";
  Check(Text(field) == kept, L"the field keeps the typed GS as ␝", Text(field));
  Check(WaitUntil([&] { return FocusOf(main) == burn; }, 5000), L"the focus moves to 烧录");
  Screenshot(station.folder, L"serial-parts");
  // The next Enter burns, for that device.
  const int logged = LogCount(main);
  PressEnter();
  Check(BurnSucceeds(main, logged, station.Output()), L"the next Enter burns", LastLogLine(main));
  const std::string line = LastRecordLine(station);
  Check(RecordField(station.Record(), line, "设备序列号") == "SN123" &&
            RecordField(station.Record(), line, "GTIN") == "04012345678901" &&
            RecordField(station.Record(), line, "批号") == "LOT7",
        L"the record names the device: SN123, 04012345678901, LOT7", Wide(line));
  const std::vector<std::string> header = RecordHeader(station.Record());
  Check(header.size() >= 4 && header[header.size() - 4] == "设备序列号" &&
            header[header.size() - 3] == "GTIN" && header[header.size() - 2] == "批号" &&
            header.back() == "链",
        L"the record's columns 设备序列号, GTIN, 批号 come before the last, 链");
  Check(WaitUntil([&] { return Text(field).empty() && Text(parts).empty(); }, 5000),
        L"after the burn the field is cleared", Text(field));
  Check(FocusOf(main) == field, L"and has the focus for the next device");

  // The same device with other bytes: asked first; No starts nothing.
  Click(main, kBrowse);
  Check(ChooseInFileDialog(main, station.Path(L"good.hex")), L"Browse: good.hex");
  SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"SN123"));
  const size_t before = RecordLines(station.Record()).size();
  const int logBefore = LogCount(main);
  station.ToolStarted();
  Click(main, kBurn);
  HWND question = WaitForDialog(main, L"Q73_Fit");
  const std::wstring expected = L"设备 SN123 已于 " +
                                Wide(RecordField(station.Record(), line, "开始时间")) + L" 在 " +
                                Wide(RecordField(station.Record(), line, "计算机名")) +
                                L" 烧录过 dst_q73_parameters.hex(SHA-256 前 12 位 " +
                                Wide(RecordField(station.Record(), line, "SHA-256").substr(0, 12)) +
                                L"),这次的参数不同。仍要烧录吗?";
  Check(question != nullptr && BoxText(question) == expected,
        L"a device burnt before with other bytes: asked first", BoxText(question));
  Check(question != nullptr && GetDlgItem(question, IDNO) != nullptr &&
            GetDlgItem(question, IDYES) != nullptr,
        L"the question has Yes and No");
  Screenshot(station.folder, L"device-question");
  if (question)
    CloseDialog(question, IDNO);
  Sleep(1500);
  Check(RecordLines(station.Record()).size() == before && LogCount(main) == logBefore &&
            !station.ToolStarted() && CountProcesses(L"flashloader.exe") == 0,
        L"answered No: no flashloader.exe, no record line, no log line");
  Check(Text(field) == L"SN123", L"the field keeps the device", Text(field));

  // The same bytes again: no question, and 备注 says so.
  Click(main, kBrowse);
  Check(ChooseInFileDialog(main, station.Output()), L"Browse: the burnt file again");
  const int again = LogCount(main);
  Click(main, kBurn);
  Check(BurnSucceeds(main, again, station.Output()),
        L"the same bytes again burn without a question", LastLogLine(main));
  Check(RecordField(station.Record(), LastRecordLine(station), "备注") == "再次烧录相同参数",
        L"备注: 再次烧录相同参数", Wide(LastRecordLine(station)));

  // A failed burn keeps the device in the field, for another try.
  Click(main, kBrowse);
  Check(ChooseInFileDialog(main, station.Path(L"bad.hex")), L"Browse: bad.hex");
  SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"SN777"));
  const int failing = LogCount(main);
  Click(main, kBurn);
  HWND notHex = WaitForDialog(main, L"Q73_Fit");
  if (notHex)
    CloseDialog(notHex, IDYES);  // Not Intel HEX: burnt all the same, and the tool fails.
  Check(WaitUntil(
            [&] {
              const std::vector<std::wstring> lines = LinesSince(main, failing);
              return std::find(lines.begin(), lines.end(),
                               L"烧录出错,请重试,或者手动运行flashloader.exe") != lines.end();
            },
            40000),
        L"bad.hex fails");
  Check(Text(field) == L"SN777", L"after a failed burn the field keeps the device", Text(field));
}

}  // namespace q73::ui
