/*
 * Turns a burn record into one line of CSV and back, and works out the chain that ties each line
 * to the one before it. One table of columns drives the header, the writing and the reading, so
 * its order is the order in the file. To write, a record becomes a body (all columns but the
 * chain), ChainAfter hashes that body with the previous chain, and ChainedLine joins the two. To
 * read, ReadRecordLine sorts out blank, header and unreadable lines before it fills a record, and
 * it accepts lines with fewer or more columns than this version has.
 */
#include "record/record_format.h"

#include <utility>

#include "platform/calendar.h"
#include "platform/sha256.h"
#include "record/decimal.h"
#include "record/texts.h"

namespace q73::record {

namespace {

// The member is a template argument, so neither lambda has to capture anything.
template <std::string BurnRecord::*field>
RecordColumn TextColumn(std::string_view name, std::string_view jsonName) {
  return {name, jsonName, false, [](const BurnRecord& r) { return r.*field; },
          [](BurnRecord& r, std::string value) { r.*field = std::move(value); }};
}

// Only digits, as many as text has (a time's parts carry no sign and have their width).
std::optional<long long> Digits(std::string_view text) {
  if (text.empty()) {
    return std::nullopt;
  }
  // No check for overflow is needed: the callers here pass two or four characters.
  long long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    value = value * 10 + (c - '0');
  }
  return value;
}

// What a spreadsheet would start a formula with, and our own mark.
bool NeedsGuard(std::string_view field) {
  // The apostrophe is in the set so that a text which starts with one survives the round trip:
  // 'abc goes out as ''abc, and the reader takes one off.
  return !field.empty() &&
         std::string_view("=+-@\t'").find(field.front()) != std::string_view::npos;
}

// The order matters: line breaks and control characters are replaced first, then the guard is
// added, then the quotes go round both. So =A,"B" becomes '=A,"B" and then "'=A,""B""". Numeric
// columns get no guard, so a minus sign stays the first character.
std::string Field(std::string_view raw, bool numeric) {
  std::string text;
  text.reserve(raw.size());
  for (const char c : raw) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\r' || c == '\n') {
      text += ' ';  // One record, one physical line.
    } else if ((byte < 0x20 && c != '\t') || byte == 0x7F) {
      text += "\xEF\xBF\xBD";  // Shown as what it is, never acted on by a console.
    } else {
      text += c;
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

}  // namespace

// The chain must stay last and the start time first: RecordLineBody leaves out the last column,
// and ReadRecordLine tells a header or a record by the first. The table is built once, at the
// first call, so the span stays valid.
std::span<const RecordColumn> RecordColumns() {
  static const RecordColumn columns[] = {
      TextColumn<&BurnRecord::startTime>(kColumnStartTime, "start_time"),
      RecordColumn{kColumnDuration, "duration_ms", true,
                   [](const BurnRecord& r) { return std::to_string(r.durationMs); },
                   [](BurnRecord& r, std::string value) {
                     // A duration that is no number reads as 0 and does not make the line
                     // unreadable.
                     r.durationMs = DecimalNumber<long long>(value).value_or(0);
                   }},
      TextColumn<&BurnRecord::outcome>(kColumnOutcome, "outcome"),
      RecordColumn{kColumnExitCode, "exit_code", true,
                   [](const BurnRecord& r) {
                     return r.exitCode ? std::to_string(*r.exitCode) : std::string();
                   },
                   [](BurnRecord& r, std::string value) {
                     // An exit code must fit 32 unsigned bits: 4294967295 is kept, while -1,
                     // 4294967296 and an empty field read as no exit code, which is not the same
                     // as 0.
                     const auto number = DecimalNumber<long long>(value);
                     r.exitCode = number && *number >= 0 && *number <= 0xFFFFFFFFLL
                                      ? std::optional(static_cast<std::uint32_t>(*number))
                                      : std::nullopt;
                   }},
      TextColumn<&BurnRecord::hexPath>(kColumnHexFile, "hex_file"),
      TextColumn<&BurnRecord::sha256>(kColumnSha256, "sha256"),
      TextColumn<&BurnRecord::parameterFile>(kColumnParameterFile, "parameter_file"),
      TextColumn<&BurnRecord::user>(kColumnUser, "user"),
      TextColumn<&BurnRecord::computer>(kColumnComputer, "computer"),
      TextColumn<&BurnRecord::toolPath>(kColumnTool, "tool"),
      TextColumn<&BurnRecord::lastOutputLine>(kColumnToolOutput, "tool_last_output"),
      TextColumn<&BurnRecord::note>(kColumnNote, "note"),
      TextColumn<&BurnRecord::toolSha256>(kColumnToolSha256, "tool_sha256"),
      TextColumn<&BurnRecord::toolVersion>(kColumnToolVersion, "tool_version"),
      TextColumn<&BurnRecord::serial>(kColumnSerial, "serial"),
      TextColumn<&BurnRecord::gtin>(kColumnGtin, "gtin"),
      TextColumn<&BurnRecord::lot>(kColumnLot, "lot"),
      TextColumn<&BurnRecord::attemptId>(kColumnAttempt, "attempt_id"),
      TextColumn<&BurnRecord::signature>(kColumnSignature, "signature"),
      TextColumn<&BurnRecord::chain>(kColumnChain, "chain"),
  };
  return columns;
}

bool IsSuccess(const BurnRecord& record) {
  return record.outcome == kOutcomeSucceeded;
}

bool IsTimeOut(const BurnRecord& record) {
  return record.outcome == kOutcomeTimedOut;
}

bool SameAttempt(const BurnRecord& earlier, const BurnRecord& later) {
  // The ids decide only when both lines have one; if either lacks it, the start time, computer and
  // hex path must all agree.
  if (!earlier.attemptId.empty() && !later.attemptId.empty()) {
    return earlier.attemptId == later.attemptId;
  }
  return earlier.startTime == later.startTime && earlier.computer == later.computer &&
         earlier.hexPath == later.hexPath;
}

bool EndsTimeOut(const BurnRecord& earlier, const BurnRecord& later) {
  return IsTimeOut(earlier) && SameAttempt(earlier, later);
}

std::string ColumnNamesLine() {
  std::string line;
  for (const RecordColumn& column : RecordColumns()) {
    if (!line.empty()) {
      line += ',';
    }
    line += column.name;
  }
  return line;
}

std::string RecordHeader() {
  return std::string(kByteOrderMark) + ColumnNamesLine() + "\r\n";
}

void AddToNote(BurnRecord& record, std::string_view more) {
  if (!record.note.empty()) {
    record.note += "; ";
  }
  record.note += more;
}

// The chain is left out because it is computed from this very text.
std::string RecordLineBody(const BurnRecord& record) {
  std::string line;
  // Every column but the chain, which is last.
  for (size_t i = 0; i + 1 < RecordColumns().size(); ++i) {
    const RecordColumn& column = RecordColumns()[i];
    if (i > 0) {
      line += ',';
    }
    line += Field(column.get(record), column.numeric);
  }
  return line;
}

// Works on its own copy, so the caller's record keeps its signature. The emptied column still has
// its comma, so the number of columns does not change.
std::string UnsignedLineBody(BurnRecord record) {
  record.signature.clear();
  return RecordLineBody(record);
}

std::string UnsignedBody(std::string_view body) {
  BurnRecord record;
  std::string line(body);
  // The added comma stands for an empty chain. Without it the reader would take the body's last
  // column for the chain.
  line += ',';
  return ReadRecordLine(line, record) == LineKind::kRecord ? UnsignedLineBody(std::move(record))
                                                           : std::string(body);
}

std::string ChainedLine(std::string_view body, std::string_view chain) {
  std::string line(body);
  line += ',';
  line += chain;
  return line + "\r\n";
}

// The line feed marks where the previous chain ends; a body from RecordLineBody can hold none,
// since Field turns line breaks into blanks. An empty result means that the hash could not be
// computed.
std::string ChainAfter(std::string_view previous, std::string_view body) {
  std::string covered(previous);
  covered += '\n';
  covered += body;
  return platform::Sha256OfBytes(covered).value_or("");
}

std::string CsvField(std::string_view text, bool numeric) {
  return Field(text, numeric);
}

std::string UnguardedField(std::string field) {
  if (field.size() >= 2 && field.front() == '\'' && NeedsGuard(std::string_view(field).substr(1))) {
    field.erase(0, 1);
  }
  return field;
}

// Splits a,"b ""c""", into a, b "c" and an empty third field: a comma at the end opens one more
// field, and an empty line gives one empty field.
std::optional<std::vector<std::string>> SplitCsvLine(std::string_view line) {
  std::vector<std::string> fields;
  fields.reserve(RecordColumnCount());
  size_t at = 0;
  for (;;) {
    std::string field;
    if (at < line.size() && line[at] == '"') {
      // Quoted: up to the quote that is not doubled; the runs between are copied whole.
      for (++at;;) {
        const size_t quote = line.find('"', at);
        if (quote == std::string_view::npos) {
          return std::nullopt;  // Torn in the middle of a quoted field.
        }
        field.append(line.substr(at, quote - at));
        at = quote + 1;
        if (at < line.size() && line[at] == '"') {
          field += '"';
          ++at;
          continue;
        }
        break;
      }
      // Whatever follows the closing quote up to the comma belongs to the field too.
    }
    // Here at can equal the line's length, after a closing quote or a last comma; substr then
    // gives an empty text and does not throw.
    const size_t comma = line.find(',', at);
    field.append(
        line.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at));
    fields.push_back(std::move(field));
    if (comma == std::string_view::npos) {
      return fields;
    }
    at = comma + 1;
  }
}

