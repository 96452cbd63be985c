// q73fit history: the burn record of this computer or of every station, as a table or as JSON
// lines, with the attempts that journals hold and the record does not yet.
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <set>

#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/record_files.h"
#include "cli/texts.h"
#include "conversion/texts.h"
#include "platform/console.h"
#include "platform/json_text.h"
#include "platform/paths.h"
#include "programming/device_serial.h"
#include "record/device_history.h"
#include "record/record_days.h"
#include "record/record_file.h"
#include "record/record_format.h"
#include "record/record_journal.h"
#include "record/record_json.h"
#include "record/record_location.h"
#include "record/texts.h"

namespace q73::cli {

using platform::WriteError;
using platform::WriteOut;

namespace {

// A readable line per attempt: its time and outcome, then each other column that has a
// value, under its name.
std::string TableLine(const record::BurnRecord& record) {
  std::string line = record.startTime + "  " + record.outcome;
  for (const record::RecordColumn& column : record::RecordColumns()) {
    const std::string value = column.get(record);
    // The time and the outcome lead the line already.
    if (!value.empty() && column.name != record::kColumnStartTime &&
        column.name != record::kColumnOutcome) {
      line += "  ";
      line += column.name;
      line += ' ';
      line += value;
    }
  }
  return line + "\n";
}

// Output in large pieces: a five-year record is a million lines.
class BufferedOut {
 public:
  ~BufferedOut() { Flush(); }
  // Where the next output goes; written out once a piece is large.
  std::string& buffer() { return buffer_; }
  void Added() {
    if (buffer_.size() >= 256 * 1024) {
      Flush();
    }
  }
  void Flush() {
    WriteOut(buffer_);
    buffer_.clear();
  }

