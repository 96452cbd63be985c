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
// An attempt whose journal a reader may only read: whether its program still runs is not known.
inline constexpr std::string_view kCannotTellNote = "无法判断是否仍在进行";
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
inline constexpr std::string_view kColumnAttempt = "尝试";
inline constexpr std::string_view kColumnSignature = "签名";
inline constexpr std::string_view kColumnChain = "链";

// The record's place at start-up, when the setting could not be used: this after the problem.
inline constexpr std::string_view kRecordGoesToUserFolder =
    ",记录改写在用户的数据文件夹里,记录文件夹能写入后会移进去";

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
// In a record begun by this version, an older version's header and lines without a chain before
// its first line: put in later.
inline constexpr std::string_view kOlderHeaderInserted =
    "这个记录是本版本开始写的,前面却有旧版本的表头和没有链的行:它们是后来插入的";
inline constexpr std::string_view kHeaderOutOfPlace = "表头只能在开头";
// q73fit verify-record: an attempt whose journal waits to go into the record, and one under way.
inline std::string JournalWaitingText(const std::string& computer, const std::string& startTime,
                                      const std::string& hexPath, const std::string& journal) {
  return "有一次烧录还在日志里,没有进烧录记录:工位 " + computer + "," + startTime + "," + hexPath +
         "(" + journal + ");那台计算机下次启动 Q73_Fit 或 q73fit 时会补记进去";
}
inline std::string UnderWayText(const std::string& startTime, const std::string& hexPath) {
  return "有一次烧录正在进行,还没有进烧录记录:" + startTime + " " + hexPath;
}
inline std::string HeadMissingText(std::string_view head) {
  return "记下的链 " + std::string(head) + " 不在记录里:它之后的行(或它所在的行)被删掉了";
}
inline std::string StationHeadMissingText(std::string_view station, std::string_view head) {
  return "工位 " + std::string(station) + " 的记录里没有记下的链 " + std::string(head) +
         ":它所在的行(或它之后的行)被删掉了,或者记录被换过";
}
inline std::string StationHeadFoundText(std::string_view station, std::string_view head,
                                        size_t line) {
  return "工位 " + std::string(station) + " 记下的链 " + std::string(head) + " 在第 " +
         std::to_string(line) + " 行";
}
inline std::string NoSuchStationText(std::string_view station) {
  return "记录文件夹里没有工位 " + std::string(station) + " 的烧录记录";
}

// What the checks of a record folder find beyond the chain; each after the file's path and ":".
inline constexpr std::string_view kNotAStationsRecord =
    "不是任何工位的烧录记录(文件名与行里的计算机名不符,例如复制的记录或写错地方的报告),"
    "其中的行都不计入";
inline std::string OtherComputerText(size_t line, std::string_view computer, size_t count) {
  return (line > 0 ? "第 " + std::to_string(line) + " 行" : std::string("等待写入的一行")) +
         "的计算机名是 " + std::string(computer) + ",不是这个工位的" +
         (count > 1 ? ";共 " + std::to_string(count) + " 行这样" : std::string()) + ",都不计入";
}
inline std::string BackwardsText(size_t line, std::string_view time, size_t count) {
  return (line > 0 ? "第 " + std::to_string(line) + " 行" : std::string("等待写入的一行")) +
         "的开始时间 " + std::string(time) +
         " 比前面的行早了一个多小时(工位的时钟被改过,或者这一行是后来补进去的)" +
         (count > 1 ? ";共 " + std::to_string(count) + " 行这样" : std::string());
}
inline std::string FutureText(size_t line, std::string_view time, size_t count) {
  return (line > 0 ? "第 " + std::to_string(line) + " 行" : std::string("等待写入的一行")) +
         "的开始时间 " + std::string(time) + " 在现在的一天以后(工位的时钟不对)" +
         (count > 1 ? ";共 " + std::to_string(count) + " 行这样" : std::string());
}
inline std::string ShorterThanWrittenText(unsigned long long now, unsigned long long written) {
  return "记录现在只有 " + std::to_string(now) + " 字节,比写入它的程序最后留下的 " +
         std::to_string(written) + " 字节短:末尾的行可能被删掉了(或者记录被换过)";
}
inline constexpr std::string_view kPendingWithoutRecord =
    "只有等待写入的行,却没有记录文件:记录文件可能被删掉了";
