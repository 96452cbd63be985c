// The texts the conversion reports, as the user sees them.
#pragma once

#include <string>
#include <string_view>

#include "conversion/memory_sections.h"

namespace q73::conversion {

inline constexpr std::string_view kOpenFileFailed = "打开文件失败:";
inline constexpr std::string_view kReadFileFailed = "读取文件失败:";
inline constexpr std::string_view kWriteFileFailed = "写入文件失败:";
inline constexpr std::string_view kWrongFormatCaption = "格式不对";
inline constexpr std::string_view kHexFileGenerated = "生成了参数的HEX文件:";

inline std::string MissingQuoteMessage(int section) {
  return "参数文件格式不对:含有 " + SectionKey(section) + " 的一段没有双引号,读不出数值";
}

}  // namespace q73::conversion
