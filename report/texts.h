// The production report's texts, as the quality department reads them: its parts in the order
// it shows them, its figures and its marks.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "record/lots_file.h"
#include "record/texts.h"

namespace q73::report {

// The record's own words that the report shows: its columns and outcomes.
using record::kColumnExitCode;
using record::kColumnGtin;
using record::kColumnHexFile;
using record::kColumnLot;
using record::kColumnNote;
using record::kColumnOutcome;
using record::kColumnParameterFile;
using record::kColumnSerial;
using record::kColumnSha256;
using record::kColumnToolOutput;
using record::kColumnToolSha256;
using record::kColumnToolVersion;
using record::kColumnUser;
using record::kOutcomeSucceeded;

// The production report of a lot or a period.
inline constexpr std::string_view kReportTitle = "生产记录报告";
inline constexpr std::string_view kReportFilePrefix = "生产记录";
// The brackets belong to the text, so it can be put straight after a title.
inline constexpr std::string_view kTitleNotVerified = "(烧录记录没有通过检查)";
// The choice, in words and in the report's file name.
inline constexpr std::string_view kChoiceGtin = "GTIN ";
// The space at the end belongs to the text, so that a value can follow directly; kChoiceLotWord is
// the same word without it.
inline constexpr std::string_view kChoiceLot = "批号 ";
inline constexpr std::string_view kChoiceLotWord = "批号";
inline constexpr std::string_view kChoiceStations = "工位 ";
inline constexpr std::string_view kChoiceEveryStation = "所有工位";
// PeriodText doesn't use this constant but spells the word itself with a space after it, so a
// change of wording has to be made in both places.
inline constexpr std::string_view kPeriodTo = "至";
inline constexpr std::string_view kListSeparator = "、";
inline constexpr std::string_view kPartSeparator = ",";
// Gives "A 至 B" for two different dates, "A 起" when the end is open and "至 B" when the start is
// open. The dates are put in as they come, and their order is not checked.
inline std::string PeriodText(std::string_view from, std::string_view to) {
  // Tested first so that a single day is shown once. Two empty dates are equal as well and give an
  // empty text, which leaves the case of no period to the caller.
  if (from == to) {
    return std::string(from);
  }
  if (to.empty()) {
    return std::string(from) + " 起";
  }
  return (from.empty() ? std::string() : std::string(from) + " ") + "至 " + std::string(to);
}
// The report's own words: its parts in the order it shows them.
inline constexpr std::string_view kReportNotVerified =
    "烧录记录没有通过检查:这份报告不能当作完整、未被改动的记录";
// Promises three things at once: all station files intact, no burns waiting to be added and none
// kept elsewhere for the time being. It may be shown only when all three hold.
inline constexpr std::string_view kReportVerified =
    "烧录记录已检查:每个工位的记录文件都完好,也没有等待补记或暂时记在别处的烧录。";
// Told in amber under the check: attempts under way, a last line being written.
inline constexpr std::string_view kReportNotices = "另外:";
inline constexpr std::string_view kReportProduct = "产品 GTIN";
inline constexpr std::string_view kReportLot = "批号";
// Tells the reader that the dates are the stations' local ones and that both end days count; the
// wording has to change if the selection does.
inline constexpr std::string_view kReportPeriod = "期间(各工位的当地日期,含首尾两天)";
inline constexpr std::string_view kReportStations = "工位";
inline constexpr std::string_view kReportAny = "(不限)";
inline constexpr std::string_view kReportMadeAt = "生成时间";
inline constexpr std::string_view kReportMadeBy = "生成人";
inline constexpr std::string_view kReportComputer = "计算机";
inline constexpr std::string_view kReportProgram = "程序";
inline constexpr std::string_view kReportRecords = "读取的烧录记录";
inline constexpr std::string_view kReportRecordFile = "记录文件";
inline constexpr std::string_view kReportReadUpTo = "读到";
// Asks the reader to note the last chain value and check it later with verify-record --head, so it
// depends on that command and option keeping their names.
inline constexpr std::string_view kReportHead = "最后一环(记下它,以后用 verify-record --head 核对)";
inline constexpr std::string_view kReportChainCheck = "链的检查(与 q73fit verify-record 相同)";
inline std::string ReadUpToText(size_t line) {
  return "第 " + std::to_string(line) + " 行";
}
// Has no special case for zero, which would read as "another 0 lines"; whether to show it is for
// the caller to decide.
inline std::string PendingLinesText(size_t lines) {
  return "另有 " + std::to_string(lines) + " 行在旁边等待写入(还没有进记录)";
}
inline constexpr std::string_view kOnlyPendingLines = "只有等待写入的行,还没有记录文件";
// The literals join into one text. It states what is counted: finished lines up to the line given
// above, leaving out files not named for a station, lines naming another computer and lines found
// in two files. It then explains the later check with verify-record, one --head per station. A
// change to the counting or to the command has to be made here too.
inline constexpr std::string_view kReportRecordsNote =
    "报告只包括生成时各记录文件里已经写完的行,到上面写的那一行为止;"
    "名字不是某个工位的记录文件、写着别的计算机名的行、在两个文件里都有的行都不计入。"
    "日期和时间都是各工位记下的当地时间。以后要证明这份报告来自哪份记录、那份记录没有被改动,"
    "可以把上表每个工位的最后一环记在纸上,以后在记录文件夹旁运行 "
    "q73fit verify-record --all --head 工位=最后一环(每个工位一个 --head),"
    "并核对报告文件的 SHA-256(生成报告时显示)。";
inline constexpr std::string_view kReportFigures = "数字";
// A device is GTIN plus serial number and is judged by its last burn. One that succeeded and then
// failed belongs under kFigureNeedsReburn, not here; one without a success belongs under
// kFigureNeverBurnt.
inline constexpr std::string_view kFigureDevicesBurnt =
    "成功烧录的设备(最后一次烧录成功;GTIN + 序列号,不重复)";
inline constexpr std::string_view kFigureAttempts = "烧录次数";
inline constexpr std::string_view kFigureSucceeded = "其中成功的次数";
inline constexpr std::string_view kFigureFailed = "失败的次数";
inline constexpr std::string_view kFigureUnfinished = "未结束的次数";
inline constexpr std::string_view kFigureNeedsReburn =
    "需要重新烧录的设备(成功过,但最后一次没有成功或没有结束,设备里的内容不确定)";
inline constexpr std::string_view kFigureNeverBurnt = "烧录过但从未成功的设备";
// Needs different contents: two successes with the same bytes don't make a device count here.
inline constexpr std::string_view kFigureReburnt = "成功烧录不止一次且内容不同的设备";
inline constexpr std::string_view kFigureSucceededAfterFailing = "失败后又烧录成功的设备";
inline constexpr std::string_view kFigureFirstPass = "第一次烧录就成功的设备";
// The divisor named here is devices with an attempt, including those that did not succeed: 8
// first-time successes among 10 such devices are 8 / 10.
inline constexpr std::string_view kFigureFirstPassYield =
    "一次通过率(第一次烧录就成功的设备 / 烧录过的设备)";
inline constexpr std::string_view kFigureWithoutLot = "没有批号的设备";
inline constexpr std::string_view kFigureGtinUnknown = "没有 GTIN、无法确定是哪个产品的设备";
inline constexpr std::string_view kFigureLotsWithSeveralGtins = "含有不止一个 GTIN 的批号";
inline constexpr std::string_view kFigureWithoutSerial = "没有序列号的烧录";
// succeeded is a part of attempts, not an addition to it: 5 and 3 give "5 次(其中成功 3 次)".
inline std::string WithoutSerialText(size_t attempts, size_t succeeded) {
  return std::to_string(attempts) + " 次(其中成功 " + std::to_string(succeeded) + " 次)";
}
inline constexpr std::string_view kFigureWithoutSerialSucceeded = "没有序列号的烧录中成功的次数";
inline constexpr std::string_view kFigureTimesInDoubt = "开始时间不可信、没有画进图里的烧录";
// gtins is one text already joined by the caller; only the colon is added here.
inline std::string LotGtinsText(std::string_view lot, std::string_view gtins) {
  return std::string(lot) + ":" + std::string(gtins);
}
inline constexpr std::string_view kByStation = "按工位";
inline constexpr std::string_view kByUser = "按用户";
inline constexpr std::string_view kByTool = "按烧录工具";
inline constexpr std::string_view kByHexFile = "按 HEX 文件";
inline constexpr std::string_view kGroupName = "名称";
inline constexpr std::string_view kGroupDetail = "说明";
inline constexpr std::string_view kCountAttempts = "次数";
inline constexpr std::string_view kCountSucceeded = "成功";
inline constexpr std::string_view kCountFailed = "失败";
inline constexpr std::string_view kCountUnfinished = "未结束";
// Says that there is nothing, unlike kReportAny, which says that the choice was not limited, and
// kGtinUnknown, which says that the product is unclear.
inline constexpr std::string_view kNone = "(无)";
inline constexpr std::string_view kReportPictures = "图";
inline constexpr std::string_view kPerDay = "每天的烧录次数";
inline constexpr std::string_view kPerMonth = "每月的烧录次数";
inline constexpr std::string_view kPerStationPicture = "每个工位的烧录次数";
// The total is printed as passed and not checked against its parts: 10, 8, 1, 1 gives "共 10 次:成功 8
// / 失败 1 / 未结束 1". All four have the same type, so the compiler won't notice swapped arguments.
inline std::string StationBarText(size_t attempts, size_t succeeded, size_t failed,
                                  size_t unfinished) {
  return "共 " + std::to_string(attempts) + " 次:成功 " + std::to_string(succeeded) + " / 失败 " +
         std::to_string(failed) + " / 未结束 " + std::to_string(unfinished);
}
// Promises rows sorted by serial number and a state taken from the last burn; the function adds
// only the count, so the rows have to arrive that way.
inline std::string DevicesHeading(size_t count) {
  return "设备(" + std::to_string(count) + " 台,按序列号排列;状态按每台设备的最后一次烧录)";
}
inline constexpr std::string_view kDeviceState = "状态";
inline constexpr std::string_view kDeviceLastSuccess = "最后一次成功烧录";
inline constexpr std::string_view kDeviceLastAttempt = "最后一次烧录";
inline constexpr std::string_view kNeverSucceeded = "从未成功";
inline constexpr std::string_view kDeviceMarks = "说明";
inline constexpr std::string_view kMarkOtherBytes = "成功烧录过不同的内容";
inline constexpr std::string_view kMarkSucceededAfterFailing = "失败后又烧录成功";
inline constexpr std::string_view kMarkWithoutLot = "没有批号";
inline constexpr std::string_view kMarkLotSeveralGtins = "批号含多个 GTIN";
// Given when two things come together: the burn has no GTIN, and its serial number belongs to
// several products, so the product can't be told from it.
inline constexpr std::string_view kMarkGtinUnknown = "没有 GTIN,这个序列号属于多个产品";
// Warns that the device's last burn lies outside what was chosen for the report.
inline constexpr std::string_view kMarkLastOutside = "最后一次烧录不在所选范围内";
inline constexpr std::string_view kGtinUnknown = "(不明)";
// Promises the first 12 digits, so the value under it has to be cut to that length; the JSON gives
// the hash as it is held.
inline constexpr std::string_view kDeviceSha12 = "SHA-256(前 12 位)";
inline constexpr std::string_view kDeviceAttempts = "尝试次数";
inline constexpr std::string_view kDeviceLastOutcome = "最后一次的结果";
// Says that all of them are listed, so the rows below must not be shortened and count has to be
// their number.
inline std::string UnsuccessfulHeading(size_t count) {
  return "没有成功的烧录(" + std::to_string(count) + " 次,全部列出)";
}
// Counts successes only, while WithoutSerialText starts from all attempts without a serial number.
inline std::string WithoutSerialHeading(size_t count) {
  return "没有序列号的成功烧录(" + std::to_string(count) + " 次)";
}
inline constexpr std::string_view kAttemptTime = "时间";
// Texts too long for a table's cell: cut there, whole in an appendix at the end.
inline constexpr std::string_view kAppendix = "附录:表格中截短的文字全文";
// The number is shown as given, without adding one, and has to be the one its appendix entry
// carries.
inline std::string SeeAppendixText(size_t number) {
  return "(全文见附录 " + std::to_string(number) + ")";
}
inline constexpr std::string_view kAttemptDevice = "设备";
inline constexpr std::string_view kNoUnsuccessful = "没有。";
inline constexpr std::string_view kSignOff = "审核与批准";
inline constexpr std::string_view kSignOffMeaning = "含义";
inline constexpr std::string_view kSignOffName = "姓名(正楷)";
inline constexpr std::string_view kSignOffDate = "日期";
inline constexpr std::string_view kSignOffSignature = "签字";
// This row and the next are separate statements: the review says the record is complete and the
// results match it, the approval releases the lot.
inline constexpr std::string_view kSignOffReview = "审核:记录完整,结果与记录相符";
inline constexpr std::string_view kSignOffApprove = "批准:本批放行";
inline constexpr std::string_view kPageFooter = "页";
// The CSV's blocks.
inline constexpr std::string_view kCsvItem = "项目";
inline constexpr std::string_view kCsvValue = "值";
inline constexpr std::string_view kCsvChoice = "选择";
inline constexpr std::string_view kCsvVerified = "记录检查";
inline constexpr std::string_view kCsvPassed = "通过";
inline constexpr std::string_view kCsvFailed = "没有通过";
inline constexpr std::string_view kCsvProblem = "问题";
inline constexpr std::string_view kCsvUnderWay = "正在进行";
inline constexpr std::string_view kCsvGroup = "分组";
inline constexpr std::string_view kCsvDay = "日期";
inline constexpr std::string_view kCsvLastChain = "最后一环";
inline constexpr std::string_view kCsvPendingLines = "等待写入的行";
inline constexpr std::string_view kCsvNotice = "另外";
inline constexpr std::string_view kCsvStationKey = "工位密钥";
inline constexpr std::string_view kCsvStation = "工位";
inline constexpr std::string_view kCsvLines = "行数";
// Where the report may not go: into the record folder, or under a record's name.
inline constexpr std::string_view kReportIntoRecordFolder =
    "报告不能写进烧录记录文件夹(会被当成一个工位的记录或弄乱记录):";
// Ends in a colon so that the refused name can follow it.
inline constexpr std::string_view kReportUnderRecordName =
    "报告的文件名不能是 burns-….csv(那是烧录记录的名字):";
// After a report is written: its SHA-256, to be noted with the heads.
inline constexpr std::string_view kReportSha256 = "报告文件的 SHA-256:";

// A lot's count, as the station and q73fit lot show it.
inline std::string LotCountText(const std::string& lot, size_t burnt, long long target) {
  // burnt is not held to the target, so a lot that ran over shows it: 12 burnt of 10 gives "已烧录 12
  // / 10 台".
  return "批 " + lot + ":已烧录 " + std::to_string(burnt) + " / " + std::to_string(target) + " 台";
}
// yield is text the caller has already formatted and goes in unchanged, with no percent sign added
// here.
inline std::string LotDetailText(size_t failedNow, size_t neverBurnt, const std::string& yield) {
  return "需要重新烧录 " + std::to_string(failedNow) + " 台  从未成功 " +
         std::to_string(neverBurnt) + " 台  一次通过率 " + yield;
}

// The chosen lot as lots.csv has it.
inline constexpr std::string_view kLotSection = "生产批";
inline constexpr std::string_view kLotTarget = "目标数量";
inline constexpr std::string_view kLotState = "状态";
inline constexpr std::string_view kLotOpen = "开着";
inline constexpr std::string_view kLotClosed = "已关闭";
inline constexpr std::string_view kLotHex = "只烧录的 HEX 文件(SHA-256)";
// Says that the lot has no entry in lots.csv, which the JSON shows as a null "lot".
inline constexpr std::string_view kLotNotInLots = "lots.csv 里没有这个批(没有按生产批烧录)";
inline constexpr std::string_view kLotColumnTime = "时间";
inline constexpr std::string_view kLotColumnAction = "动作";
inline constexpr std::string_view kLotColumnWhat = "内容";
inline constexpr std::string_view kLotColumnComputer = "计算机";
inline constexpr std::string_view kLotColumnUser = "用户";
inline constexpr std::string_view kLotColumnOperator = "操作员";
// The words for a person; the JSON takes record::LotActionName instead. The views point at string
// literals and so stay valid. Without a default label, compilers that warn about switches can
// report an action added later; until it has a case it gives an empty text.
inline std::string_view LotActionText(record::LotAction action) {
  switch (action) {
    case record::LotAction::kOpen:
      return "开批";
    case record::LotAction::kRaise:
      return "改目标数量";
    case record::LotAction::kClose:
      return "关闭";
    case record::LotAction::kRelease:
      return "放行";
  }
  return {};
}
// Puts the fields that matter for the action into one sentence. Nothing is escaped here, and the
// reason, signer and meaning come from the record, so the result has to go through AppendHtmlText
// before it enters HTML.
inline std::string LotLineWhatText(const record::LotLine& line) {
  // Worked out before the switch, though only opening and raising use it. A missing target reads
  // as 0 here, while the JSON gives null.
  const std::string target = std::to_string(line.target.value_or(0));
  switch (line.action) {
    case record::LotAction::kOpen:
      // The brackets around the choice are needed because + binds tighter than ?:. Without a HEX
      // hash the whole last part is left out, its comma included.
      return "产品 " + line.gtin + ",目标 " + target + " 台" +
             (line.hexSha256.empty() ? "" : ",HEX SHA-256 " + line.hexSha256);
    case record::LotAction::kRaise:
      return "目标 " + target + " 台:" + line.reason;
    case record::LotAction::kClose:
      // A close has no text of its own, whatever its other fields hold.
      return {};
    case record::LotAction::kRelease:
      // Reads as signer, meaning, then released against made, such as "放行 48 台 / 已烧录 50 台". The
      // reason appears only when there is one; the report's hash is added even when it is empty.
      return "放行人 " + line.signer + "(" + line.meaning + "),放行 " +
             std::to_string(line.released.value_or(0)) + " 台 / 已烧录 " +
             std::to_string(line.made.value_or(0)) + " 台" +
             (line.reason.empty() ? "" : ":" + line.reason) + ";报告 SHA-256 " + line.reportSha256;
  }
  return {};
}
// The release in the sign-off, and whether the record still holds what it released.
inline constexpr std::string_view kReleaseHeld =
    "放行时各工位记录的最后一行仍在原位:放行后记录没有被删改";
// Sends the reader to the problems further up, so the report has to show those before the
// sign-off.
inline constexpr std::string_view kReleaseNotHeld =
    "放行时记下的工位记录已不在原位:放行后有行被删除或改写(见上方的问题)";
// Names the account and the computer of the signature; the signer's name and the meaning come from
// LotLineWhatText.
inline std::string ReleaseSignedText(const std::string& user, const std::string& computer) {
  return "已签名写入 lots.csv(账户 " + user + ",计算机 " + computer + ")";
}

}  // namespace q73::report
