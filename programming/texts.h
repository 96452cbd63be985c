// The flash tool's name and the texts a burn reports, as the user sees them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// Seconds as the user reads them.
inline std::string SecondsText(long long seconds) {
  return std::to_string(seconds) + " 秒";
}

// Why a burn failed, after kReason.
inline std::string ToolReturned(std::uint32_t code) {
  return std::string(kFlashToolName) + " 返回了退出码 " + std::to_string(code);
}
inline std::string ToolKilled(int signal) {
  return std::string(kFlashToolName) + " 被信号 " + std::to_string(signal) + " 终止";
}
inline std::string ToolNotFoundIn(std::string_view folders) {
  return "找不到 " + std::string(kFlashToolName) + ",查找过:" + std::string(folders);
}
inline std::string ToolCannotStart(std::string_view path, std::string_view why) {
  return "无法启动 " + std::string(path) + ":" + std::string(why);
}
inline constexpr std::string_view kUnknownError = "未知的错误";

// The box for a tool that could not be found: the folders searched, and where it belongs.
inline std::string MissingToolText(std::string_view folders, size_t more,
                                   std::string_view programFolder) {
  std::string text =
      "找不到 " + std::string(kFlashToolName) + "。\n\n查找过的文件夹:\n" + std::string(folders);
  if (more > 0) {
    text += "    ……还有 " + std::to_string(more) + " 个 PATH 中的文件夹\n";
  }
  return text + "\n请把 " + std::string(kFlashToolName) + " 放在本程序所在的文件夹:\n" +
         std::string(programFolder);
}

// The wait has run out and the tool still runs.
inline std::string StillRunningText(long long seconds) {
  return std::string(kFlashToolName) + " 在 " + std::to_string(seconds) +
         " 秒后仍在运行,请不要取下设备";
}

// Another flashloader.exe runs: its process id and how long it has run.
inline std::string OtherProgrammerText(long long id) {
  return "进程号 " + std::to_string(id);
}
inline constexpr std::string_view kHasRunFor = ",已运行 ";
// The machine-wide lock could not be taken for a reason other than another holder.
inline std::string LockNotTakenText(std::string_view place, std::string_view why) {
  return "没有开始烧录:无法锁定 " + std::string(place) + "(" + std::string(why) +
         "),不能保证只有一个 flashloader.exe "
         "在写入助听器。\n请让管理员删除或修正这个文件后再烧录。";
}
inline constexpr std::string_view kNotALockFile = "它不是普通文件(链接、管道或文件夹)";
// A lock file (or its folder) that another account could remove while a burn holds it.
inline std::string ForeignLockFileText(long long owner) {
  return owner >= 0 ? "它属于另一个账户(uid " + std::to_string(owner) +
                          "),那个账户可以在烧录时删掉它,锁也就不再可靠"
                    : std::string("它所在的文件夹不只是管理员能写,别人可以删掉或替换它");
}
inline std::string MoreProgrammersText(size_t more) {
  return "\n还有 " + std::to_string(more) + " 个 flashloader.exe 在运行。";
}

// Q73_Fit.ini is there but cannot be used whole: this, then why.
inline constexpr std::string_view kSettingsUnusable = "Q73_Fit.ini 不能使用:";
inline constexpr std::string_view kSettingsUnreadable = "读不出:";
inline constexpr std::string_view kSettingsTooLarge = "文件超过 1 MB,不像是设置文件";
inline constexpr std::string_view kSettingsNotText =
    "不是 UTF-8、UTF-16 或本机 ANSI 编码的文本,读出来会有字丢失(请用记事本另存为 UTF-8)";

// The bytes of the file to burn are not those checked before the burn: this, then the path.
inline constexpr std::string_view kHexFileChangedText =
    "没有开始烧录:文件在检查之后被改动了,请重新选择或导入:";
// The attempt could not be written down before the start: this, then the file and why.
inline constexpr std::string_view kCannotWriteAttempt =
    "没有开始烧录:烧录记录写不进去,每次烧录都要先记下来:";