// A line torn between CR and LF and then ended has two CRs.
std::string_view BareLine(std::string_view line) {
  if (line.starts_with(kByteOrderMark)) {
    line.remove_prefix(kByteOrderMark.size());
  }
  while (!line.empty() && line.back() == '\r') {
    line.remove_suffix(1);
  }
  return line;
}

std::optional<std::string_view> LineBody(std::string_view line) {
  const std::optional<std::vector<std::string>> fields = SplitCsvLine(BareLine(line));
  return fields ? LineBody(line, fields->size()) : std::nullopt;
}

// The count must be that of this same line. A line with too few columns has no chain, and cutting
// at its last comma would lose a real column. The result points into the caller's text and must
// not outlive it.
std::optional<std::string_view> LineBody(std::string_view line, size_t columns) {
  if (columns <= kLastUnchainedColumnCount) {
    return std::nullopt;
  }
  line = BareLine(line);
  return line.substr(0, line.rfind(','));  // The chain holds no comma and is never quoted.
}

// Only the first name is compared, so a header with other columns after it is still known, and the
// count tells the caller which form it has.
std::optional<size_t> HeaderColumns(std::string_view line) {
  const std::optional<std::vector<std::string>> names = SplitCsvLine(BareLine(line));
  if (!names || names->empty() || (*names)[0] != RecordColumns()[0].name) {
    return std::nullopt;
  }
  return names->size();
}