inline std::string SharedLinesText(size_t lines, std::string_view other) {
  return "开头的 " + std::to_string(lines) + " 行与 " + std::string(other) +
         " 相同(同一行出现在两个文件里,例如复制的记录),这些行都不计入";
}
inline std::string PendingChainText(std::string_view brokenText) {
  return "等待写入的行(.pending.csv)" + std::string(brokenText);
}
// In the report (amber): the last line has no end; verify-record fails it.
inline constexpr std::string_view kLastLineNotEndedNotice =
    "最后一行没有写完(也可能正在写入):报告没有包括它";
inline std::string FallbackLinesText(size_t lines, const std::string& path) {
  return "本工位有 " + std::to_string(lines) + " 行烧录记录暂时记在 " + path +
         "(当时记录文件夹写不进去),还没有移进记录文件夹;下次能写入时会移进去";
}
inline std::string FallbackJournalsText(size_t journals, const std::string& folder) {
  return "本工位有 " + std::to_string(journals) + " 次烧录还在别处的日志里(" + folder +
         "),还没有进烧录记录";
}
inline std::string CannotTellText(const std::string& startTime, const std::string& hexPath,
                                  const std::string& journal) {
  return "有一次烧录的日志打不开来写入,无法判断是否仍在进行:" + startTime + " " + hexPath + "(" +
         journal + ")";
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

// A device's state by its last attempt.
inline constexpr std::string_view kDeviceBurnt = "已烧录";
inline constexpr std::string_view kDeviceNeedsReburn = "需要重新烧录";
inline constexpr std::string_view kDeviceNeverSucceeded = "从未成功";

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

// Lines kept in the fallback record while the record folder took nothing, moved in now.
inline std::string FallbackMovedText(size_t lines, const std::string& from, const std::string& to) {
  return "烧录记录:" + std::to_string(lines) + " 行原来记在 " + from +
         "(当时记录文件夹写不进去),现在移进了 " + to;
}

// The burn record could not be written: this, the record's path, then the reason.
inline constexpr std::string_view kRecordFailed = "烧录记录写入失败:";
// No burn yet on this computer: this, then the record's path.
inline constexpr std::string_view kNoRecordYet = "还没有烧录记录:";
// Why there is no record folder at all.
inline constexpr std::string_view kNoUserDataFolder = "系统没有给出用户的数据文件夹";

// What keeps the record from verifying: a record that cannot be read (this, then the file and
// why), an attempt that a journal holds and the record does not.
inline constexpr std::string_view kReportReadFailed = "烧录记录读不出:";

// The station's key (station_key.h).
inline constexpr std::string_view kNoKeyPlace = "系统没有给出存放本工位签名密钥的文件夹";
inline constexpr std::string_view kNoKeyYet = "本工位还没有签名密钥";
inline constexpr std::string_view kKeyCannotBeMade = "系统无法生成或保护签名密钥";
inline std::string KeyUnreadableText(const std::string& path) {
  return path + "(不是本机的签名密钥,或已损坏)";
}
// A key made for a record that has lines already: a station installed anew, or its key lost.
inline std::string KeyMadeText(const std::string& fingerprint, const std::string& path) {
  return "签名密钥:本工位新建了签名密钥(记录里已经有行:重新安装过,或原来的密钥丢了),指纹 " +
         fingerprint + "(私钥在 " + path + ");以后的行用它签名";
}
inline std::string KeyUnusableText(const std::string& why) {
  return "签名密钥:用不了,写入的行没有签名:" + why;
}
inline std::string PublishedKeyDiffersText(const std::string& path) {
  return "签名密钥:记录文件夹里的 " + path + " 不是本工位的公钥(被换过),重新发布本工位的";
}
inline std::string KeyNotPublishedText(const std::string& path, const std::string& why) {
  return "签名密钥:公钥发布不到 " + path + "(" + why + ")";
}
// A journal that this station (or, for a reader, the station it names) did not sign.
inline constexpr std::string_view kNotThisStationsJournal = "不是本工位写的日志";
inline std::string ForeignJournalText(const std::string& path) {
  return std::string(kNotThisStationsJournal) + ":" + path + "(没有补记,留在原处)";
}
// What verify-record and the report say of each station's key.
inline std::string StationKeyText(const std::string& station, const std::string& fingerprint,
                                  size_t firstSignedLine) {
  std::string text = "工位 " + station + " 的公钥指纹:" + fingerprint;
  return firstSignedLine > 0 ? text + ",自第 " + std::to_string(firstSignedLine) + " 行起签名"
                             : text + ",还没有签名的行";
}
inline std::string StationWithoutKeyText(const std::string& station, size_t firstSignedLine) {
  return "工位 " + station + " 没有发布公钥" +
         (firstSignedLine > 0 ? ",但它的记录里有签名的行" : std::string(",行只由链检查"));
}
inline std::string KeyChangedText(const std::string& station, size_t line,
                                  const std::string& fingerprint) {
  return "工位 " + station + " 自第 " + std::to_string(line) + " 行起换了密钥,指纹 " + fingerprint +
         "(重新安装过?请与纸上记下的指纹核对)";
}
inline std::string PinnedKeyMissingText(const std::string& station,
                                        const std::string& fingerprint) {
  return "钉住的工位 " + station + " 的公钥 " + fingerprint + " 不在记录文件夹的 stations 里";
}
inline std::string PublishedNotPinnedText(const std::string& station,
                                          const std::string& fingerprint) {
  return "工位 " + station + " 发布的公钥 " + fingerprint + " 不是钉住的那把";
}
// A station with a key signs every line it writes: a record whose last line is not signed was
// written anew without the key (its signatures left out), or its key was published for nothing.
inline std::string LastLineUnsignedText(const std::string& station) {
  return "工位 " + station + " 有公钥,但它记录的最后一行没有签名:记录可能被没有密钥的人重写过";
}
inline constexpr std::string_view kSignatureDoesNotHold =
    "签名与工位的公钥不符:这一行写下后被改过,或由没有本工位密钥的人写入";
inline constexpr std::string_view kSignatureKeyUnknown = "签名的密钥没有发布或没有被钉住";
inline constexpr std::string_view kSignatureMissing = "没有签名,而它前面的行有签名";
inline std::string SignatureProblemText(size_t line, std::string_view why, size_t count) {
  std::string text = "第 " + std::to_string(line) + " 行" + std::string(why);
  return count > 1 ? text + "(共 " + std::to_string(count) + " 行)" : text;
}

// lots.csv: what keeps it from being read or trusted, and what keeps a line from going in.
inline constexpr std::string_view kLotsLineShort = "不是完整的一行(列数不够或引号没有结束)";
inline constexpr std::string_view kLotsNoHeader = "第一行不是列名";
inline constexpr std::string_view kLotsChainBroken =
    "链接不上上一行:这一行或它前面的行被改动、插入或删除过";
inline constexpr std::string_view kLotsSigningFailed = "签名失败";
inline std::string LotsUnknownActionText(const std::string& action) {
  return "动作“" + action + "”不认识";
}
inline std::string LotsNotANumberText(std::string_view column, const std::string& value) {
  return std::string(column) + "“" + value + "”不是数量";
}
inline std::string LotsBrokenText(size_t line, const std::string& why) {
  return "生产批文件 lots.csv 第 " + std::to_string(line) + " 行" + why;
}
inline constexpr std::string_view kLotsUnsigned = "没有签名:不是本程序写入的";
inline std::string LotsSignatureText(std::string_view why, const std::string& computer) {
  return std::string(why) + "(计算机 " + computer + ")";
}
inline std::string LotsUnreadableText(const std::string& path, const std::string& why) {
  return "生产批文件读不了:" + path + ":" + why;
}
inline std::string LotsUnwritableText(const std::string& path, const std::string& why) {
  return "生产批文件写不了:" + path + ":" + why;
}
inline std::string LotsTornCutText(const std::string& torn) {
  return "生产批文件最后一行没有写完(写入的程序中途结束了),已去掉:" + torn;
}
inline std::string LotsNotWrittenText(const std::string& problem) {
  return problem + "。生产批文件检查不通过,没有写入;请质量部门查明原因";
}
inline std::string LotsKeyUnusableText(const std::string& why) {
  return "生产批:本机的签名密钥用不了,没有写入:" + why;
}

// A lot's release whose heads the records no longer hold.
inline std::string ReleasedHeadMissingText(const std::string& lot, const std::string& time,
                                           const std::string& station, size_t line) {
  return "批 " + lot + " 在 " + time + " 放行时记下的工位 " + station + " 记录第 " +
         std::to_string(line) + " 行已不在记录里(或已被改动):放行后有行被删除或改写";
}
inline std::string ReleaseHeadsUnreadableText(const std::string& lot, const std::string& time) {
  return "批 " + lot + " 在 " + time + " 的放行记下的工位记录读不出";
}

}  // namespace q73::record
