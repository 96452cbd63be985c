// The burn record: one line per burn attempt in a CSV file, so that a clinic or a
// production line can say later what went into which device, when, by whom, and whether it
// worked. UTF-8 with a byte-order mark, fields quoted by the CSV rules, append only.
//
// The file is burns-<computer>.csv in the record folder: the folder named by record_folder in
// Q73_Fit.ini beside the program, else the user's own data folder for the program.
#pragma once

#include <chrono>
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
  bool operator==(const BurnRecord&) const = default;
};

// The column names, in order.
const std::vector<std::string>& BurnRecordColumns();

// 成功, 失败, 超时, 找不到工具 or 无法启动.
std::string RecordedOutcome(const BurnOutcome& outcome);

// One CSV line, ending with CR LF.
std::string CsvLine(const std::vector<std::string>& fields);
// The fields of each line of a CSV text; quoted fields may hold commas, quotes and line ends.
std::vector<std::vector<std::string>> ParseCsv(std::string_view text);

// The record folder (ending with a separator): the setting beside the program, else the
// user's own data folder for the program; nothing if neither can be told.
std::optional<std::string> RecordFolder(const std::string& programFolder);
// burns-<computer>.csv in that folder.
std::string RecordPath(const std::string& folder);

// Appends a record, the file and its folder made when missing. False with the system's
// reason in error.
bool AppendBurnRecord(const std::string& path, const BurnRecord& record, std::string& error);

// The records in the file, oldest first, one per attempt: of an attempt that ended after
// the wait, its later line. Nothing read when it cannot be read.
std::optional<std::vector<BurnRecord>> ReadBurnRecords(const std::string& path);

struct DayCounts {
  int succeeded = 0;
  int failed = 0;
};
// The attempts of the day (YYYY-MM-DD, local) in the records.
DayCounts CountDay(const std::vector<BurnRecord>& records, std::string_view day);
// Today's date, local: YYYY-MM-DD.
std::string Today();

}  // namespace q73::programming
