// The burn record's texts, as the user reads them: its outcomes and columns, where it lies, what
// its chain shows, and what becomes of a line that cannot go where it should.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace q73::record {

// The record's outcomes.
inline constexpr std::string_view kOutcomeSucceeded = "成功";
inline constexpr std::string_view kOutcomeFailed = "失败";
inline constexpr std::string_view kOutcomeTimedOut = "超时";
inline constexpr std::string_view kOutcomeToolNotFound = "找不到工具";
inline constexpr std::string_view kOutcomeCannotStart = "无法启动";
// An attempt whose program ended (killed, a power cut) before it could record the end.
inline constexpr std::string_view kOutcomeUnfinished = "未结束";
// Its 备注.
inline constexpr std::string_view kUnfinishedNote =
    "程序在烧录过程中结束了(被终止或断电),没有记下结果;设备里可能只写入了文件的一部分";
// At start or before a burn: an attempt an ended program left unrecorded, now in the record.
inline std::string RecoveredAttemptText(const std::string& startTime, const std::string& hexPath,
                                        const std::string& outcome) {
  return "烧录记录:补记了一次没有结束的烧录:" + startTime + " " + hexPath + "(" + outcome + ")";
}
inline constexpr std::string_view kRecoveryFailedText = "烧录记录:没有结束的烧录暂时补记不了:";
// q73fit history: an attempt whose tool still runs.
inline constexpr std::string_view kUnderWayNote = "烧录正在进行";
// At start: a program ended during a burn, and its tool still runs. The window shows this in
// amber and follows the tool to its end; the log adds which attempt and which process.
inline constexpr std::string_view kPreviousBurnStillRuns = "上次的烧录仍在进行,请不要取下设备";
inline std::string PreviousBurnStillRunsText(const std::string& startTime,
                                             const std::string& hexPath, long long process) {
  return std::string(kPreviousBurnStillRuns) + ":" + startTime + " " + hexPath +
         "(flashloader.exe 进程号 " + std::to_string(process) + ")";
}
// The 备注 of such an attempt's end, followed by a later start: its exit code was seen.
inline constexpr std::string_view kFollowedEndNote =
    "烧录时程序结束了,工具仍在运行;重新启动的程序等到了工具结束";
// The same where the system does not tell its exit code (Linux): the end was not seen.
inline constexpr std::string_view kEndNotSeenNote =
    "烧录时程序结束了,工具仍在运行;重新启动的程序等到了工具结束,但看不到它的退出码,"
    "不知道烧录是否成功";
// In a journal: the line that names the tool's process (its id and start).
inline constexpr std::string_view kJournalToolProcess = "工具进程";

// The record's columns, as its header and q73fit history name them.
inline constexpr std::string_view kColumnStartTime = "开始时间";
inline constexpr std::string_view kColumnDuration = "用时(毫秒)";
inline constexpr std::string_view kColumnOutcome = "结果";
inline constexpr std::string_view kColumnExitCode = "退出码";
inline constexpr std::string_view kColumnHexFile = "HEX文件";
inline constexpr std::string_view kColumnSha256 = "SHA-256";
inline constexpr std::string_view kColumnParameterFile = "参数文件";
inline constexpr std::string_view kColumnUser = "用户";
inline constexpr std::string_view kColumnComputer = "计算机名";
inline constexpr std::string_view kColumnTool = "烧录工具";
inline constexpr std::string_view kColumnToolOutput = "工具最后输出";
inline constexpr std::string_view kColumnNote = "备注";
inline constexpr std::string_view kColumnToolSha256 = "工具SHA-256";
inline constexpr std::string_view kColumnToolVersion = "工具版本";
inline constexpr std::string_view kColumnSerial = "设备序列号";
inline constexpr std::string_view kColumnGtin = "GTIN";
inline constexpr std::string_view kColumnLot = "批号";
inline constexpr std::string_view kColumnChain = "链";

// The record's place at start-up, when the setting could not be used: this after the problem.
inline constexpr std::string_view kRecordGoesToUserFolder = ",记录改写在用户的数据文件夹里";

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

// q73fit verify-record: what the chain of a record shows.
inline std::string ChainIntactText(size_t lines, std::string_view lastChain) {
  return std::to_string(lines) + " 行完好,最后一环 " +
         (lastChain.empty() ? std::string("(还没有带链的行)") : std::string(lastChain));
}
inline std::string UnchainedLinesText(size_t lines) {
  return ";另有 " + std::to_string(lines) + " 行是旧版本写的,没有链";
}
inline std::string ChainBrokenText(size_t line, std::string_view why) {
  return "第 " + std::to_string(line) + " 行不对:" + std::string(why);
}
inline constexpr std::string_view kChainDoesNotFollow =
    "它与前面的行接不上,这一行或它前面的行被改动、插入或删除过";
inline constexpr std::string_view kChainMissingAfterChained =
    "这一行没有链,却写在带链的行之后,可能是后来插入的";