// A flashloader.exe that Q73_Fit.ini does not approve: nothing is started.
inline std::string ToolNotApprovedText(std::string_view path, std::string_view digest) {
  return "没有开始烧录:flashloader.exe(" + std::string(path) + ")不是认可的版本,SHA-256 " +
         std::string(digest) + "。认可的版本写在 Q73_Fit.ini 的 tool_sha256 中。";
}
inline constexpr std::string_view kToolUnreadable = "(读不出这个文件)";
// The tool's bytes could not be fixed for the run (held with its folders on Windows, copied into
// a sealed memory file on Linux): this, then why.
inline std::string ToolNotFixedText(std::string_view path, std::string_view reason) {
  return "没有开始烧录:无法把 flashloader.exe(" + std::string(path) +
         ")的内容固定下来(在 Windows 上锁住文件和它路径上的每个文件夹,在 Linux 上复制到不能再改的"
         "内存文件里),也就无法保证运行的、记录的正是检查过的版本。\n" +
         std::string(reason);
}
// A link (a junction, a symbolic link) on the tool's path could lead its name elsewhere.
inline std::string ToolThroughLinkText(std::string_view path, std::string_view link) {
  return "没有开始烧录:flashloader.exe(" + std::string(path) +
         ")的路径上有链接(联接点或符号链接):" + std::string(link) +
         "。链接随时可以指向别处,请把工具放到真实的文件夹里。";
}
// A tool found through PATH, in a folder that others than the administrators may change, and
// that no tool_sha256 approves.
inline std::string ToolOnPathUnsafeText(std::string_view path, std::string_view folder) {
  return "没有开始烧录:flashloader.exe(" + std::string(path) +
         ")是在 PATH 中找到的,但它或它所在的文件夹 " + std::string(folder) +
         " 不只是管理员可以改动,谁都可能放一个同名的程序进去。请把 flashloader.exe "
         "放到本程序的文件夹,"
         "或放到只有管理员能写的文件夹,或在 Q73_Fit.ini 的 tool_sha256 中认可它的版本。";
}
inline constexpr std::string_view kApprovalUnreadable =
    "没有开始烧录:Q73_Fit.ini 写明了认可的 flashloader.exe 版本(tool_sha256),但它现在读不出:";
// At start-up: which flashloader.exe may run.
inline std::string ApprovedToolsText(size_t count) {
  return "flashloader.exe:只运行 Q73_Fit.ini 中 tool_sha256 认可的 " + std::to_string(count) +
         " 个版本";
}
inline constexpr std::string_view kFlashToolLine = "flashloader.exe:";
inline constexpr std::string_view kAnyTool =
    "flashloader.exe:不检查版本(Q73_Fit.ini 中没有 tool_sha256)";
inline constexpr std::string_view kSettingsMalformed = "Q73_Fit.ini 中这些值读不懂,没有使用:";
// tool_sha256 is there, but none of its values is a SHA-256: no tool is approved.
inline constexpr std::string_view kNoToolApproved =
    "Q73_Fit.ini 中的 tool_sha256 没有一个可用的 SHA-256,改正之前任何 flashloader.exe 都不能烧录";
inline constexpr std::string_view kNotStarted = "没有开始烧录:";
// serial= with a value that cannot be read: the value, then this.
inline std::string SerialRuleUnreadableText(std::string_view value) {
  return "Q73_Fit.ini 中 serial=" + std::string(value) +
         " 读不懂,按 serial=required 处理:每次烧录都要输入或扫描设备序列号(可以写 "
         "optional、required "
         "或 off)";
}

// Doubts before a burn, each a sentence; the question ends with kBurnAnyway. No is the default.
inline constexpr std::string_view kBlankTemplate = "这是空白模板 q73_parameters.hex,不是验配参数。";
inline constexpr std::string_view kKeptTemplateValues = " 格式不对,该区保留了模板中的值。";
inline std::string NotIntelHexDoubt(std::string_view why) {
  return "这不是有效的 Intel HEX 文件(" + std::string(why) + ")。";
}
inline constexpr std::string_view kNoMemoriesDoubt =
    "文件里没有六个存储区(mem0–mem5,地址 0xB000 起)的任何数据,不像是验配参数。";