 private:
  std::string buffer_;
};

long long OrderOf(const record::BurnRecord& record) {
  return record::StartSeconds(record.startTime).value_or(0);
}

// The records of the computers' files merged in time order, as they are read.
bool MergeRecords(const std::vector<std::string>& recordPaths,
                  const std::function<void(const record::BurnRecord&)>& emit, size_t& skipped) {
  std::vector<std::unique_ptr<record::RecordReader>> readers;
  std::vector<std::optional<record::BurnRecord>> heads;
  for (const std::string& path : recordPaths) {
    readers.push_back(std::make_unique<record::RecordReader>(path));
    heads.push_back(readers.back()->Next());
  }
  for (;;) {
    size_t earliest = heads.size();
    for (size_t i = 0; i < heads.size(); ++i) {
      if (heads[i] &&
          (earliest == heads.size() || OrderOf(*heads[i]) < OrderOf(*heads[earliest]))) {
        earliest = i;
      }
    }
    if (earliest == heads.size()) {
      break;
    }
    emit(*heads[earliest]);
    heads[earliest] = readers[earliest]->Next();
  }
  bool ok = true;
  for (const auto& reader : readers) {
    skipped += reader->skipped();
    ok = ok && !reader->readFailed();
  }
  return ok;
}

// Today's records of the computers' files, from each file's tail, in time order.
bool TodaysRecords(const std::vector<std::string>& recordPaths,
                   const std::function<void(const record::BurnRecord&)>& emit, size_t& skipped) {
  const std::string today = record::Today();
  std::vector<record::BurnRecord> records;
  bool ok = true;
  for (const std::string& path : recordPaths) {
    const size_t before = records.size();
    const record::BackwardRead read =
        record::ForEachRecordBackward(path, [&](const record::BurnRecord& record) {
          const std::string_view date = std::string_view(record.startTime).substr(0, today.size());
          if (date == today) {
            records.push_back(record);
          }
          return date >= today;
        });
    std::reverse(records.begin() + static_cast<std::ptrdiff_t>(before), records.end());
    skipped += read.skipped;
    ok = ok && !read.readFailed;
  }
  std::stable_sort(records.begin(), records.end(),
                   [](const auto& a, const auto& b) { return OrderOf(a) < OrderOf(b); });
  for (const record::BurnRecord& record : records) {
    emit(record);
  }
  return ok;
}

}  // namespace

int RunHistory(const Arguments& arguments) {
  const bool todayOnly = arguments.Has("--today");
  const bool json = arguments.Has("--json");
  const bool allComputers = arguments.Has("--all");
  // One device's attempts: its serial number as the window's field would take it, and its
  // GTIN when the text gives one.
  std::optional<programming::DeviceSerial> device;
  if (const std::optional<std::string> serial = arguments.Value("--serial")) {
    const programming::SerialReading reading = programming::ReadDeviceSerial(*serial);
    if (!reading.device) {
      WriteError("q73fit: --serial " +
                 (reading.error.empty() ? std::string(kNoSerialGiven) : reading.error) + "\n");
      return kExitUsage;
    }
    device = reading.device;
  }
  RecordFiles files = RecordFilesToRead(allComputers, /*withPending=*/true);
  if (!files.ok) {
    return kExitFailed;
  }
  // A copy of a record, a report under a record's name: no station's lines (verify-record names
  // them).
  std::erase_if(files.paths, [](const std::string& path) {
    const bool station = record::StationOfFileName(platform::FileNameOf(path)).has_value();
    if (!station) {
      WriteError(std::string(kNotAStationsFile) + path + "\n");
    }
    return !station;
  });
  // One device's attempts, by the device rule: the GTINs its serial number's lines name decide
  // whose the lines without one are.
  std::set<std::string, std::less<>> named;
  if (device) {
    record::KnownDevices(files.location.folder, device->serial, device->gtin, &named);
  }
  const auto otherDevice = [&](const record::BurnRecord& record) {
    return device && !record::IsLineOfDevice(record, device->serial, device->gtin, named);
  };
  const record::RecordLocation& location = files.location;
  const std::vector<std::string>& paths = files.paths;
  // Attempts under way, or left behind by a program that ended during a burn: at once, in
  // time order among the others, each in place of the lines its attempt has so far.
  std::vector<record::BurnRecord> journalled =
      record::JournalledAttempts(location.recordPath(), allComputers);
  const std::string today = record::Today();
  std::erase_if(journalled, [&](const record::BurnRecord& record) {
    return todayOnly && !record.startTime.starts_with(today);
  });
  std::stable_sort(journalled.begin(), journalled.end(),
                   [](const auto& a, const auto& b) { return OrderOf(a) < OrderOf(b); });
  const record::JournalMerge journals(journalled);
  if (paths.empty() && journalled.empty()) {
    WriteError(std::string(record::kNoRecordYet) + location.recordPath() + "\n");
    return kExitOk;
  }
  BufferedOut out;
  auto write = [&](const record::BurnRecord& record) {
    if (json) {
      record::AppendRecordJson(record, out.buffer());
      out.buffer() += '\n';
    } else {
      out.buffer() += TableLine(record);
    }
    out.Added();
  };
  size_t nextJournalled = 0;
  std::erase_if(journalled, otherDevice);
  auto emit = [&](const record::BurnRecord& record) {
    if (otherDevice(record)) {
      return;
    }
    if (journals.Holds(record)) {
      return;
    }
    while (nextJournalled < journalled.size() &&
           OrderOf(journalled[nextJournalled]) < OrderOf(record)) {
      write(journalled[nextJournalled++]);
    }
    write(record);
  };
  size_t skipped = 0;
  const bool ok =
      todayOnly ? TodaysRecords(paths, emit, skipped) : MergeRecords(paths, emit, skipped);
  while (nextJournalled < journalled.size()) {
    write(journalled[nextJournalled++]);
  }
  out.Flush();
  if (skipped > 0) {
    WriteError(std::string(record::kLinesSkipped) + std::to_string(skipped) +
               std::string(record::kLinesSkippedEnd) + "\n");
  }
  if (!ok) {
    WriteError(std::string(conversion::kReadFileFailed) + location.recordPath() + "\n");
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace q73::cli
