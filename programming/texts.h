// The flash tool's name and the texts a burn reports, as the user sees them.
#pragma once

#include <string_view>

namespace q73::programming {

inline constexpr std::string_view kFlashToolName = "flashloader.exe";

inline constexpr std::string_view kBurnStarted = "烧录:";
inline constexpr std::string_view kBurnFinished = "完成烧录:";
inline constexpr std::string_view kBurnFailed = "烧录出错,请重试,或者手动运行flashloader.exe";

// The line after the failure line: why it failed.
inline constexpr std::string_view kReason = "原因:";
// The tool's own last words, on failure.
inline constexpr std::string_view kToolSaid = "flashloader.exe 的最后输出:";

// The burn record could not be written: this, the record's path, then the reason.
inline constexpr std::string_view kRecordFailed = "烧录记录写入失败:";

}  // namespace q73::programming
