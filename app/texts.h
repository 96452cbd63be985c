// The window's own texts and the settings of its file dialogs, as the user sees them.
#pragma once

#include <string_view>

namespace q73::app {

inline constexpr std::string_view kErrorOccurred = "出错了";
inline constexpr std::string_view kSelectHexFirst = "先选择Hex 文件";
inline constexpr std::string_view kNoSuchFile = "找不到文件:";
inline constexpr std::string_view kPreviousToolRunning =
    "上一次的 flashloader.exe 仍在运行。\n\n请等它结束(消息框里会写出它的退出码)后再烧录,"
    "以免两个程序同时写入助听器。";
inline constexpr std::string_view kCloseWhileToolRuns =
    "flashloader.exe "
    "仍在运行。\n\n关闭本窗口后它会在后台继续运行,直到结束,但本程序不再显示它的结果。"
    "\n\n仍要关闭吗?";
inline constexpr std::string_view kRecordFailedAdvice =
    "\n\n本次烧录的结果见窗口和日志,但没有记入烧录记录。请检查记录文件夹(见使用说明)。";
inline constexpr std::string_view kCannotOpenRecord = "无法打开烧录记录:";
// After a section shown as 格式不对: "mem2" and this.
inline constexpr std::string_view kSectionKeptTemplate =
    " 格式不对(不是 100 个数值),该区保留了模板中的值";

inline constexpr std::string_view kHexProposedName = "q73_parameters.hex";
inline constexpr std::string_view kHexFilterLabel = "文件 (*.hex)";
inline constexpr std::string_view kHexFilterPattern = "*.hex";

inline constexpr std::string_view kParameterProposedName = "Q72parameters.txt";
inline constexpr std::string_view kParameterFilterLabel = "文件 (*.txt)";
inline constexpr std::string_view kParameterFilterPattern = "*.txt";

}  // namespace q73::app
