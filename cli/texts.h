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

}  // namespace q73::cli
