// The burn record's format: one line per burn attempt in a CSV file, so that a clinic or a
// production line can say later what went into which device, when, by whom, and whether it
// worked. UTF-8 with a byte-order mark and a header of the column names.
//
// Every record is one physical line: a line end inside a field is written as a blank, and any
// other control character but a tab (an escape, a bell in a file's name) as U+FFFD. A text
// field that a spreadsheet would take for a formula (it begins with =, +, -, @ or a tab) is
// written with a leading apostrophe, and so is one that begins with an apostrophe; the reader
// removes it again. The numeric columns are ours and stay plain numbers.
//
// The last column, 链, chains every line to the one before it: the SHA-256 (64 lower-case hex
// digits) of the previous chained line's chain, a line feed, and this line as written up to
// the comma before its own chain. A line changed, inserted or removed breaks the chain at the
// next line. Columns added later go before it; the table of columns (RecordColumns) is the one
// place that says which there are and in what order.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace q73::record {

struct BurnRecord {
  std::string startTime;  // Local ISO 8601 with the UTC offset.
  long long durationMs = 0;
  std::string outcome;  // 成功, 失败, 超时, 找不到工具, 无法启动
  std::optional<std::uint32_t> exitCode;
  std::string hexPath;
  std::string sha256;         // Of the HEX file's bytes as burnt.
  std::string parameterFile;  // The import the HEX came from in this run; else empty.
  std::string user;
  std::string computer;
  std::string toolPath;
  std::string lastOutputLine;
  std::string note;  // 备注: "30 秒后结束" for the second line of a late end, and the like.
  std::string toolSha256;   // Of the flashloader.exe that ran.
  std::string toolVersion;  // Its file version; empty when it has none.
  std::string serial;       // The device's serial number; empty when none was given.
  std::string gtin;         // From its UDI barcode; empty when none.
  std::string lot;          // From its UDI barcode; empty when none.
  // 尝试: the attempt's identity, which its journal and every line it puts into the record
  // share and no other attempt has (the journal's name); empty in lines of older versions.
  std::string attemptId;
  // 签名: the station's signature over the line and its predecessor's chain (station_key.h);
  // empty in lines of older versions.
  std::string signature;
  std::string chain;  // As read; written lines get theirs as they are appended.
  bool operator==(const BurnRecord&) const = default;
};

// One column of the record: how the header, the reader, the writer and q73fit history name
// and read it.
struct RecordColumn {
  std::string_view name;      // In the header: 开始时间 ...
  std::string_view jsonName;  // In q73fit history --json: start_time ...
  bool numeric;               // Written by us as a plain number; JSON: a number or null.
  std::string (*get)(const BurnRecord&);
  void (*set)(BurnRecord&, std::string);
};

// Every column, in the order of the file's header; the chain is last.
std::span<const RecordColumn> RecordColumns();
inline size_t RecordColumnCount() {
  return RecordColumns().size();
}
// Records written before 备注 and the tool's identity were added have 11 columns; before the
// chain, at most 14. A line of more has its chain last. From 19 columns on (尝试 added) a line is
// of a version that chains its first line after an older version's lines from those lines
// (ChainChecker).
inline constexpr size_t kOldestRecordColumnCount = 11;
inline constexpr size_t kLastUnchainedColumnCount = 14;
inline constexpr size_t kFirstIdentifiedColumnCount = 19;
// The chain before the first chained line of a file.
inline constexpr std::string_view kChainStart =
    "0000000000000000000000000000000000000000000000000000000000000000";

bool IsSuccess(const BurnRecord& record);
// A line that is not an attempt's end: the tool still ran when the wait ran out. The
// attempt's end, or 未结束, follows it.
bool IsTimeOut(const BurnRecord& record);
// Whether two lines (or a line and a journal's) belong to the same attempt: by their 尝试 when
// both carry one; lines of older versions by their start time, computer and HEX file.
bool SameAttempt(const BurnRecord& earlier, const BurnRecord& later);
// Whether later is the line that ends the attempt whose time-out line is earlier; readers
// count the attempt once, as its end.
bool EndsTimeOut(const BurnRecord& earlier, const BurnRecord& later);

