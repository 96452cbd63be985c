/*
 * Writes burn attempts as lines of a CSV file and reads them back as records, with the computer's
 * name in the file name. AppendBurnRecord formats through CsvLine; ReadBurnRecords goes the other
 * way through ParseCsv and lets an attempt's late end replace its time-out line, and CountDay
 * tallies the result. BurnRecordColumns, the list in AppendBurnRecord and the row indexes in
 * ReadBurnRecords share one column order, so a change to one must be made in all three.
 */
#include "programming/burn_record.h"

#include "programming/settings.h"

#include "conversion/line_file.h"
#include "conversion/parameter_import.h"
#include "conversion/texts.h"
#include "platform/file_system.h"
#include "platform/locked_append.h"
#include "platform/paths.h"
#include "platform/sha256.h"
#include "platform/system_error.h"
#include "platform/system_identity.h"

namespace q73::programming {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// Records written before 备注 was added have 11 columns.
constexpr size_t kOldestColumnCount = 11;

// Joins the lines again with \n, so that ParseCsv sees a quoted field that spans lines in one
// piece. The caller must look at ok before using the text.
std::string ReadWholeFile(const std::string& path, bool& ok) {
  std::string text;
  ok = conversion::ForEachLine(path, [&](std::string_view line) {
         text += line;
         text += '\n';
         return true;
       }).ok;
  return text;
}

// The second line of an attempt whose tool ended after the wait.
bool IsLateEnd(const BurnRecord& record) {
  return record.note.find(kEndedAfterWaitMark) != std::string::npos;
}

// An attempt carries no number; start time, computer and HEX path together identify it, so both of
// its lines must hold the same three values.
bool SameAttempt(const BurnRecord& earlier, const BurnRecord& later) {
  return earlier.startTime == later.startTime && earlier.computer == later.computer &&
         earlier.hexPath == later.hexPath;
}

// Must match the word RecordedOutcome writes; with another word, successes already in the files
// would count as failures.
bool IsSuccess(const BurnRecord& record) {
  return record.outcome == "成功";
}

}  // namespace

const std::vector<std::string>& BurnRecordColumns() {
  // Built once and kept, so the returned reference stays valid. ReadBurnRecords recognises a
  // header row by the first name.
  static const std::vector<std::string> columns = {
      "开始时间", "用时(毫秒)", "结果",     "退出码",   "HEX文件",      "SHA-256",
      "参数文件", "用户",       "计算机名", "烧录工具", "工具最后输出", "备注"};
  return columns;
}

std::string RecordedOutcome(const BurnOutcome& outcome) {
  switch (outcome.kind) {
    case BurnOutcome::Kind::kSucceeded:
      return "成功";
    case BurnOutcome::Kind::kStillRunning:
      return "超时";
    case BurnOutcome::Kind::kToolNotFound:
      return "找不到工具";
    case BurnOutcome::Kind::kLaunchFailed:
      return "无法启动";
    case BurnOutcome::Kind::kToolFailed:
    case BurnOutcome::Kind::kKilled:
    case BurnOutcome::Kind::kInternalError:
    case BurnOutcome::Kind::kAnotherProgrammer:  // Never recorded: nothing was started.
    case BurnOutcome::Kind::kHexFileUnavailable:
      break;
  }
  return "失败";
}

std::string CsvLine(const std::vector<std::string>& fields) {
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) {
      line += ',';
    }
    const std::string& field = fields[i];
    // Example: the field a,b "c" is written as "a,b ""c""", while a field without a comma, quote
    // or line end stays bare.
    if (field.find_first_of(",\"\r\n") == std::string::npos) {
      line += field;
      continue;
    }
    line += '"';
    for (const char c : field) {
      if (c == '"') {
        line += '"';  // A quote inside a quoted field is doubled.
      }
      line += c;
    }
    line += '"';
  }
  return line + "\r\n";
}

