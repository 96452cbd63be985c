// The serial-number row as a technician with a barcode scanner uses it.
#include <algorithm>
#include <string>

#include "tests/ui/third_run.h"
#include "tests/ui/ui_support.h"

namespace q73::ui {

namespace {

constexpr LONG kRowHeight = 34;  // Dialog units.

// What a scanner in keyboard mode sends for a UDI: its symbology identifier, (01) GTIN,
// (21) serial, the group separator GS that ends a field of variable length, (10) lot.
std::wstring Scanned(const std::wstring& serial) {
  return L"]d2"
         L"0104012345678901"
         L"21" +
         serial +
         L"\x1D"
         L"10LOT7";
}
// As the field shows it: GS as ␝.
std::wstring Shown(const std::wstring& serial) {
  return L"]d20104012345678901"
         L"21" +
         serial +
         L"\x241D"
         L"10LOT7";
}
// The same label from a scanner that sends no GS: (21) runs on into (10), and Q73_Fit.ini's
// udi_ais=01 21 10 finds the lot missing.
const std::wstring kWithoutSeparator =
    L"]d2"
    L"0104012345678901"
    L"21"
    L"SN123"
    L"10LOT7";
// A longer one runs past what (21) may hold: the longest reason beside the field.
const std::wstring kRunOn =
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
      {parts, L"the parts beside it, four lines", {199, 33, 114, 32}, 0},
      {controls[5], L"the hint, moved down", {64, 32, 211, 8}, kRowHeight},
      // Below the row and the progress area's band (40 units).
      {GetDlgItem(main, 1001), L"the log, moved down", {7, 69, 306, 124}, kRowHeight + 40},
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
  const RECT band = DialogUnitsToPixels(resources, RECT{0, 0, 0, 40});
  Check(frame.bottom - frame.top ==
                templateFrame.bottom - templateFrame.top + row.bottom + band.bottom &&
            frame.right - frame.left == templateFrame.right - templateFrame.left,
        L"serial row: the window is the row and the band taller than its template",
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
  HWND log = GetDlgItem(main, 1001);
  Check(WaitUntil([&] { return FocusOf(main) == field; }, kWait),
        L"at start-up the focus is in the field, for the first scan",
        [&] { return std::wstring(ClassOf(FocusOf(main)) + L" " + Text(FocusOf(main))); });
  Check(FocusOn(main, field), L"the window in front, so that key presses reach it");

  // A label misread: the reason in red beside the field, the focus stays with the text
  // selected, and the rescan replaces it.
  Scan(kWrongCheckDigit);
  const std::wstring reason = L"GTIN(01)的校验位不对:最后一位应为 1,条码里是 2";
  Check(WaitUntil([&] { return Said(parts) == reason; }, kWait),
        L"a scan with a wrong check digit: the reason beside the field",
        [&] { return std::wstring(Said(parts)); });
  Check(FocusOf(main) == field && AllSelected(field),
        L"the focus stays in the field, its text selected");
  Screenshot(station.folder, L"serial-red-reason");
  // A scanner that sends no GS: the lot is missing, as Q73_Fit.ini's udi_ais says it may not.
  Scan(kWithoutSeparator);
  const std::wstring lotMissing =
      L"标签上没有批号(10):扫描枪可能丢掉了分隔符 GS(序列号(21)里接着 10LOT7)";
  Check(WaitUntil([&] { return Said(parts) == lotMissing; }, kWait),
        L"the rescan replaced the red reading, and a lost GS is refused (udi_ais=01 21 10)",
        [&] { return std::wstring(Text(field) + L" → " + Said(parts)); });
  // One that runs past what (21) may hold: the longest reason, wrapped whole beside the field.
  Scan(kRunOn);
  const std::wstring runOn =
      L"序列号(21)有 23 个字符,最多 20 个;扫描枪可能丢掉了分隔符 GS,后面的数据接在了这一项里";
  Check(WaitUntil([&] { return Said(parts) == runOn; }, kWait),
        L"a run-on past 20 characters: the reason names the lost separator",
        [&] { return std::wstring(Said(parts)); });
  Screenshot(station.folder, L"serial-long-reason");
  // 烧录 with it: refused with the reason, nothing started; after the box the next scan lands
  // in the field.
  Command(main, kImport);
  Check(ChooseInFileDialog(main, station.Path(L"Q72parameters.txt")), L"Import: the example");
  Check(WaitUntil([&] { return Text(GetDlgItem(main, kPath)) == station.Output(); }, kWait),
        L"the import is selected");
  Check(WaitUntil([&] { return FocusOf(main) == field && AllSelected(field); }, kWait),
        L"after an import the focus is in the field, its text selected");
  station.ToolStarted();
  const size_t lines = RecordLines(station.Record()).size();
  Click(main, kBurn);
  Check(WaitUntil([&] { return OutcomeLine(main) == L"没有开始烧录:设备序列号读不懂:" + runOn; },
                  10000),
        L"烧录 with an unreadable serial number is refused with the reason, in the window",
        OutcomeLine(main));
  Check(FindOwnedDialog(main, L"") == nullptr, L"no box that a scan could close");
  Check(RecordLines(station.Record()).size() == lines && !station.ToolStarted(),
        L"and starts and records nothing");
  Check(WaitUntil([&] { return FocusOf(main) == field && AllSelected(field); }, kWait),
        L"after the refusal the focus is back in the field, its text selected");

  // Two devices back to back, the focus on 烧录 between them as a click leaves it: each
  // scan's characters go into the field and replace what was there, its Enter reads it, the
  // next Enter burns it, and each burn is recorded under its own serial number.
  InFront(main);
  Scan(Scanned(L"SN124"));
  const std::wstring shown124 = L"序列号\u00A0SN124  GTIN\u00A004012345678901  批号\u00A0LOT7";
  Check(WaitUntil([&] { return Said(parts) == shown124; }, kWait),
        L"after the refusal the next scan lands in the field: its parts beside it",
        [&] { return std::wstring(Said(parts)); });
  Check(Text(field) == Shown(L"SN124"), L"the field keeps the typed GS as ␝", Text(field));
  Check(FocusOf(main) == field && AllSelected(field),
        L"after a read the focus stays in the field, its text selected");
  Screenshot(station.folder, L"serial-parts");
  for (const std::wstring serial : {L"SN124", L"SN123"}) {
    if (serial != L"SN124") {
      Check(FocusOn(main, burn), L"the focus on 烧录 (as a click leaves it)");
      const int logged = LogCount(main);
      Scan(Scanned(serial));
      Check(WaitUntil([&] { return Said(parts).find(serial) != std::wstring::npos; }, kWait) &&
                Text(field) == Shown(serial),
            L"a scan with the focus on 烧录 lands in the field, replacing the last: " + serial,
            [&] { return std::wstring(Text(field) + L" / " + Said(parts)); });
      Check(HoldsFor([&] { return LogCount(main) == logged && FocusOf(main) == field; }, 500),
            L"its Enter read it, burnt nothing, and left the focus in the field",
            [&] { return std::wstring(LastLogLine(main)); });
    }
    const int logged = LogCount(main);
    PressEnter();
    Check(BurnSucceeds(main, logged, station.Output()), L"the next Enter burns " + serial,
          [&] { return std::wstring(LastLogLine(main)); });
    const std::wstring device = L"  设备:序列号 " + serial + L"  GTIN 04012345678901  批号 LOT7";
    const std::vector<std::wstring> burnt = LinesSince(main, logged);
    Check(burnt.size() >= 2 && burnt[0] == L"烧录:" + station.Output() + device &&
              burnt[1] == L"完成烧录:" + station.Output() + device,
          L"the log's 烧录: and 完成烧录: lines name the device " + serial,
          burnt.empty() ? L"" : burnt[0] + L" | " + burnt.back());
    const std::string line = LastRecordLine(station);
    Check(RecordField(station.Record(), line, "设备序列号") == Utf8(serial) &&
              RecordField(station.Record(), line, "GTIN") == "04012345678901" &&
              RecordField(station.Record(), line, "批号") == "LOT7",
          L"the record names the device: " + serial, Wide(line));
    Check(WaitUntil([&] { return Text(field).empty(); }, kWait) &&
              Said(parts) == L"上一台:" + serial + L" 烧录成功",
          L"after the burn the field is cleared and the last device stays in sight",
          [&] { return std::wstring(Said(parts)); });
    HWND source = ControlAt(main, kSource);
    Check(
        source != nullptr && IsWindowVisible(source) &&
            Said(source).starts_with(L"设备:序列号\u00A0" + serial + L"  GTIN\u00A004012345678901"),
        L"the outcome area names the device", source ? Said(source) : L"");
    Check(FocusOf(main) == field, L"and the field has the focus for the next device");
  }
  Screenshot(station.folder, L"serial-burnt");
  const std::vector<std::string> header = RecordHeader(station.Record());
  const auto device = std::find(header.begin(), header.end(), "设备序列号");
  Check(header.end() - device >= 4 && device[1] == "GTIN" && device[2] == "批号" &&
            header.back() == "链",
        L"the record's columns 设备序列号, GTIN, 批号 come in that order, before the last, 链");

  // A line wider than the log can be read whole: the log scrolls sideways to its widest line.
  {
    RECT client{};
    GetClientRect(log, &client);
    const LRESULT extent = SendMessageW(log, LB_GETHORIZONTALEXTENT, 0, 0);
    Check(extent > client.right && (GetWindowLongW(log, GWL_STYLE) & WS_HSCROLL) != 0,
          L"the log's lines with the device are wider than it, and a horizontal scroll bar shows",
          std::to_wstring(extent) + L" wide, the log " + std::to_wstring(client.right));
    SendMessageW(log, WM_HSCROLL, SB_RIGHT, 0);
    Screenshot(station.folder, L"log-scrolled-right");
    SendMessageW(log, WM_HSCROLL, SB_LEFT, 0);
  }
  // A window made larger shows more log, and a larger outcome: the band above the log grows
  // with the window, as does its type.
  {
    RECT frame{};
    GetWindowRect(main, &frame);
    const RECT before = PlaceOf(log);
    HWND outcome = GetDlgItem(main, kOutcomeLine);
    const RECT line = PlaceOf(outcome);
    SetWindowPos(main, nullptr, 0, 0, frame.right - frame.left + 200,
                 frame.bottom - frame.top + 150, SWP_NOMOVE | SWP_NOZORDER);
    WaitUntil([&] { return PlaceOf(log).bottom > before.bottom; }, kWait);
    const RECT after = PlaceOf(log);
    const RECT grown = PlaceOf(outcome);
    Check(after.right - before.right == 200 && after.bottom - before.bottom == 150 &&
              after.left == before.left && after.top > before.top,
          L"a window made larger shows more log: the log grows with it, below a larger band",
          std::to_wstring(after.right - before.right) + L" wider, " +
              std::to_wstring(after.bottom - before.bottom) + L" higher, " +
              std::to_wstring(after.top - before.top) + L" lower");
    Check(grown.bottom - grown.top > line.bottom - line.top && grown.right > line.right,
          L"and the outcome's line grows with it");
    Screenshot(station.folder, L"window-larger");
    SetWindowPos(main, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER);
    WaitUntil([&] { return PlaceOf(log).bottom == before.bottom; }, kWait);
  }

  // The same device, typed without its GTIN, with other bytes: asked first, in words; No
  // starts nothing, and the next scan lands in the field.
  Click(main, kBrowse);
  Check(ChooseInFileDialog(main, station.Path(L"good.hex")), L"Browse: good.hex");
  const std::string first = RecordLines(station.Record()).back();
  const size_t before = RecordLines(station.Record()).size();
  const int logBefore = LogCount(main);
  station.ToolStarted();
  InFront(main);
  Check(WaitUntil([&] { return FocusOf(main) == field; }, kWait),
        L"after 浏览... the focus is in the field");
  Scan(Scanned(L"SN123"));
  WaitUntil([&] { return Said(parts).starts_with(L"序列号\u00A0SN123  GTIN"); }, kWait);
  PressEnter();
  const std::wstring asked = WaitForQuestion(main);
  const std::string start = RecordField(station.Record(), first, "开始时间");
  const std::wstring expected =
      L"设备 SN123(GTIN 04012345678901) 已于 " +
      Wide(start.substr(0, 10) + " " + start.substr(11, 5)) + L" 在 " +
      Wide(RecordField(station.Record(), first, "计算机名")) + L" 由 " +
      Wide(RecordField(station.Record(), first, "用户")) +
      L" 烧录过 dst_q73_parameters.hex(参数文件 Q72parameters.txt),这次的参数不同。这次要烧录 "
      L"good.hex(参数文件 不明)。仍要烧录吗?";
  Check(asked == expected, L"a device burnt before with other bytes: asked first, in words", asked);
  Check(Text(GetDlgItem(main, kAnswerBurn)) == L"仍要烧录 (F1)" &&
            Text(GetDlgItem(main, kAnswerDoNotBurn)) == L"不烧录 (Esc)",
        L"the question's buttons name the keys that answer them");
  Screenshot(station.folder, L"device-question");
  Check(AnswerQuestion(main, false), L"answered with Escape");
  Check(HoldsFor(
            [&] {
              return RecordLines(station.Record()).size() == before &&
                     LogCount(main) == logBefore && !station.ToolStarted() &&
                     CountProcesses(L"flashloader.exe") == 0;
            },
            1500),
        L"answered No: no flashloader.exe, no record line, no log line",
        [&] { return std::wstring(LastLogLine(main)); });
  Check(Text(field) == Shown(L"SN123") && FocusOf(main) == field && AllSelected(field),
        L"the field keeps the device, has the focus, its text selected", Text(field));

  // The same device with the same bytes again, its last burn a success: the previous label
  // scanned again? Asked; F1 burns, and 备注 says it was confirmed.
  Click(main, kBrowse);
  Check(ChooseInFileDialog(main, station.Output()), L"Browse: the burnt file again");
  InFront(main);
  WaitUntil([&] { return FocusOf(main) == field; }, kWait);
  const int again = LogCount(main);
  Scan(Scanned(L"SN123"));
  WaitUntil([&] { return Said(parts).starts_with(L"序列号\u00A0SN123  GTIN"); }, kWait);
  PressEnter();
  const std::wstring repeat = WaitForQuestion(main);
  Check(repeat.starts_with(L"这台设备 SN123 在 ") &&
            repeat.ends_with(L" 已经烧录成功(本工位)。是不是又扫了上一台的标签?"),
        L"the same device burnt successfully just before: asked even with the same bytes", repeat);
  Check(AnswerQuestion(main, true), L"F1 burns it all the same");
  Check(BurnSucceeds(main, again, station.Output()), L"and it burns",
        [&] { return std::wstring(LastLogLine(main)); });
  Check(RecordField(station.Record(), LastRecordLine(station), "备注") == "已确认:再次烧录相同参数",
        L"备注: 已确认:再次烧录相同参数", Wide(LastRecordLine(station)));

  // A failed burn keeps the device in the field, for another try.
  Click(main, kBrowse);
  Check(ChooseInFileDialog(main, station.Path(L"bad.hex")), L"Browse: bad.hex");
  InFront(main);
  WaitUntil([&] { return FocusOf(main) == field; }, kWait);
  Scan(Scanned(L"SN777"));
  WaitUntil([&] { return Said(parts).starts_with(L"序列号\u00A0SN777"); }, kWait);
  const int failing = LogCount(main);
  PressEnter();
  // Not Intel HEX: burnt all the same, and the tool fails.
  Check(!WaitForQuestion(main).empty() && AnswerQuestion(main, true), L"bad.hex: asked, and F1");
  const std::wstring retry =
      L"按 Enter 对这台设备再烧录一次;手动运行 flashloader.exe 的烧录不会记入烧录记录";
  Check(WaitUntil(
            [&] {
              const std::vector<std::wstring> lines = LinesSince(main, failing);
              return std::find(lines.begin(), lines.end(),
                               L"烧录出错,请重试,或者手动运行flashloader.exe  设备:序列号 SN777  "
                               L"GTIN 04012345678901  批号 LOT7") != lines.end() &&
                     lines.back() == retry;
            },
            40000),
        L"bad.hex fails, the failure line names the device, and the log says how to retry",
        LastLogLine(main));
  Check(OutcomeLine(main) == L"烧录失败 SN777" && OutcomeDetail(main).ends_with(retry),
        L"the outcome names the device in red, and how to try again", OutcomeDetail(main));
  Screenshot(station.folder, L"failed-with-advice");
  Check(Text(field) == Shown(L"SN777"), L"after a failed burn the field keeps the device",
        Text(field));
  SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
}

}  // namespace q73::ui