inline constexpr std::string_view kChainNotAChain = "链这一栏不是 64 位十六进制数";
// A line without a chain under the newest header, before any chained line: either inserted
// later, or an older version's line in a record whose older header an earlier version dropped
// when it renewed the header. The record cannot tell which, so it does not pass; it says both.
inline constexpr std::string_view kChainMissingUnderNewHeader =
    "这一行没有链,写在新表头下(前面没有旧版本的表头):可能是后来插入的;"
    "也可能是旧版本写的、而记录的表头被更早的本程序换掉了。无法分辨,所以不算完好";
inline constexpr std::string_view kLineUnreadable =
    "这一行读不出,不是一行完整的记录(断电或磁盘已满时写了一半,或者被改动过)";
inline constexpr std::string_view kBlankLine = "这一行是空的,记录里不会有空行";
inline constexpr std::string_view kLineNotEnded =
    "最后一行没有写完(没有行尾),下次烧录时会删去,那次烧录会从它的日志补记";
inline constexpr std::string_view kNoHeader = "第一行不是表头";
inline constexpr std::string_view kHeaderOutOfPlace = "表头只能在开头";
// q73fit verify-record: an attempt whose journal waits to go into the record, and one under way.
inline std::string JournalWaitingText(const std::string& startTime, const std::string& hexPath,
                                      const std::string& journal) {
  return "有一次烧录还在日志里,没有进烧录记录:" + startTime + " " + hexPath + "(" + journal +
         ");下次启动 Q73_Fit 或 q73fit 时会补记进去";
}
inline std::string UnderWayText(const std::string& startTime, const std::string& hexPath) {
  return "有一次烧录正在进行,还没有进烧录记录:" + startTime + " " + hexPath;
}
inline std::string HeadMissingText(std::string_view head) {
  return "记下的链 " + std::string(head) + " 不在记录里:它之后的行(或它所在的行)被删掉了";
}

// Kept images: none has this SHA-256, or the prefix names more than one.
inline constexpr std::string_view kNoSuchImage =
    "烧录记录的 images 文件夹里没有这个 SHA-256 的文件:";
inline std::string AmbiguousImageText(std::string_view prefix, size_t count) {
  return "SHA-256 开头 " + std::string(prefix) + " 对应 " + std::to_string(count) +
         " 个保存的文件,请多写几位";
}
// A kept image whose bytes are not those its name says: this, then its path.
inline constexpr std::string_view kImageAltered =
    "保存的烧录内容被改动过(内容与文件名中的 SHA-256 不符),不能使用:";
// The burnt bytes could not be kept: this, then the reason.
inline constexpr std::string_view kImageNotKept = "烧录内容的副本没有保存到 images 文件夹:";

// The record could not go where Q73_Fit.ini says: this, where it went, then why.
inline constexpr std::string_view kRecordWentElsewhere =
    "烧录记录没有写到 Q73_Fit.ini 指定的文件夹,而是写在了:";
// The record's folder takes no file now: this, then where and why.
inline constexpr std::string_view kRecordFolderNotWritable = "记录文件夹写不进去:";
// The attempt's end could not be recorded: it waits in its journal; this, then the journal.
inline constexpr std::string_view kEndKeptInJournal =
    "这次烧录的结果先记在这里,下次启动或烧录时补进烧录记录:";

// Before an append: the file's last line had no end (a power cut, a full disk, a program
// killed half-way) and was not whole, so it was cut off; its attempt is still in its journal.
inline std::string TornLineCutText(const std::string& path, unsigned long long bytes) {
  return "烧录记录:" + path + " 的最后一行没有写完(可能是断电、磁盘已满或程序被终止),已删去这 " +
         std::to_string(bytes) + " 个字节;那次烧录仍在它的日志里,会补记进去";
}
// The same, when it could not be cut off: this, the path, then why.
inline std::string TornLineKeptText(const std::string& path, const std::string& why) {
  return "烧录记录:" + path + " 的最后一行没有写完,也删不掉(" + why + "),新的行接在它后面";
}

// The burn record could not be written: this, the record's path, then the reason.
inline constexpr std::string_view kRecordFailed = "烧录记录写入失败:";
// No burn yet on this computer: this, then the record's path.
inline constexpr std::string_view kNoRecordYet = "还没有烧录记录:";
// Why there is no record folder at all.
inline constexpr std::string_view kNoUserDataFolder = "系统没有给出用户的数据文件夹";