// A burn of a device as the questions name it: "2026-12-16 08:04 在 LINE-2 由 wang 烧录过
// a.hex(参数文件 params.txt)". (Appended: GCC 12 warns wrongly (-Wrestrict) about chains of
// "..." + std::string(...).)
inline std::string ParameterFileText(std::string_view parameterFile) {
  std::string text = "(参数文件 ";
  text.append(parameterFile.empty() ? std::string_view("不明") : parameterFile).append(")");
  return text;
}
inline std::string EarlierBurnText(std::string_view when, std::string_view computer,
                                   std::string_view user, std::string_view hexFile,
                                   std::string_view parameterFile) {
  std::string text(when);
  text.append(" 在 ").append(computer).append(" 由 ").append(user).append(" 烧录过 ");
  return text.append(hexFile).append(ParameterFileText(parameterFile));
}
// The device, burnt before with other bytes: the device, then EarlierBurnText.
inline std::string BurntBeforeDoubt(std::string_view device, std::string_view earlier) {
  std::string text = "设备 ";
  return text.append(device).append(" 已于 ").append(earlier).append(",这次的参数不同。");
}
// A device named as "SN123(GTIN 04012345678901)", or by its serial number alone.
inline std::string DeviceNameText(std::string_view serial, std::string_view gtin) {
  std::string text(serial);
  if (!gtin.empty()) {
    text.append("(GTIN ").append(gtin).append(")");
  }
  return text;
}
// The serial number is that of devices of several products (or of one burnt without a GTIN):
// the record cannot tell which this is. Each as ProductDeviceText.
inline std::string SeveralDevicesDoubt(std::string_view serial, size_t count,
                                       std::string_view each) {
  std::string text = "序列号 ";
  text.append(serial).append(" 在烧录记录里属于 ").append(std::to_string(count));
  text.append(" 台设备,不知道这台是哪一台:").append(each);
  return text.append("。扫描带 GTIN 的条码可以分清。");
}
inline std::string ProductDeviceText(std::string_view gtin, std::string_view earlier) {
  std::string text;
  if (gtin.empty()) {
    text = "没有 GTIN 的设备";
  } else {
    text.append("GTIN ").append(gtin).append(" 的设备");
  }
  return text.append("于 ").append(earlier);
}
inline constexpr std::string_view kListSeparator = ";";
// This burn, after a question about the device: its file and the parameter file.
inline std::string ThisBurnText(std::string_view hexFile, std::string_view parameterFile) {
  std::string text = "这次要烧录 ";
  return text.append(hexFile).append(ParameterFileText(parameterFile)).append("。");
}
inline constexpr std::string_view kBurnAnyway = "仍要烧录吗?";
inline constexpr std::string_view kSentenceEnd = "。";
// A burn confirmed so: this before the doubts, in the record's 备注.
inline constexpr std::string_view kConfirmedNote = "已确认:";
// The device holds these bytes already: 备注, without a question.
inline constexpr std::string_view kSameBytesAgain = "再次烧录相同参数";

// ---- The device's serial number, as typed or scanned from its UDI barcode ----

// The parts of a device, as the window shows them beside the field and the errors name them.
inline constexpr std::string_view kSerialLabel = "序列号";
inline constexpr std::string_view kGtinLabel = "GTIN";
inline constexpr std::string_view kLotLabel = "批号";
inline constexpr std::string_view kProducedOnLabel = "生产日期";
inline constexpr std::string_view kExpiresOnLabel = "失效日期";

// A character the user cannot see or tell apart in an error: a blank, a control code, or the
// character itself.
inline std::string SerialCharacterText(std::string_view character) {
  if (character == " ") {
    return "空格";
  }
  const unsigned char code = character.empty() ? 0 : static_cast<unsigned char>(character[0]);
  if (character.size() == 1 && (code < 0x20 || code >= 0x7F)) {
    // A byte of 0x80 or more alone is no UTF-8 character: the text came in another encoding.
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return std::string(code < 0x80 ? "控制字符 0x" : "字节 0x") + kDigits[code >> 4] +
           kDigits[code & 0xF];
  }
  // Appended: GCC 12 warns wrongly (-Wrestrict) about "\"" + std::string(...) + "\"".
  std::string quoted = "\"";
  quoted.append(character).append("\"");
  return quoted;
}

