// The conversion's file names and the texts it reports, as the user sees them.
#pragma once

#include <string>
#include <string_view>

#include "conversion/memory_sections.h"

namespace q73::conversion {

// The template lies beside the program; the import writes its output beside it too.
inline constexpr std::string_view kTemplateFileName = "q73_parameters.hex";
inline constexpr std::string_view kOutputFileName = "dst_q73_parameters.hex";
// When the program's folder takes no new file, the output goes into this folder of the
// user's own data folder instead.
#ifdef _WIN32
inline constexpr std::string_view kUserDataFolderName = "Q73_Fit";
#else
inline constexpr std::string_view kUserDataFolderName = "q73fit";
#endif

inline constexpr std::string_view kNoSuchFile = "找不到文件:";
inline constexpr std::string_view kOpenFileFailed = "打开文件失败:";
inline constexpr std::string_view kReadFileFailed = "读取文件失败:";
inline constexpr std::string_view kWriteFileFailed = "写入文件失败:";
inline constexpr std::string_view kWrongFormatCaption = "格式不对";
// The output is the file a burn is programming right now: this, the path, the advice.
inline constexpr std::string_view kFileBeingBurnt = "文件正在烧录,不能替换:";
inline constexpr std::string_view kWaitForTheBurn =
    "\nflashloader.exe 正在使用它。请等烧录结束后再导入,文件保持原样。";
inline constexpr std::string_view kHexFileGenerated = "生成了参数的HEX文件:";

inline std::string MissingQuoteMessage(int section) {
  return "参数文件格式不对:含有 " + SectionKey(section) + " 的一段没有双引号,读不出数值";
}

}  // namespace q73::conversion
