#include "programming/burn_record.h"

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
constexpr size_t kColumnCount = 11;

std::string ReadWholeFile(const std::string& path, bool& ok) {
  std::string text;
  ok = conversion::ForEachLine(path, [&](std::string_view line) {
         text += line;
         text += '\n';
         return true;
       }).ok;
  return text;
}

std::string Trimmed(std::string_view text) {
  const size_t begin = text.find_first_not_of(" \t\r");
  if (begin == std::string_view::npos) {
    return {};
  }
  const size_t end = text.find_last_not_of(" \t\r");
  return std::string(text.substr(begin, end + 1 - begin));
}

bool IsSuccess(const BurnRecord& record) {
  return record.outcome == "成功";
}

std::optional<std::string> RecordFolderSetting(const std::string& programFolder) {
  std::optional<std::string> folder;
  conversion::ForEachLine(programFolder + std::string(kSettingsFileName),
                          [&](std::string_view line) {
                            if (line.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
                              line.remove_prefix(kByteOrderMark.size());
                            }
                            const size_t equals = line.find('=');
                            if (equals != std::string_view::npos &&
                                Trimmed(line.substr(0, equals)) == kRecordFolderSetting) {
                              const std::string value = Trimmed(line.substr(equals + 1));
                              folder = value.empty() ? std::nullopt : std::optional(value);
                            }
                            return true;
                          });
  return folder;
}

}  // namespace

const std::vector<std::string>& BurnRecordColumns() {
  static const std::vector<std::string> columns = {
      "开始时间", "用时(毫秒)", "结果",     "退出码",   "HEX文件",     "SHA-256",
      "参数文件", "用户",       "计算机名", "烧录工具", "工具最后输出"};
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
  if (any || !field.empty()) {
    row.push_back(std::move(field));
    rows.push_back(std::move(row));
  }
  return rows;
}

std::optional<std::string> RecordFolder(const std::string& programFolder) {
  std::optional<std::string> folder = RecordFolderSetting(programFolder);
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
  const std::string line = CsvLine(
      {record.startTime, std::to_string(record.durationMs), record.outcome,
       record.exitCode ? std::to_string(*record.exitCode) : "", record.hexPath, record.sha256,
       record.parameterFile, record.user, record.computer, record.toolPath, record.lastOutputLine});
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
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    text.erase(0, kByteOrderMark.size());
  }
  std::vector<BurnRecord> records;
  for (const std::vector<std::string>& row : ParseCsv(text)) {
    if (row.size() != kColumnCount || row == BurnRecordColumns()) {
      continue;  // The header, or a line this program did not write.
    }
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
    records.push_back(std::move(record));
  }
  return records;
}

DayCounts CountDay(const std::vector<BurnRecord>& records, std::string_view day) {
  DayCounts counts;
  for (const BurnRecord& record : records) {
    if (std::string_view(record.startTime).substr(0, day.size()) == day) {
      ++(IsSuccess(record) ? counts.succeeded : counts.failed);
    }
  }
  return counts;
}

std::string Today() {
  return platform::LocalIsoTime(std::chrono::system_clock::now()).substr(0, 10);
}

RecordedBurn BurnAndRecord(platform::ProcessRunner& runner, const FlashToolSearch& tool,
                           const std::string& hexPath, const std::string& parameterFile,
                           const std::string& programFolder, const BurnTicker& ticker) {
  RecordedBurn burn;
  const auto start = std::chrono::system_clock::now();
  const auto started = std::chrono::steady_clock::now();
  burn.record.startTime = platform::LocalIsoTime(start);
  // The bytes as they are handed to the tool.
  burn.record.sha256 = platform::Sha256OfFile(hexPath).value_or("");
  burn.outcome = BurnHexFile(runner, tool, hexPath, kFlashToolWait, ticker);
  burn.record.durationMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now() - started)
                               .count();
  burn.record.outcome = RecordedOutcome(burn.outcome);
  burn.record.exitCode = burn.outcome.exitCode;
  burn.record.hexPath = hexPath;
  burn.record.parameterFile = parameterFile;
  burn.record.user = platform::UserName();
  burn.record.computer = platform::ComputerName();
  burn.record.toolPath = burn.outcome.toolPath;
  burn.record.lastOutputLine = burn.outcome.lastOutputLine;

  const std::optional<std::string> folder = RecordFolder(programFolder);
  if (!folder) {
    burn.recordError = kNoUserDataFolder;
    return burn;
  }
  burn.recordPath = RecordPath(*folder);
  burn.recorded = AppendBurnRecord(burn.recordPath, burn.record, burn.recordError);
  return burn;
}

}  // namespace q73::programming
