// The window's own texts and the settings of its file dialogs, as the user sees them.
#pragma once

#include <string_view>

namespace q73::app {

inline constexpr std::string_view kErrorOccurred = "出错了";
inline constexpr std::string_view kSelectHexFirst = "先选择Hex 文件";

inline constexpr std::string_view kHexProposedName = "q73_parameters.hex";
inline constexpr std::string_view kHexFilterLabel = "文件 (*.hex)";
inline constexpr std::string_view kHexFilterPattern = "*.hex";

inline constexpr std::string_view kParameterProposedName = "Q72parameters.txt";
inline constexpr std::string_view kParameterFilterLabel = "文件 (*.txt)";
inline constexpr std::string_view kParameterFilterPattern = "*.txt";

}  // namespace q73::app