// The production report of a lot or a period.
inline constexpr std::string_view kReportTitle = "生产记录报告";
inline constexpr std::string_view kReportFilePrefix = "生产记录";
inline constexpr std::string_view kTitleNotVerified = "(烧录记录没有通过检查)";
// The choice, in words and in the report's file name.
inline constexpr std::string_view kChoiceGtin = "GTIN ";
inline constexpr std::string_view kChoiceLot = "批号 ";
inline constexpr std::string_view kChoiceLotWord = "批号";
inline constexpr std::string_view kChoiceStations = "工位 ";
inline constexpr std::string_view kChoiceEveryStation = "所有工位";
inline constexpr std::string_view kPeriodTo = "至";
inline constexpr std::string_view kListSeparator = "、";
inline constexpr std::string_view kPartSeparator = ",";
inline std::string PeriodText(std::string_view from, std::string_view to) {
  if (from == to) {
    return std::string(from);
  }
  if (to.empty()) {
    return std::string(from) + " 起";
  }
  return (from.empty() ? std::string() : std::string(from) + " ") + "至 " + std::string(to);
}
// What keeps the record from verifying: a record that cannot be read (this, then the file and
// why), an attempt that a journal holds and the record does not.
inline constexpr std::string_view kReportReadFailed = "烧录记录读不出:";
inline std::string WaitingAttemptText(std::string_view computer, std::string_view startTime,
                                      std::string_view hexPath, std::string_view note) {
  return "烧录日志里有一次还没有记入烧录记录的烧录:工位 " + std::string(computer) + "," +
         std::string(startTime) + "," + std::string(hexPath) + "(" + std::string(note) + ")";
}

// The report's own words: its parts in the order it shows them.
inline constexpr std::string_view kReportNotVerified =
    "烧录记录没有通过检查:这份报告不能当作完整、未被改动的记录";
inline constexpr std::string_view kReportVerified =
    "烧录记录已检查:每个记录文件的链都完好,也没有等待补记的烧录。";
inline constexpr std::string_view kReportProduct = "产品 GTIN";
inline constexpr std::string_view kReportLot = "批号";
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
inline constexpr std::string_view kReportChainCheck = "链的检查(与 q73fit verify-record 相同)";
inline std::string ReadUpToText(size_t line) {
  return "第 " + std::to_string(line) + " 行";
}
inline std::string PendingLinesText(size_t lines) {
  return "另有 " + std::to_string(lines) + " 行在旁边等待写入(还没有链)";
}
inline constexpr std::string_view kOnlyPendingLines = "只有等待写入的行,还没有记录文件";
inline constexpr std::string_view kReportRecordsNote =
    "报告只包括生成时各记录文件里已经写完的行,"
    "到上面写的那一行为止。日期和时间都是各工位记下的当地时间。"
    "以后要证明这份报告来自哪份记录、那份记录没有被改动,可以在记录文件夹旁运行 "
    "q73fit verify-record --all --head 最后一环(即上表中的最后一环)。";
inline constexpr std::string_view kReportFigures = "数字";
inline constexpr std::string_view kFigureDevicesBurnt = "成功烧录的设备(GTIN + 序列号,不重复)";
inline constexpr std::string_view kFigureAttempts = "烧录次数";
inline constexpr std::string_view kFigureFailed = "失败的次数";
inline constexpr std::string_view kFigureUnfinished = "未结束的次数";
inline constexpr std::string_view kFigureNeverBurnt = "烧录过但从未成功的设备";
inline constexpr std::string_view kFigureReburnt = "成功烧录不止一次且内容不同的设备";
inline constexpr std::string_view kFigureWithoutSerial = "没有序列号的烧录";
inline std::string WithoutSerialText(size_t attempts, size_t succeeded) {
  return std::to_string(attempts) + " 次(其中成功 " + std::to_string(succeeded) + " 次)";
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
inline constexpr std::string_view kNone = "(无)";
inline constexpr std::string_view kReportPictures = "图";
inline constexpr std::string_view kPerDay = "每天的烧录次数";
inline constexpr std::string_view kPerMonth = "每月的烧录次数";
inline constexpr std::string_view kPerStationPicture = "每个工位的烧录次数";
inline std::string StationBarText(size_t attempts, size_t succeeded, size_t failed,
                                  size_t unfinished) {
  return "共 " + std::to_string(attempts) + " 次:成功 " + std::to_string(succeeded) + " / 失败 " +
         std::to_string(failed) + " / 未结束 " + std::to_string(unfinished);
}
inline std::string DevicesHeading(size_t count) {
  return "设备(" + std::to_string(count) + " 台,按序列号排列)";
}
inline constexpr std::string_view kDeviceLastSuccess = "最后一次成功烧录";
inline constexpr std::string_view kNeverSucceeded = "从未成功";
inline constexpr std::string_view kDeviceSha12 = "SHA-256(前 12 位)";
inline constexpr std::string_view kDeviceAttempts = "尝试次数";
inline constexpr std::string_view kDeviceLastOutcome = "最后一次的结果";
inline std::string UnsuccessfulHeading(size_t count) {
  return "没有成功的烧录(" + std::to_string(count) + " 次,全部列出)";
}
inline std::string WithoutSerialHeading(size_t count) {
  return "没有序列号的成功烧录(" + std::to_string(count) + " 次)";
}
inline constexpr std::string_view kAttemptTime = "时间";
inline constexpr std::string_view kAttemptDevice = "设备";
inline constexpr std::string_view kNoUnsuccessful = "没有。";
inline constexpr std::string_view kSignOff = "审核与批准";
inline constexpr std::string_view kSignOffMeaning = "含义";
inline constexpr std::string_view kSignOffName = "姓名(正楷)";
inline constexpr std::string_view kSignOffDate = "日期";
inline constexpr std::string_view kSignOffSignature = "签字";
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

}  // namespace q73::record
