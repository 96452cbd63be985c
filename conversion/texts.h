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
// Between names in a list: mem2、mem4.
inline constexpr std::string_view kNameSeparator = "、";
// Between the parameter files that gave the same bytes, in the record's 参数文件.
inline constexpr std::string_view kParameterFileSeparator = "; ";

// What the Intel HEX reader finds wrong with a line.
inline constexpr std::string_view kHexAfterEnd = "结束记录之后还有内容";
inline constexpr std::string_view kHexEmptyLine = "空行";
inline constexpr std::string_view kHexNoColon = "记录不以冒号开头";
inline constexpr std::string_view kHexOddDigits = "十六进制位数为奇数";
inline constexpr std::string_view kHexNotHex = "含有非十六进制字符";
inline constexpr std::string_view kHexTooShort = "记录太短";
inline constexpr std::string_view kHexEndWithData = "结束记录不应带数据";
inline constexpr std::string_view kHexExtendedSize = "扩展地址记录应有 2 个数据字节";
inline constexpr std::string_view kHexStartSize = "起始地址记录应有 4 个数据字节";
inline constexpr std::string_view kHexNoEnd = "缺少结束记录 :00000001FF";
inline std::string HexCountMismatch(size_t declared, size_t actual) {
  return "字节数不符:记录声明 " + std::to_string(declared) + " 个数据字节,实有 " +
         std::to_string(actual) + " 个";
}
inline std::string HexChecksumMismatch(std::string_view expected, std::string_view actual) {
  return "校验和错误:应为 " + std::string(expected) + ",实为 " + std::string(actual);
}
inline std::string HexUnknownType(std::string_view type) {
  return "未知的记录类型 " + std::string(type);
}

// A problem of a HEX file with the line it is on (none: the file as a whole).
inline std::string HexProblemText(size_t line, std::string_view message) {
  return (line > 0 ? "第 " + std::to_string(line) + " 行:" : std::string()) + std::string(message);
}

// A file in which no section key occurs: this, the path, then what is missing.
inline constexpr std::string_view kNotAParameterFile =
    "不是 Sonavia 参数文件:文件里没有 mem0: 到 mem5: 中的任何一段";
inline std::string NotAParameterFileText(std::string_view path) {
  return "不是 Sonavia 参数文件:" + std::string(path) +
         "\n文件里没有 mem0: 到 mem5: 中的任何一段,什么也没有写。";
}

// A count as people read it: 4,000,000.
inline std::string GroupedNumber(size_t number) {
  const std::string digits = std::to_string(number);
  std::string grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) {
      grouped += ',';
    }
    grouped += digits[i];
  }
  return grouped;
}
// A value list in a 格式不对 box or on stderr: its start, and its count when it is longer.
inline std::string ShownValueListEnd(size_t count) {
  std::string text = "…(共 ";
  text += GroupedNumber(count);
  text += " 个值)";
  return text;
}

// Values that are not plain decimal integers from 0 to 255: "mem3:3 个值不是 0 到 255 的整数:",
// then each: 第 1 个 "300" 写成 44.
inline std::string OddValuesStart(std::string_view key, size_t count) {
  return std::string(key) + std::to_string(count) + " 个值不是 0 到 255 的整数:";
}
inline std::string OddValueText(int index, std::string_view text, int byte) {
  return "第 " + std::to_string(index + 1) + " 个 \"" + std::string(text) + "\" 写成 " +
         std::to_string(byte);
}
inline constexpr std::string_view kOddValuesSeparator = ",";
inline constexpr std::string_view kMoreOddValues = ",……";
// Such values among 97 to 100, which no record carries: mem3 第 99 个 "300"、… 不写入设备.
inline std::string NotBurntValueText(std::string_view memory, int index, std::string_view text) {
  return std::string(memory) + " 第 " + std::to_string(index + 1) + " 个 \"" + std::string(text) +
         "\"";
}
inline constexpr std::string_view kNotBurnt = " 不写入设备(每个存储区只有前 96 个值写入设备)";

inline std::string MissingQuoteMessage(int section) {
  return "参数文件格式不对:含有 " + SectionKey(section) + " 的一段没有双引号,读不出数值";
}

// --- HEX records that overlap ---
// A data record that writes another value where an earlier record already wrote one;
// address is "0x0000B005" or the like.
inline std::string HexOverlapDiffers(std::string_view address) {
  return "地址 " + std::string(address) + " 已由前面的记录写过不同的值";
}
// --- end of HEX records that overlap ---

}  // namespace q73::conversion
