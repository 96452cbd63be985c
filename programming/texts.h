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

// Another programmer runs: this, "进程号 N,已运行 M 秒", ")。", and the advice.
inline constexpr std::string_view kAnotherProgrammerRuns =
    "没有开始烧录:另一个 flashloader.exe 正在运行(";
// The lock is taken, but no flashloader.exe shows (yet): this, and the advice.
inline constexpr std::string_view kAnotherBurnOfOurs =
    "没有开始烧录:另一个 Q73_Fit 窗口或 q73fit 正在烧录。";
inline constexpr std::string_view kWaitForTheOtherProgrammer =
    "\n请等它结束后再烧录,以免两个程序同时写入助听器。";

// In the record's 备注 of an attempt's second line: its tool ended after the wait.
inline constexpr std::string_view kEndedAfterWaitMark = " 秒后结束";

// Something unforeseen inside our own program ended the burn: this, then what.
inline constexpr std::string_view kInternalErrorNote = "本程序内部出错:";

// The record's outcome for a success; the others are in record_format.cpp.
inline constexpr std::string_view kOutcomeSucceeded = "成功";

// At start-up: where the record goes.
inline constexpr std::string_view kRecordAt = "烧录记录:";
// record_folder in Q73_Fit.ini names a folder that cannot be made: this, the setting, why.
inline constexpr std::string_view kRecordFolderUnusable =
    "Q73_Fit.ini 中的 record_folder 不能使用:";
// The record is held by another program: this, then the pending file's path.
inline constexpr std::string_view kRecordKeptBeside =
    "烧录记录正被另一个程序打开(例如表格软件),这一行先记在旁边:";
// q73fit history: lines of the record it could not read: this, the count, kLinesSkippedEnd.
inline constexpr std::string_view kLinesSkipped = "烧录记录中有 ";
inline constexpr std::string_view kLinesSkippedEnd =
    " 行读不出(可能是断电或磁盘已满时写了一半),已跳过";

// The burn record could not be written: this, the record's path, then the reason.
inline constexpr std::string_view kRecordFailed = "烧录记录写入失败:";
// No burn yet on this computer: this, then the record's path.
inline constexpr std::string_view kNoRecordYet = "还没有烧录记录:";
// Why there is no record folder at all.
inline constexpr std::string_view kNoUserDataFolder = "系统没有给出用户的数据文件夹";

}  // namespace q73::programming
