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
// Whatever escaped a command: this, then what.
inline constexpr std::string_view kInternalError = "q73fit: 内部错误:";

}  // namespace q73::cli