// A plain serial number.
inline std::string SerialTooLongText(size_t characters, size_t most) {
  return "序列号太长:" + std::to_string(characters) + " 个字符,最多 " + std::to_string(most) +
         " 个";
}
// A text longer than any label's: its characters, then the most a label has.
inline std::string ScanTooLongText(size_t characters, size_t most) {
  return "扫描或输入的内容太长:" + std::to_string(characters) + " 个字符,一个标签最多 " +
         std::to_string(most) + " 个";
}
inline constexpr std::string_view kSerialHasBlank = "序列号中间不能有空格或换行";
inline std::string SerialControlCharacterText(std::string_view character) {
  return "序列号里有看不见的" + SerialCharacterText(character);
}
inline std::string SerialNotAsciiText(std::string_view character) {
  return "序列号只能用英文字母、数字和英文符号,不能有 " + SerialCharacterText(character);
}
// A scanner's symbology identifier with nothing after it.
inline constexpr std::string_view kBarcodeEmpty = "条码里没有内容";

// A GS1 barcode (UDI).
inline constexpr std::string_view kNoSerialInBarcode = "条码里没有序列号(21)";
// A field as the errors name it: "序列号(21)".
inline std::string BarcodeFieldText(std::string_view label, std::string_view ai) {
  return std::string(label) + "(" + std::string(ai) + ")";
}
inline std::string UnsupportedAiText(std::string_view ai) {
  return "条码里有本程序不读的应用标识符(" + std::string(ai) + ")";
}
inline std::string UnknownAiPrefixText(std::string_view prefix) {
  return "条码里有未知的应用标识符,以 " + std::string(prefix) + " 开头";
}
// Where an application identifier should start, something else: what is there.
inline std::string NoAiText(std::string_view found) {
  return "条码数据读不出应用标识符:" + std::string(found);
}
inline std::string AiTwiceText(std::string_view field) {
  return "条码里有两个" + std::string(field);
}
inline std::string FieldEmptyText(std::string_view field) {
  return std::string(field) + "是空的";
}
inline std::string FieldDigitsText(std::string_view field, size_t digits) {
  return std::string(field) + "应为 " + std::to_string(digits) + " 位数字";
}
// A variable field longer than GS1 allows; in a scan most likely a lost separator.
inline std::string FieldTooLongText(std::string_view field, size_t characters, size_t most,
                                    bool separatorMayBeLost) {
  return std::string(field) + "有 " + std::to_string(characters) + " 个字符,最多 " +
         std::to_string(most) + " 个" +
         (separatorMayBeLost ? ";扫描枪可能丢掉了分隔符 GS,后面的数据接在了这一项里" : "");
}
inline std::string FieldCharacterText(std::string_view field, std::string_view character) {
  return std::string(field) + "里有 GS1 条码不允许的字符 " + SerialCharacterText(character);
}
inline std::string GtinCheckDigitText(std::string_view field, char expected, char found) {
  return std::string(field) + "的校验位不对:最后一位应为 " + expected + ",条码里是 " + found;
}
inline std::string DateMonthText(std::string_view field, std::string_view date) {
  return std::string(field) + " " + std::string(date) + " 的月份不对(应为 01 到 12)";
}
// The day of a date past its month's end: 2025 年 2 月只有 28 天; 00 stands for the month's end.
inline std::string DateDayText(std::string_view field, std::string_view date, int year, int month,
                               int days) {
  return std::string(field) + " " + std::string(date) + " 的日不对:" + std::to_string(year) +
         " 年 " + std::to_string(month) + " 月只有 " + std::to_string(days) + " 天(00 表示月底)";
}
// A symbology identifier no symbol this program reads sends: it and, where another case would
// make one, that one.
inline std::string UnknownSymbologyText(std::string_view identifier, std::string_view likely) {
  std::string text = "条码的符号标识 " + std::string(identifier) + " 本程序不认识(大小写有区别)";
  if (!likely.empty()) {
    text += ",扫描枪应发送 " + std::string(likely);
  }
  return text;
}
// An EAN-13 or UPC symbol (]E0 …): the product code on the box.
inline constexpr std::string_view kProductCodeNotLabel =
    "这是包装盒上的产品条码(EAN-13 或 UPC),不是设备标签:请扫描助听器上的 UDI 标签";