std::vector<std::vector<std::string>> ParseCsv(std::string_view text) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string field;
  bool quoted = false;
  bool any = false;  // Something of the current row has been read.
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Inside quotes, commas and line ends are data. Outside them CR is dropped, so CR LF and LF
    // both end a row.
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
      continue;
    }
    if (c == '"') {
      quoted = true;
      // Lets a row holding just "" count as one empty field, while a blank line gives no row.
      any = true;
    } else if (c == ',') {
      row.push_back(std::move(field));
      field.clear();
      any = true;
    } else if (c == '\n') {
      if (any || !field.empty()) {
        row.push_back(std::move(field));
        rows.push_back(std::move(row));
      }
      row.clear();
      field.clear();
      any = false;
    } else if (c != '\r') {
      field += c;
      any = true;
    }
  }
  // Keeps a last row that has no line end, even one whose quote was never closed.
  if (any || !field.empty()) {
    row.push_back(std::move(field));
    rows.push_back(std::move(row));
  }
  return rows;
}

std::optional<std::string> RecordFolder(const std::string& programFolder) {
  std::optional<std::string> folder = ReadSettings(programFolder).recordFolder;
  if (!folder) {
    return conversion::UserDataFolder();
  }
  if (folder->back() != platform::kPathSeparator && folder->back() != '/') {
    folder->push_back(platform::kPathSeparator);
  }
  return folder;
}

std::string RecordPath(const std::string& folder) {
  return folder + "burns-" + platform::ComputerName() + ".csv";
}

bool AppendBurnRecord(const std::string& path, const BurnRecord& record, std::string& error) {
  platform::CreateFolders(platform::DirectoryOf(path));
  // A missing exit code becomes an empty field, which ReadBurnRecords keeps apart from 0.
  const std::string line =
      CsvLine({record.startTime, std::to_string(record.durationMs), record.outcome,
               record.exitCode ? std::to_string(*record.exitCode) : "", record.hexPath,
               record.sha256, record.parameterFile, record.user, record.computer, record.toolPath,
               record.lastOutputLine, record.note});
  const std::string header = std::string(kByteOrderMark) + CsvLine(BurnRecordColumns());
  unsigned long cause = 0;
  if (!platform::AppendLocked(path, header, line, cause)) {
    error = platform::SystemErrorText(cause);
    return false;
  }
  return true;
}

std::optional<std::vector<BurnRecord>> ReadBurnRecords(const std::string& path) {
  bool ok = false;
  std::string text = ReadWholeFile(path, ok);
  if (!ok) {
    return std::nullopt;
  }
  // Left in place, the mark would stick to the first field and the header row would not be
  // recognised.
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    text.erase(0, kByteOrderMark.size());
  }
  std::vector<BurnRecord> records;
  for (std::vector<std::string>& row : ParseCsv(text)) {
    if (row.size() < kOldestColumnCount || row[0] == BurnRecordColumns()[0]) {
      continue;  // A header, or a line this program did not write.
    }
    // Gives an eleven-column row an empty note, so that row[11] exists below.
    row.resize(BurnRecordColumns().size());
    BurnRecord record;
    record.startTime = row[0];
    record.durationMs = std::atoll(row[1].c_str());
    record.outcome = row[2];
    if (!row[3].empty()) {
      record.exitCode = static_cast<std::uint32_t>(std::strtoul(row[3].c_str(), nullptr, 10));
    }
    record.hexPath = row[4];
    record.sha256 = row[5];
    record.parameterFile = row[6];
    record.user = row[7];
    record.computer = row[8];
    record.toolPath = row[9];
    record.lastOutputLine = row[10];
    record.note = row[11];
    // The late line is compared with the last record kept; without a match it becomes a record of
    // its own.
    if (IsLateEnd(record) && !records.empty() && SameAttempt(records.back(), record)) {
      records.back() = std::move(record);  // The attempt's end replaces its time-out line.
      continue;
    }
    records.push_back(std::move(record));
  }
  return records;
}

DayCounts CountDay(const std::vector<BurnRecord>& records, std::string_view day) {
  DayCounts counts;
  for (const BurnRecord& record : records) {
    // Compares leading characters, so 2026-12-15 matches 2026-12-15T08:04:30. A start time shorter
    // than the day does not match, and substr from 0 cannot throw.
    if (std::string_view(record.startTime).substr(0, day.size()) == day) {
      // Outcomes other than 成功 count as failed, a time-out included, unless a late success has
      // replaced it.
      ++(IsSuccess(record) ? counts.succeeded : counts.failed);
    }
  }
  return counts;
}

// Has the form of the first ten characters of startTime, so it can be passed to CountDay as the
// day.
std::string Today() {
  return platform::LocalIsoTime(std::chrono::system_clock::now()).substr(0, 10);
}

}  // namespace q73::programming
