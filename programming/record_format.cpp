/*
 * Turns burn records into CSV lines and back, and answers questions about lines already read. One
 * static column table drives both directions: the writer takes each field through its getter and
 * escapes it, while the reader splits the line, undoes the escaping and hands each field to the
 * setter at the same position. Reading and writing therefore have to change together. Start times
 * are parsed here too, both to order records and to tell a record from other text.
 */
#include "programming/record_format.h"

#include <charconv>

#include "programming/texts.h"

namespace q73::programming {

namespace {

// The member pointer is a template argument, not a capture, because only lambdas without captures
// convert to the plain function pointers a RecordColumn holds.
template <std::string BurnRecord::*field>
RecordColumn TextColumn(std::string_view name, std::string_view jsonName) {
  return {name, jsonName, false, [](const BurnRecord& r) { return r.*field; },
          [](BurnRecord& r, std::string value) { r.*field = std::move(value); }};
}

// The whole text must be one decimal number that fits: "12a", " 12", "+5", an empty text and an
// overflow give nothing, while "-5" is accepted.
std::optional<long long> Number(std::string_view text) {
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
    return std::nullopt;
  }
  return value;
}

// What a spreadsheet would start a formula with, and our own mark.
bool NeedsGuard(std::string_view field) {
  // The apostrophe is in the set so that a text beginning with one gets a second, and the reader
  // can tell it from a guard.
  return !field.empty() &&
         std::string_view("=+-@\t'").find(field.front()) != std::string_view::npos;
}

// The guard goes in before the quoting, so it ends up inside the quotes: =a,b becomes "'=a,b".
std::string Field(std::string text, bool numeric) {
  for (char& c : text) {
    if (c == '\r' || c == '\n') {
      c = ' ';  // One record, one physical line.
    }
  }
  if (!numeric && NeedsGuard(text)) {
    text.insert(text.begin(), '\'');
  }
  if (text.find_first_of(",\"") == std::string::npos) {
    return text;
  }
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') {
      quoted += '"';  // A quote inside a quoted field is doubled.
    }
    quoted += c;
  }
  return quoted + '"';
}

// Days since 1970-01-01 of a civil date (H. Hinnant's algorithm).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // comes last.
  y -= m <= 2;
  // Division truncates towards zero; the 399 makes it round down for negative years, which keeps
  // yoe within 0 to 399.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1970-01-01, y is 1969, era 4, yoe 369, doy 306 and doe 135080; 584388 + 135080 - 719468
  // gives 0.
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

}  // namespace

const std::array<RecordColumn, kRecordColumnCount>& RecordColumns() {
  // The order here is the order in the file, and lines are read by position. A new column belongs
  // at the end, with kRecordColumnCount raised, or older lines land in the wrong fields.
  static const std::array<RecordColumn, kRecordColumnCount> columns = {
      TextColumn<&BurnRecord::startTime>("开始时间", "start_time"),
      RecordColumn{
          "用时(毫秒)", "duration_ms", true,
          [](const BurnRecord& r) { return std::to_string(r.durationMs); },
          [](BurnRecord& r, std::string value) { r.durationMs = Number(value).value_or(0); }},
      TextColumn<&BurnRecord::outcome>("结果", "outcome"),
      RecordColumn{"退出码", "exit_code", true,
                   [](const BurnRecord& r) {
                     return r.exitCode ? std::to_string(*r.exitCode) : std::string();
                   },
                   [](BurnRecord& r, std::string value) {
                     const auto number = Number(value);
                     // An empty, unreadable or out-of-range cell becomes no exit code, which stays
                     // distinct from exit code 0; 4294967295 is the largest kept.
                     r.exitCode = number && *number >= 0 && *number <= 0xFFFFFFFFLL
                                      ? std::optional(static_cast<std::uint32_t>(*number))
                                      : std::nullopt;
                   }},
      TextColumn<&BurnRecord::hexPath>("HEX文件", "hex_file"),
      TextColumn<&BurnRecord::sha256>("SHA-256", "sha256"),
      TextColumn<&BurnRecord::parameterFile>("参数文件", "parameter_file"),
      TextColumn<&BurnRecord::user>("用户", "user"),
      TextColumn<&BurnRecord::computer>("计算机名", "computer"),
      TextColumn<&BurnRecord::toolPath>("烧录工具", "tool"),
      TextColumn<&BurnRecord::lastOutputLine>("工具最后输出", "tool_last_output"),
      TextColumn<&BurnRecord::note>("备注", "note"),
      TextColumn<&BurnRecord::toolSha256>("工具SHA-256", "tool_sha256"),
      TextColumn<&BurnRecord::toolVersion>("工具版本", "tool_version"),
  };
  return columns;
}