// Record and columns are written only when the line is a record; for any other kind they keep what
// they held.
LineKind ReadRecordLine(std::string_view line, BurnRecord& record, size_t* columns) {
  line = BareLine(line);
  if (line.find_first_not_of(" \t") == std::string_view::npos) {
    return LineKind::kBlank;
  }
  // Neither the header nor a time first: no record, however long (a run of NULs a full disk
  // left), and not split into fields for nothing.
  const std::string_view first = line.substr(0, line.find(','));
  // A quoted first field cannot be judged before the split, so its time is checked after it.
  const bool timeFirst = !first.starts_with('"') && first != RecordColumns()[0].name;
  if (timeFirst && !StartSeconds(first)) {
    return LineKind::kUnreadable;
  }
  std::optional<std::vector<std::string>> fields = SplitCsvLine(line);
  if (!fields || fields->size() < kOldestRecordColumnCount) {
    return LineKind::kUnreadable;
  }
  if ((*fields)[0] == RecordColumns()[0].name) {
    return LineKind::kHeader;
  }
  if (!timeFirst && !StartSeconds((*fields)[0])) {
    return LineKind::kUnreadable;  // A NUL-filled tail, or a line that is no record.
  }
  // Starts from an empty record, so nothing from a line read earlier into the same object remains.
  record = BurnRecord();
  if (columns != nullptr) {
    *columns = fields->size();
  }
  const size_t count = RecordColumnCount();
  // The chain is taken off before the resize and put back after it, so it lands in its own column.
  // With 20 columns here, a line of 22 keeps its first 19 fields and its last; a shorter one gets
  // empty fields before the chain.
  if (fields->size() > kLastUnchainedColumnCount) {
    // The chain is last, whatever columns a later version put before it.
    std::string chain = std::move(fields->back());
    fields->pop_back();
    fields->resize(count - 1);
    fields->push_back(std::move(chain));
  } else {
    fields->resize(count);
  }
  for (size_t i = 0; i < count; ++i) {
    std::string& value = (*fields)[i];
    // Numeric columns are written without the guard, so an apostrophe there is not ours to remove.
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
  const auto year = Digits(time.substr(0, 4));
  const auto month = Digits(time.substr(5, 2));
  const auto day = Digits(time.substr(8, 2));
  const auto hour = Digits(time.substr(11, 2));
  const auto minute = Digits(time.substr(14, 2));
  const auto second = Digits(time.substr(17, 2));
  if (!year || !month || !day || !hour || !minute || !second ||
      !platform::IsDate(*year, static_cast<unsigned>(*month), static_cast<unsigned>(*day))) {
    return std::nullopt;
  }
  // For 09:30:05+08:00 the time of day is 34205 seconds; the offset takes off 28800 and leaves
  // 5405, which is 01:30:05 UTC.
  long long seconds =
      platform::DaysFromCivil(*year, static_cast<unsigned>(*month), static_cast<unsigned>(*day)) *
          86400 +
      *hour * 3600 + *minute * 60 + *second;
  std::string_view offset = time.substr(19);
  // Anything but a sign, two digits, a colon and two digits is ignored, and the time then counts
  // as UTC.
  if (offset.size() == 6 && (offset[0] == '+' || offset[0] == '-') && offset[3] == ':') {
    const auto hours = Digits(offset.substr(1, 2));
    const auto minutes = Digits(offset.substr(4, 2));
    if (hours && minutes) {
      const long long east = *hours * 3600 + *minutes * 60;
      seconds -= offset[0] == '+' ? east : -east;
    }
  }
  return seconds;
}

}  // namespace q73::record
