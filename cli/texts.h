// q73fit's own texts, as the user sees them on stdout and stderr.
#pragma once

#include <string>
#include <string_view>

#include "programming/texts.h"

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

}  // namespace q73::cli