// Q73_Fit.ini names the AIs every label carries (udi_ais), and this one lacks one of them: the
// field, and where the text shows the field glued to the one before (a scanner that dropped GS),
// that field and what ran on into it.
inline std::string AiMissingText(std::string_view field) {
  return "标签上没有" + std::string(field);
}
inline std::string AiGluedText(std::string_view field, std::string_view into,
                               std::string_view runOn) {
  std::string text = AiMissingText(field);
  text.append(":扫描枪可能丢掉了分隔符 GS(").append(into).append("里接着 ").append(runOn);
  return text.append(")");
}
// udi_ais is set and the text is no label (a serial number alone, or the tail of a scan): the
// text, then the fields the station's labels carry.
inline std::string NotWholeLabelText(std::string_view text, std::string_view fields) {
  std::string said = "没有读到完整的标签:\"";
  said.append(text).append("\" 不是整个标签(本工位的标签有 ").append(fields);
  return said.append("),请扫描设备上的标签");
}
// gtin= names the products of this station, and the label is another's.
inline std::string OtherProductText(std::string_view gtin, std::string_view stationGtins) {
  std::string text = "这不是本工位的产品:标签的 GTIN 是 ";
  return text.append(gtin).append(",本工位烧录 GTIN ").append(stationGtins);
}
inline constexpr std::string_view kFieldSeparator = "、";
// At start-up: the label rules in force, each "name=value", a setting not given "(无)".
inline constexpr std::string_view kLabelRulesLine = "标签规则:";
inline constexpr std::string_view kNoValue = "(无)";
// The serial number is not of the maker's form, as serial_pattern in Q73_Fit.ini gives it.
inline std::string SerialPatternMismatchText(std::string_view serial, std::string_view pattern) {
  return "序列号 " + std::string(serial) + " 不符合 Q73_Fit.ini 中的 serial_pattern " +
         std::string(pattern);
}
// serial_pattern in Q73_Fit.ini is no regular expression: no serial number is taken until it
// is mended.
inline std::string SerialPatternBrokenText(std::string_view pattern, std::string_view why) {
  return "Q73_Fit.ini 中的 serial_pattern " + std::string(pattern) + " 不是有效的正则表达式(" +
         std::string(why) + "),改正之前不能读序列号,需要序列号的烧录都不开始";
}

// ---- End of the device's serial number ----

// Lots: what keeps an action on a lot from being taken.
inline std::string LotNumberInvalidText(const std::string& lot) {
  return "批号“" + lot + "”不能用:批号是标签 (10) 里的 1 到 20 个字符(字母、数字和 GS1 允许的符号)";
}
inline std::string LotGtinInvalidText(const std::string& gtin) {
  return "GTIN“" + gtin + "”不对:应为 8、12、13 或 14 位数字,最后一位是校验位";
}
inline std::string LotTargetInvalidText(const std::string& target) {
  return "目标数量“" + target + "”不对:应为 1 到 1000000 之间的整数";
}
inline constexpr std::string_view kLotRaiseNeedsReason = "改目标数量要写明原因(--reason)";
inline constexpr std::string_view kLotHexTooLarge = "文件太大,不是 HEX 文件";
inline std::string LotHexUnreadableText(const std::string& path, const std::string& why) {
  return "读不了 HEX 文件 " + path + ":" + why;
}
inline std::string LotHexNotHexText(const std::string& path, const std::string& why) {
  return path + " 不是有效的 Intel HEX 文件:" + why;
}
inline std::string LotAlreadyOpenText(const std::string& lot) {
  return "批 " + lot + " 已经开着";
}
inline std::string LotWasOtherProductText(const std::string& lot, const std::string& gtin) {
  return "批 " + lot + " 以前开过,是产品 " + gtin + " 的;一个批只能是一种产品";
}
inline std::string LotNotOpenText(const std::string& lot) {
  return "没有开着的批 " + lot;
}
inline std::string LotTargetNotRaisedText(const std::string& lot, long long target) {
  return "批 " + lot + " 的目标数量已经是 " + std::to_string(target) +
         " 台;新的目标要比它大(要少做,请关闭这个批)";
}

