// The window's own texts and the settings of its file dialogs, as the user sees them.
#pragma once

#include <string>
#include <string_view>

namespace q73::app {

inline constexpr std::string_view kErrorOccurred = "出错了";
inline constexpr std::string_view kSelectHexFirst = "先选择Hex 文件";
// Closing while the tool runs: this, "75 秒", then the rest.
inline constexpr std::string_view kToolStillWrites = "flashloader.exe 正在写入助听器,已运行 ";
inline constexpr std::string_view kCloseOnceItEnds =
    "。\n\n它结束后才能关闭本窗口,请不要取下设备。\n\n如果它一直不结束,可以在任务管理器中结束 "
    "flashloader.exe:这会中断烧录,这个结果也会记入烧录记录。";
// Why the window holds up a log-off or shut-down.
inline constexpr std::string_view kShutdownBlocked = "flashloader.exe 正在写入助听器";
inline constexpr std::string_view kRecordFailedAdvice =
    "\n\n本次烧录的结果见窗口和日志,但没有记入烧录记录。请检查记录文件夹(见使用说明)。";
inline constexpr std::string_view kCannotOpenRecord = "无法打开烧录记录:";

// The progress area: the seconds a burn has taken, its outcome, today's counts.
inline std::string ElapsedText(long long seconds) {
  return "已用 " + std::to_string(seconds) + " 秒";
}
// The outcome's large line: this, then the device (or ":" and the file, when none is named).
inline constexpr std::string_view kBurnSucceeded = "烧录成功";
inline constexpr std::string_view kBurnFailedShort = "烧录失败";
// The tool succeeded, but a line that belongs in the burn record is not there.
inline constexpr std::string_view kBurnNotRecorded = "已烧录,记录不完整";
inline constexpr std::string_view kBurning = "正在烧录";
// Below it, before the file burnt.
inline constexpr std::string_view kOutcomeFile = "文件:";

inline std::string TodayCountsText(int succeeded, int failed) {
  return "今天成功 " + std::to_string(succeeded) + " 次\n今天失败 " + std::to_string(failed) +
         " 次";
}
// After a section shown as 格式不对: "mem2" and this.
inline constexpr std::string_view kSectionKeptTemplate =
    " 格式不对(不是 100 个数值),该区保留了模板中的值";

// After an import: the parameter file it came from; a failed import: the file it tried.
inline constexpr std::string_view kParameterFileLine = "参数文件:";
inline constexpr std::string_view kImportFailed = "导入失败:";

// The serial-number row's label.
inline constexpr std::string_view kSerialLabel = "设备序列号:";
// The device's serial-number field: it cannot be read (this, then why), or it is empty and
// Q73_Fit.ini requires one.
inline constexpr std::string_view kSerialUnreadable = "没有开始烧录:设备序列号读不懂:";
inline constexpr std::string_view kSerialMissing = "请输入或扫描设备序列号";
inline constexpr std::string_view kSerialRequired =
    "没有开始烧录:请先输入或扫描设备序列号(Q73_Fit.ini 中 serial=required)。";

// After a burn's log lines, the device it burnt: "  设备:序列号 SN123  GTIN …".
// (Appended: GCC 12 warns wrongly (-Wrestrict) about "..." + std::string(...) chains.)
inline std::string DeviceLogText(std::string_view device) {
  std::string text = "  设备:";
  return text.append(device);
}
// In the outcome area, before the device burnt.
inline constexpr std::string_view kOutcomeDevice = "设备:";
// Beside the emptied field after a successful burn, until the next reading.
inline std::string LastDeviceText(std::string_view serial, bool succeeded) {
  std::string text = "上一台:";
  return text.append(serial).append(succeeded ? " 烧录成功" : " 烧录失败");
}
// The next device, scanned while the field belonged to a burn, a question or work: this, then
// its text or parts.
inline constexpr std::string_view kNextDevice = "下一台:";
// Characters of a scan went where they could not be taken (a box): the scan is dropped whole.
inline constexpr std::string_view kScanIncomplete = "扫描没有收全,请重新扫描";

// The device's last attempt succeeded, and it is to be burnt again: asked in the window.
inline std::string RepeatQuestion(std::string_view serial, std::string_view when,
                                  std::string_view computer) {
  std::string text = "这台设备 ";
  text.append(serial).append(" 在 ").append(when).append(" 已经烧录成功(");
  if (computer.empty()) {
    text.append("本工位");
  } else {
    text.append("工位 ").append(computer);
  }
  return text.append(")。是不是又扫了上一台的标签?");
}
// The question's buttons, with the keys that answer them (no scanner sends either).
inline constexpr std::string_view kAnswerBurn = "仍要烧录 (F1)";
inline constexpr std::string_view kAnswerDoNotBurn = "不烧录 (Esc)";
// After a failure: how to try again (the start key, when there is one), and that a burn run by
// hand is in no record.
inline std::string RetryByKeyText(std::string_view startKey) {
  std::string text = "按 Enter";
  if (!startKey.empty()) {
    text.append("(或 ").append(startKey).append(")");
  }
  return text.append(" 对这台设备再烧录一次;手动运行 flashloader.exe 的烧录不会记入烧录记录");
}
inline constexpr std::string_view kRetryByButton =
    "点\"烧录\"再烧录一次;手动运行 flashloader.exe 的烧录不会记入烧录记录";
// A burn followed after a restart that did not succeed: the device must be scanned again.
inline constexpr std::string_view kRescanAndBurnAgain =
    "请重新扫描这台设备再烧录;手动运行 flashloader.exe 的烧录不会记入烧录记录";
// At start-up: an attempt that an ended program left unfinished, in the outcome area.
inline std::string UnfinishedBurnText(std::string_view serial) {
  std::string text = "上次的烧录没有结束:设备";
  if (!serial.empty()) {
    text.append(" ").append(serial).append(" ");
  }
  return text.append("可能只写入了一部分,请重新烧录");
}

// At start-up, in the progress area: Q73_Fit.ini needs mending, and in brief what.
inline constexpr std::string_view kSettingsNeedMending = "Q73_Fit.ini 需要改正(见日志)";
inline std::string SerialRuleUnreadableBrief(std::string_view value) {
  std::string text = "serial=";
  return text.append(value).append(" 读不懂,按 required 处理");
}
inline constexpr std::string_view kPatternBrokenBrief =
    "serial_pattern 写错了,需要序列号的烧录都不开始";
inline constexpr std::string_view kNoToolApprovedBrief = "tool_sha256 没有可用的值,不能烧录";

// The 格式不对 box, after the values: the section and how many values it should have.
inline std::string WrongCountText(std::string_view memory, const std::string& count) {
  std::string text = "\n\n";
  return text.append(memory).append(":应为 100 个数值,这里有 ").append(count).append(" 个");
}

// 查看参数: the review of the selected HEX file.
inline constexpr std::string_view kReviewCaption = "查看参数:";
inline constexpr std::string_view kReviewFile = "文件:";
inline constexpr std::string_view kReviewSha256 = "SHA-256(前 12 位):";
inline constexpr std::string_view kReviewParameterFile = "导入自参数文件:";
inline constexpr std::string_view kReviewImportedAt = "导入时间:";
inline constexpr std::string_view kReviewRejected = " 格式不对,保留了模板中的值";
// Earlier imports of other parameter files that gave the same bytes: this, then each.
inline constexpr std::string_view kReviewAlsoFrom = "同样的内容也由这些参数文件导入过:";
inline constexpr std::string_view kReviewMarked = "与模板 q73_parameters.hex 不同的数值以红色显示";
inline constexpr std::string_view kReviewNoTemplate = "模板 q73_parameters.hex 读不出,没有比较";
// Each memory's last four values are in no record.
inline constexpr std::string_view kReviewLastFourNotBurnt =
    "mem0 到 mem5 每区只有这里的 96 个值写入设备:参数文件里每区的第 97 到 100 个值不写入设备";
inline constexpr std::string_view kReviewMemory = "存储区";
inline constexpr std::string_view kReviewAddress = "地址";
inline constexpr std::string_view kNotValidHex = "不是有效的 Intel HEX 文件:";
inline std::string OddValuesFact(size_t count) {
  return std::to_string(count) + " 个值不是 0 到 255 的整数,以橙色底标出(点一下看写成了什么)";
}
inline std::string DeviceHoldsFact(std::string_view device, std::string_view time,
                                   std::string_view file) {
  return "设备 " + std::string(device) + " 现在的参数:" + std::string(time) + " 烧录的 " +
         std::string(file);
}
// The serial-number field names several devices the record knows: not compared.
inline std::string SeveralDevicesFact(std::string_view serial, size_t count) {
  return "序列号 " + std::string(serial) + " 在烧录记录里属于 " + std::to_string(count) +
         " 台设备(不同的 GTIN),没有比较:扫描带 GTIN 的条码可以分清";
}
// Its last attempt since did not succeed: what it holds now is not known.
inline std::string DeviceNeedsReburnFact(std::string_view time, std::string_view outcome) {
  return "它最后一次烧录(" + std::string(time) + ")的结果是" + std::string(outcome) +
         ",设备里现在的内容不确定,需要重新烧录";
}
inline constexpr std::string_view kDeviceChangesMarked = "这次烧录会改变的数值以蓝色底标出";
inline constexpr std::string_view kDeviceImageMissing = "读不出它那次烧录的内容,没有比较:";
// A cell's notes, in the status line below the grid.
inline constexpr std::string_view kNoteSeparator = ";";
inline constexpr std::string_view kNoteDiffersFromTemplate = "与模板不同";
inline std::string OddValueNote(std::string_view text, int byte) {
  return "参数文件里是 \"" + std::string(text) + "\",写成了 " + std::to_string(byte);
}
inline std::string DeviceHoldsNote(std::string_view before) {
  return "设备里现在是 " + std::string(before);
}

inline constexpr std::string_view kHexProposedName = "q73_parameters.hex";
inline constexpr std::string_view kHexFilterLabel = "文件 (*.hex)";
inline constexpr std::string_view kHexFilterPattern = "*.hex";

inline constexpr std::string_view kParameterProposedName = "Q72parameters.txt";
inline constexpr std::string_view kParameterFilterLabel = "文件 (*.txt)";
inline constexpr std::string_view kParameterFilterPattern = "*.txt";

// 文件 > 生产记录报告...: the dialog, what it refuses, and what the log says after.
inline constexpr std::string_view kReportDialogCaption = "生产记录报告";
inline constexpr std::string_view kReportLotLabel = "批号:";
inline constexpr std::string_view kReportFromLabel = "从:";
inline constexpr std::string_view kReportToLabel = "到:";
inline constexpr std::string_view kReportAllStations = "所有工位";
inline constexpr std::string_view kReportDialogHint =
    "批号留空:期间内的所有批号。日期是各工位记下的当地日期,含首尾两天。报告写到文档文件夹,"
    "再用浏览器打开。";
inline constexpr std::string_view kReportMake = "生成报告";
inline constexpr std::string_view kReportCancel = "取消";
inline constexpr std::string_view kReportDateUnreadable = "日期读不出,请重新选择。";
inline constexpr std::string_view kReportPeriodBackwards =
    "开始的日期在结束的日期之后,请重新选择。";
inline constexpr std::string_view kReportLogLine = "生产记录报告:";
inline constexpr std::string_view kReportNothingChosen = "没有写报告:所选的范围里没有烧录:";
inline constexpr std::string_view kReportCannotOpen = "报告已写好,但打不开:";
inline constexpr std::string_view kReportNotWritten = "报告写不进去:";
inline constexpr std::string_view kNoDocumentsFolder = "系统没有给出用户的文档文件夹,报告写不了";
// The program as the report names it.
inline constexpr std::string_view kProgramVersion = "Q73_Fit 1.0.0.1";

}  // namespace q73::app
