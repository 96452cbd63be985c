// q73fit's own texts, as the user sees them on stdout and stderr.
#pragma once

#include <string>
#include <string_view>

#include "programming/texts.h"
#include "record/lots_file.h"

namespace q73::cli {

// --dry-run without a tool to run.
inline constexpr std::string_view kNoTool = "找不到 flashloader.exe";
// The seconds the tool has run, rewritten on a terminal each second.
inline std::string ToolRunsForText(int seconds) {
  return std::string(programming::kFlashToolName) + " 已运行 " + std::to_string(seconds) + " 秒";
}
// After the wait, when the tool still runs: after the still-running line.
inline constexpr std::string_view kWaitingForTheEnd = ";正在等它结束……";
// q73fit show: the file, its digest, the template it is compared with.
inline constexpr std::string_view kShowFile = "文件:";
inline constexpr std::string_view kShowSha256 = "SHA-256:";
inline constexpr std::string_view kShowTemplate = "模板:";
inline constexpr std::string_view kShowMarked = "(带 * 的数值与模板不同)";
inline constexpr std::string_view kShowNoTemplate = "模板读不出,没有比较:";
// A byte the file does not hold.
inline constexpr std::string_view kAbsentByte = "-";
// q73fit diff: the data outside the six memories differs as well.
inline constexpr std::string_view kDifferOutside = "六个存储区之外的数据也不同";
// show and diff of a file that is no valid Intel HEX: this, the path, then the problem.
inline constexpr std::string_view kNotValidHex = "不是有效的 Intel HEX 文件:";

// q73fit burn: where the window would have asked first, nothing is started.
inline constexpr std::string_view kWouldAsk =
    "没有开始烧录:窗口会先询问上面的情况。确认无误后可以加 --yes 烧录,原因会写进烧录记录的备注。";
inline constexpr std::string_view kSerialRequiredHere =
    "q73fit: 没有给出 --serial:Q73_Fit.ini 中 serial=required,每次烧录都要写明设备序列号";
// q73fit device: a device the record knows nothing successful of.
inline std::string NeverBurntText(std::string_view serial) {
  return "设备 " + std::string(serial) + " 还没有成功烧录过(在记录文件夹的烧录记录里)";
}
// q73fit serial: how the text was read.
inline constexpr std::string_view kReadAsBarcode = "(按 GS1 条码读取)";
inline constexpr std::string_view kReadAsPlainSerial = "(按手动输入的序列号读取)";
// Before the blocks of several devices that a serial number without a GTIN names.
inline std::string SeveralDevicesText(std::string_view serial, size_t count) {
  return "序列号 " + std::string(serial) + " 在烧录记录里属于 " + std::to_string(count) +
         " 台设备(不同的 GTIN):";
}
inline constexpr std::string_view kDeviceSerial = "设备序列号:";
inline constexpr std::string_view kNoSerialGiven = "没有给出设备序列号";
inline constexpr std::string_view kDeviceGtin = "GTIN:";
inline constexpr std::string_view kDeviceLot = "批号:";
inline constexpr std::string_view kDeviceLastBurn = "最后一次成功烧录:";
inline constexpr std::string_view kDeviceStateLabel = "状态:";
inline std::string NeedsReburnText(std::string_view time, std::string_view computer,
                                   std::string_view outcome) {
  return "最后一次烧录 " + std::string(time) + "(计算机 " + std::string(computer) + ")的结果是" +
         std::string(outcome) + ":设备里现在的内容不确定,下面是它最后一次成功烧录的内容";
}
inline constexpr std::string_view kDeviceComputer = "  计算机 ";
inline constexpr std::string_view kDeviceUser = "  用户 ";
inline constexpr std::string_view kDeviceHexFile = "HEX文件:";
inline constexpr std::string_view kDeviceParameterFile = "参数文件:";
inline constexpr std::string_view kDeviceNoImage = "那次烧录的内容读不出:";
inline constexpr std::string_view kDeviceWouldChange = "烧录它会改变:";
inline constexpr std::string_view kDeviceWouldNotChange = "烧录它不会改变六个存储区中的任何值";

// What was written to stdout did not all get there.
inline constexpr std::string_view kOutputFailed =
    "q73fit: 输出没有全部写出去(磁盘已满或管道已关闭)";
// Whatever escaped a command: this, then what.
inline constexpr std::string_view kInternalError = "q73fit: 内部错误:";

// The command line: help and usage errors.
inline constexpr std::string_view kProgramSummary =
    "q73fit:把 Sonavia 参数文件转换成 HEX 文件并烧录到 Q73 助听器,查看烧录记录。";
inline constexpr std::string_view kUsage = "用法:";
inline constexpr std::string_view kProgramUsage = "q73fit 命令 [参数] [选项]";
inline constexpr std::string_view kCommands = "命令:";
inline constexpr std::string_view kOptions = "选项:";
inline constexpr std::string_view kMoreHelp =
    "每个命令的说明:q73fit 命令 --help。版本:q73fit --version。";
inline constexpr std::string_view kNoCommand = "没有给出命令";
inline constexpr std::string_view kUnknownCommand = "不认识的命令:";
inline constexpr std::string_view kUnknownOption = "不认识的选项:";
inline constexpr std::string_view kExtraArgument = "多余的参数:";
inline constexpr std::string_view kMissingArgument = "缺少参数 ";
inline std::string OptionTwiceText(std::string_view option) {
  return "选项 " + std::string(option) + " 只能给一次";
}
inline std::string OptionTakesNoValueText(std::string_view option) {
  return "选项 " + std::string(option) + " 不带值";
}
inline std::string OptionNeedsValueText(std::string_view option, std::string_view value) {
  return "选项 " + std::string(option) + " 后面要跟 " + std::string(value);
}
inline constexpr std::string_view kVersion = "q73fit 1.0.0.1";

// q73fit burn: while the tool runs, Ctrl+C, a closed terminal or a kill request wait for it.
inline constexpr std::string_view kBurnGoesOn =
    "\nflashloader.exe 正在写入助听器:q73fit 等它结束、记下结果后才退出。请不要取下设备。\n";

// q73fit report.
inline std::string NotADateText(std::string_view option, std::string_view value) {
  return std::string(option) + " 不是日期:" + std::string(value) +
         "(要写成 YYYY-MM-DD,例如 2026-12-15)";
}
inline constexpr std::string_view kFromAfterTo = "--from 的日期在 --to 之后";
inline std::string EmptyValueText(std::string_view option) {
  return "选项 " + std::string(option) + " 的值是空的";
}
inline std::string NothingChosenText(std::string_view choice) {
  return "所选的范围里没有烧录(" + std::string(choice) + "),没有写报告";
}
inline constexpr std::string_view kReportWritten = "生产记录报告:";
// q73fit history --all: a file in the record folder named as no station's record is (a copy).
inline constexpr std::string_view kNotAStationsFile = "不是哪个工位的记录,没有列出:";
// q73fit verify-record --head.
inline std::string HeadWithoutStationText(std::string_view head) {
  return "--head " + std::string(head) + ":和 --all 一起时要写明是哪个工位的,写成 --head 工位=链";
}
inline std::string NotAKeyText(std::string_view key) {
  return "--key " + std::string(key) + " 不是公钥指纹(要写成 工位=64 位十六进制数,或只写指纹)";
}
inline std::string NotAHeadText(std::string_view head) {
  return "--head " + std::string(head) + " 不是一环链(要写成 工位=64 位十六进制数,或只写链)";
}
inline constexpr std::string_view kReportCsvWritten = "生产记录报告(CSV):";
inline constexpr std::string_view kReportNotWritten = "报告写不进去:";
inline constexpr std::string_view kNoDocumentsFolder =
    "系统没有给出用户的文档文件夹,请用 --html 指定报告文件";

// q73fit lot.
inline std::string MissingOptionText(std::string_view option) {
  return "缺少选项 " + std::string(option);
}
inline std::string NoSuchLotText(const std::string& lot) {
  return "记录文件夹的 lots.csv 里没有批 " + lot;
}
inline constexpr std::string_view kNoOpenLot = "没有开着的生产批";
inline constexpr std::string_view kReleaseReportKept = "放行所依据的报告(JSON):";
inline std::string LotStateText(const record::LotState& lot) {
  return "(产品 " + lot.gtin + (lot.hexSha256.empty() ? "" : ",HEX SHA-256 " + lot.hexSha256) +
         (lot.open ? "" : ",已关闭") + ")";
}
inline std::string LotNotVerifiedText(const std::string& lot, const std::string& problem) {
  return "批 " + lot + " 的数字来自检查不通过的烧录记录:" + problem;
}
inline std::string LotWrittenText(const record::LotLine& line) {
  switch (line.action) {
    case record::LotAction::kOpen:
      return "已开批 " + line.lot + ":产品 " + line.gtin + ",目标 " +
             std::to_string(line.target.value_or(0)) + " 台" +
             (line.hexSha256.empty() ? "" : ",HEX SHA-256 " + line.hexSha256);
    case record::LotAction::kRaise:
      return "批 " + line.lot + " 的目标数量改为 " + std::to_string(line.target.value_or(0)) +
             " 台(" + line.reason + ")";
    case record::LotAction::kClose:
      return "已关闭批 " + line.lot;
    case record::LotAction::kRelease:
      return "已放行批 " + line.lot + ":" + std::to_string(line.released.value_or(0)) +
             " 台(已烧录 " + std::to_string(line.made.value_or(0)) + " 台),放行人 " + line.signer +
             ",含义 " + line.meaning + ",时间 " + line.time;
  }
  return {};
}

}  // namespace q73::cli
