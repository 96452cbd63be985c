// The burn record's format: one line per burn attempt in a CSV file, so that a clinic or a
// production line can say later what went into which device, when, by whom, and whether it
// worked. UTF-8 with a byte-order mark and a header of the column names.
//
// Every record is one physical line: a line end inside a field is written as a blank. A
// text field that a spreadsheet would take for a formula (it begins with =, +, -, @ or a
// tab) is written with a leading apostrophe, and so is one that begins with an apostrophe;
// the reader removes it again. The numeric columns are ours and stay plain numbers.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "programming/flash_tool.h"

namespace q73::programming {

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

inline constexpr size_t kRecordColumnCount = 14;
// Records written before 备注 and the tool's identity were added have 11 columns.
inline constexpr size_t kOldestRecordColumnCount = 11;

const std::array<RecordColumn, kRecordColumnCount>& RecordColumns();

// 成功, 失败, 超时, 找不到工具 or 无法启动.
std::string RecordedOutcome(const BurnOutcome& outcome);
bool IsSuccess(const BurnRecord& record);
// The second line of an attempt whose tool ended after the wait.
bool IsLateEnd(const BurnRecord& record);
// Whether two lines belong to the same attempt: the late end and its time-out line.
bool SameAttempt(const BurnRecord& earlier, const BurnRecord& later);

inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// The file's first line: the byte-order mark and the column names, ending with CR LF.
std::string RecordHeader();
// A record as its line, ending with CR LF.
std::string RecordLine(const BurnRecord& record);

enum class LineKind { kRecord, kHeader, kBlank, kUnreadable };
// Reads one physical line (without its line end) into record; what kind of line it was.
LineKind ReadRecordLine(std::string_view line, BurnRecord& record);

// The fields of one CSV line, or nothing when a quoted field does not end on it.
std::optional<std::vector<std::string>> SplitCsvLine(std::string_view line);

// The start time as seconds since 1970 (UTC), for putting records of several computers in
// order; nothing when it is no such time.
std::optional<long long> StartSeconds(std::string_view startTime);

}  // namespace q73::programming
