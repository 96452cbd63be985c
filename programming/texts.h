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
// No burn yet on this computer: this, then the record's path.
inline constexpr std::string_view kNoRecordYet = "还没有烧录记录:";
// Why there is no record folder at all.
inline constexpr std::string_view kNoUserDataFolder = "系统没有给出用户的数据文件夹";

}  // namespace q73::programming