// A kind that is not listed also leaves the switch and is recorded as 失败.
std::string RecordedOutcome(const BurnOutcome& outcome) {
  switch (outcome.kind) {
    case BurnOutcome::Kind::kSucceeded:
      return std::string(kOutcomeSucceeded);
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

bool IsSuccess(const BurnRecord& record) {
  return record.outcome == kOutcomeSucceeded;
}

bool IsLateEnd(const BurnRecord& record) {
  return record.note.find(kEndedAfterWaitMark) != std::string::npos;
}

// The times are compared as text, so the same instant written with another offset does not match.
bool SameAttempt(const BurnRecord& earlier, const BurnRecord& later) {
  return earlier.startTime == later.startTime && earlier.computer == later.computer &&
         earlier.hexPath == later.hexPath;
}

std::string RecordHeader() {
  std::string line(kByteOrderMark);
  for (const RecordColumn& column : RecordColumns()) {
    // Comparing addresses finds the first column because each call returns the same static array.
    if (&column != &RecordColumns().front()) {
      line += ',';
    }
    line += column.name;
  }
  return line + "\r\n";
}

std::string RecordLine(const BurnRecord& record) {
  std::string line;
  for (const RecordColumn& column : RecordColumns()) {
    if (&column != &RecordColumns().front()) {
      line += ',';
    }
    line += Field(column.get(record), column.numeric);
  }
  return line + "\r\n";
}

std::optional<std::vector<std::string>> SplitCsvLine(std::string_view line) {
  std::vector<std::string> fields;
  std::string field;
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      // A doubled quote has to be tested before a closing one: "a""b",c splits into a"b and c.
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.push_back(std::move(field));
      field.clear();
    } else {
      field += c;
    }
  }
  if (quoted) {
    return std::nullopt;  // Torn in the middle of a quoted field.
  }
  // The last field has no comma after it, so "a," gives two fields and an empty line gives one.
  fields.push_back(std::move(field));
  return fields;
}

// The record is overwritten only when the result is kRecord; for the other kinds the caller's
// record stays as it was.
LineKind ReadRecordLine(std::string_view line, BurnRecord& record) {
  if (line.starts_with(kByteOrderMark)) {
    line.remove_prefix(kByteOrderMark.size());
  }
  if (!line.empty() && line.back() == '\r') {
    line.remove_suffix(1);
  }
  if (line.find_first_not_of(" \t") == std::string_view::npos) {
    return LineKind::kBlank;
  }
  std::optional<std::vector<std::string>> fields = SplitCsvLine(line);
  if (!fields || fields->size() < kOldestRecordColumnCount) {
    return LineKind::kUnreadable;
  }
  // This comes before the time check, which the header's first cell would fail.
  if ((*fields)[0] == RecordColumns()[0].name) {
    return LineKind::kHeader;
  }
  if (!StartSeconds((*fields)[0])) {
    return LineKind::kUnreadable;  // A NUL-filled tail, or a line that is no record.
  }
  record = BurnRecord();
  // An 11-column line is padded with empty texts, so its note and tool identity read as empty;
  // columns beyond the known ones are dropped.
  fields->resize(kRecordColumnCount);
  for (size_t i = 0; i < kRecordColumnCount; ++i) {
    std::string& value = (*fields)[i];
    // An apostrophe is removed only where the writer would have put one: '=1 becomes =1, but 'abc
    // stays whole.
    if (!RecordColumns()[i].numeric && value.size() >= 2 && value.front() == '\'' &&
        NeedsGuard(std::string_view(value).substr(1))) {
      value.erase(0, 1);  // Our guard against formulas.
    }
    RecordColumns()[i].set(record, std::move(value));
  }
  return LineKind::kRecord;
}

std::optional<long long> StartSeconds(std::string_view time) {
  // 2026-12-15T09:30:05+08:00
  if (time.size() < 19 || time[4] != '-' || time[7] != '-' || time[10] != 'T' || time[13] != ':' ||
      time[16] != ':') {
    return std::nullopt;
  }
  const auto year = Number(time.substr(0, 4));
  const auto month = Number(time.substr(5, 2));
  const auto day = Number(time.substr(8, 2));
  const auto hour = Number(time.substr(11, 2));
  const auto minute = Number(time.substr(14, 2));
  const auto second = Number(time.substr(17, 2));
  // Number accepts a minus sign, so the range checks also keep negative values out of the unsigned
  // casts below.
  if (!year || !month || !day || !hour || !minute || !second || *month < 1 || *month > 12 ||
      *day < 1 || *day > 31) {
    return std::nullopt;
  }
  long long seconds =
      DaysFromCivil(*year, static_cast<unsigned>(*month), static_cast<unsigned>(*day)) * 86400 +
      *hour * 3600 + *minute * 60 + *second;
  std::string_view offset = time.substr(19);
  if (offset.size() == 6 && (offset[0] == '+' || offset[0] == '-') && offset[3] == ':') {
    const auto hours = Number(offset.substr(1, 2));
    const auto minutes = Number(offset.substr(4, 2));
    if (hours && minutes) {
      const long long east = *hours * 3600 + *minutes * 60;
      // Clocks east of UTC are ahead, so their offset is taken off: 09:30:05+08:00 is 01:30:05
      // UTC. With no offset of this shape, the clock time counts as UTC.
      seconds -= offset[0] == '+' ? east : -east;
    }
  }
  return seconds;
}

}  // namespace q73::programming