inline std::string LotsFolderUnusableText(const std::string& problem) {
  return "生产批在记录文件夹里,而 Q73_Fit.ini 指定的记录文件夹现在用不了(" + problem +
         "):没有读写生产批";
}
// At start, for a station pinned to a lot.
inline std::string PinnedLotLine(const std::string& lot) {
  return "生产批:本工位固定做批 " + lot + "(Q73_Fit.ini 的 lot=),别的批、别的产品的设备不烧录";
}
// A station working on a lot: why a device is not burnt.
inline constexpr std::string_view kNotBurnt = "没有烧录:";
inline std::string StationPinnedToLotText(const std::string& lot) {
  return "没有烧录:本工位固定做批 " + lot + "(Q73_Fit.ini 的 lot=)";
}
inline std::string LotsUntrustedText(const std::string& problem) {
  return "不能按生产批烧录:" + problem;
}
inline std::string DeviceOfOtherLotText(const std::string& deviceLot, const std::string& lot) {
  return "这台设备属于批 " + deviceLot + ",本工位在做批 " + lot;
}
inline std::string DeviceOfOtherProductText(const std::string& gtin, const std::string& lot,
                                            const std::string& lotGtin) {
  return "这台设备是产品 " + gtin + ",本工位在做的批 " + lot + " 是产品 " + lotGtin;
}
inline std::string HexNotTheLotsText(const std::string& sha256, const std::string& lot,
                                     const std::string& lotSha256) {
  return "这个 HEX 文件(SHA-256 " + sha256 + ")不是批 " + lot + " 要烧录的文件(SHA-256 " +
         lotSha256 + ")";
}
inline std::string LotTargetReachedText(long long target) {
  return "本批已达到目标数量 " + std::to_string(target) + " 台";
}
// 备注 of a device whose label named no lot.
inline constexpr std::string_view kLotFromTheStation = "批号来自生产批";

// A lot's release: why it is not signed.
inline constexpr std::string_view kReleaseNeedsSigner = "放行要写明放行人的姓名(--by)";
inline constexpr std::string_view kReleaseNeedsMeaning =
    "放行要写明签名的含义(--meaning,例如 放行)";
inline std::string NoLotToReleaseText(const std::string& lot) {
  return "记录文件夹的 lots.csv 里没有批 " + lot + ",不能放行";
}
inline std::string ReleaseNotVerifiedText(const std::string& lot) {
  return "批 " + lot + " 的烧录记录检查不通过,不能放行:";
}
inline std::string ReleaseLinesWaitText(const std::string& where) {
  return "还有烧录没有写进记录(" + where +
         "),不能放行:请关闭占用记录的程序,或在那台工位上启动一次 Q73_Fit 或 q73fit";
}
inline std::string ReleaseNeedsReburnText(const std::string& lot,
                                          const std::vector<std::string>& serials) {
  std::string text =
      "批 " + lot + " 有 " + std::to_string(serials.size()) + " 台设备需要重新烧录,不能放行:";
  for (size_t i = 0; i < serials.size(); ++i) {
    text += (i > 0 ? "、" : "") + serials[i];
  }
  return text;
}
inline std::string NothingToReleaseText(const std::string& lot) {
  return "批 " + lot + " 还没有烧录成功的设备,没有可放行的";
}
inline std::string ReleaseQuantityText(const std::string& quantity, long long made) {
  return "放行数量“" + quantity + "”不对:应为 1 到 " + std::to_string(made) + "(已烧录的台数)";
}
inline std::string ReleaseFewerNeedsReasonText(long long released, long long made) {
  return "只放行 " + std::to_string(released) + " 台(已烧录 " + std::to_string(made) +
         " 台)要写明原因(--reason)";
}

}  // namespace q73::programming