// Lines into attempts: an attempt whose tool outlived the wait has two lines, its time-out line
// and its end, and counts once, as its end. Every reader of the record merges through this.
// Forward, only a time-out line is held until the next line shows whether it is its end; read
// back, a time-out line whose end was given just before goes.
class AttemptMerger {
 public:
  enum class Direction { kForward, kBackward };
  explicit AttemptMerger(Direction direction = Direction::kForward) : direction_(direction) {}
  // Calls emit(BurnRecord&) with each attempt that line completes, in order; emit may move
  // from what it is given.
  template <typename Emit>
  void Add(BurnRecord& line, Emit&& emit) {
    if (direction_ == Direction::kBackward) {
      if (given_ && EndsTimeOut(line, *given_)) {
        return;
      }
      given_ = Identity(line);
      emit(line);
      return;
    }
    if (held_) {
      if (EndsTimeOut(*held_, line)) {
        held_.reset();  // The attempt's end replaces its time-out line.
      } else {
        emit(*held_);  // A time-out line whose end never came.
        held_.reset();
      }
    }
    if (IsTimeOut(line)) {
      held_ = std::move(line);
      return;
    }
    emit(line);
  }
  // At the end of the lines: the attempt still held, if any.
  template <typename Emit>
  void Finish(Emit&& emit) {
    if (held_) {
      emit(*held_);
      held_.reset();
    }
  }

 private:
  // What tells a line's attempt.
  static BurnRecord Identity(const BurnRecord& line) {
    BurnRecord identity;
    identity.startTime = line.startTime;
    identity.computer = line.computer;
    identity.hexPath = line.hexPath;
    identity.attemptId = line.attemptId;
    return identity;
  }
  Direction direction_;
  std::optional<BurnRecord> held_;   // Forward: a time-out line whose end may follow.
  std::optional<BurnRecord> given_;  // Backward: who the attempt given last was.
};

// Adds a sentence to a record's 备注, after what it says already.
void AddToNote(BurnRecord& record, std::string_view more);

inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// The file's first line: the byte-order mark and the column names, ending with CR LF.
std::string RecordHeader();
// A record's line up to the comma before its chain: what the chain covers.
std::string RecordLineBody(const BurnRecord& record);
// The same without its signature: what tells a line again once it is signed anew.
std::string UnsignedLineBody(BurnRecord record);
// The same of a body as written (of any version); the body itself when it cannot be read.
std::string UnsignedBody(std::string_view body);
// A line as written: the body, a comma, the chain (empty while a line waits in a pending file,
// which is not the record), CR LF.
std::string ChainedLine(std::string_view body, std::string_view chain);
// The chain of a line with that body after a line whose chain is previous.
std::string ChainAfter(std::string_view previous, std::string_view body);

enum class LineKind { kRecord, kHeader, kBlank, kUnreadable };
// Reads one physical line (without its line end) into record; what kind of line it was.
// columns, when given, gets the number of fields of a record line as it stands.
LineKind ReadRecordLine(std::string_view line, BurnRecord& record, size_t* columns = nullptr);
// A physical line without its byte-order mark and the CRs before its line end.
std::string_view BareLine(std::string_view line);
// For a line of the newest form (more columns than the unchained ones): the line up to the
// comma before its chain, which is what the chain covers; nothing for an older line.
std::optional<std::string_view> LineBody(std::string_view line);
// The same for a record line whose fields ReadRecordLine counted, without splitting it again.
std::optional<std::string_view> LineBody(std::string_view line, size_t columns);
// For a header line: how many columns it names; nothing for any other line. A header of a
// version before the chain names at most kLastUnchainedColumnCount.
std::optional<size_t> HeaderColumns(std::string_view line);

// A field as the record writes it: line ends as blanks, a text that a spreadsheet would take
// for a formula behind an apostrophe (unless numeric), quoted when it holds a comma or a quote.
// For other CSV files that should read as the record does.
std::string CsvField(std::string_view text, bool numeric);
// A text field of such a file as read: the apostrophe that guards it taken off again.
std::string UnguardedField(std::string field);
// The header's column names, comma-separated, without the byte-order mark or a line end.
std::string ColumnNamesLine();

// The fields of one CSV line, or nothing when a quoted field does not end on it.
std::optional<std::vector<std::string>> SplitCsvLine(std::string_view line);

// The start time as seconds since 1970 (UTC), for putting records of several computers in
// order; nothing when it is no such time.
std::optional<long long> StartSeconds(std::string_view startTime);

}  // namespace q73::record
