/*
 * Turns the stations' records in a folder into one production report: totals, groups, a row for
 * each device, a row for each day or month, and a list of problems. MakeProductionReport first
 * gathers the attempts still waiting in journals, then reads the records on several threads, and
 * passes the chosen attempts to one Collector, which sums them as they arrive. Collector::Finish
 * then sorts and moves the sums into the report, so it runs once, after the last Add. The
 * remaining functions put a choice into words, build a file name from it and write the finished
 * bytes.
 */
#include "record/production_report.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/atomic_file_writer.h"
#include "platform/paths.h"
#include "platform/system_error.h"
#include "record/record_file.h"
#include "record/record_journal.h"
#include "record/texts.h"

namespace q73::record {

namespace {

// Days since 1970-01-01 of a civil date, and back (H. Hinnant's algorithms).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  // January and February count as months 10 and 11 of the year before, so that a leap day falls at
  // the end of the counted year. 1970-01-01 becomes year 1969: era 4, yoe 369, doy 306, doe
  // 135080, and 4 * 146097 + 135080 - 719468 = 0.
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

// Day 0 gives 1970-01-01. The year and month are padded with zeros, so the results sort as text in
// the order of time and their first seven characters are the month.
std::string CivilFromDays(long long z) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  const long long y = static_cast<long long>(yoe) + era * 400 + (m <= 2);
  char text[40];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02u", y, m, d);
  return text;
}

// IsReportDate has to come first: number() subtracts '0' without looking, and DaysFromCivil
// expects a real month and day.
std::optional<long long> DayNumber(std::string_view date) {
  if (!IsReportDate(date)) {
    return std::nullopt;
  }
  auto number = [&](size_t at, size_t length) {
    unsigned value = 0;
    for (const char c : date.substr(at, length)) {
      value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value;
  };
  return DaysFromCivil(number(0, 4), number(5, 2), number(8, 2));
}

// The local date of an attempt: the date part of its start time as the station wrote it.
std::string_view DateOf(const BurnRecord& attempt) {
  // A view into the attempt's own text, valid only while the attempt is. A shorter start time
  // gives what there is of it, down to an empty text.
  return std::string_view(attempt.startTime).substr(0, 10);
}

// A start time that cannot be read counts as second 0, so in a list ordered by time it comes
// before attempts since 1970.
long long SecondsOf(const BurnRecord& attempt) {
  return StartSeconds(attempt.startTime).value_or(0);
}

bool IsUnfinished(const BurnRecord& attempt) {
  return attempt.outcome == kOutcomeUnfinished;
}

// A cheap look at a raw line before it is read: only lines that may be chosen are. A text
// that the record writes quoted or doubled is not looked for.
std::function<bool(std::string_view)> LineFilter(const ReportChoice& choice) {
  std::vector<std::string> needles;
  for (const std::string* part : {&choice.gtin, &choice.lot}) {
    if (!part->empty() && part->find_first_of("\",\r\n") == std::string::npos) {
      needles.push_back(*part);
    }
  }
  // The lambda keeps a reference to choice, which must outlive it. It may let too much through, as
  // a lot number found in some other column does, and does not look at stations;
  // ReportChoice::Takes decides on the parsed attempt.
  return [needles, &choice](std::string_view line) {
    for (const std::string& needle : needles) {
      if (line.find(needle) == std::string_view::npos) {
        return false;
      }
    }
    // A record's line starts with its start time, unquoted; the file's first line may start
    // with the byte-order mark.
    if (line.size() >= 10 && line.front() != '"' && !line.starts_with(kByteOrderMark)) {
      // Dates written year first compare as text in the order of time, and both ends belong to the
      // period: from 2026-03-09 keeps a line of 2026-03-09.
      const std::string_view date = line.substr(0, 10);
      if ((!choice.from.empty() && date < choice.from) ||
          (!choice.to.empty() && date > choice.to)) {
        return false;
      }
    }
    return true;
  };
}

// The report as its attempts arrive.
class Collector {
 public:
  explicit Collector(ProductionReport& report) : report_(report) {}

  // Has no lock of its own: the reader threads call it one at a time under the caller's mutex.
  void Add(const BurnRecord& read) {
    // record_paths=name: the files by their names alone, whatever older lines hold.
    std::optional<BurnRecord> named;
    if (report_.choice.paths == conversion::RecordPaths::kName) {
      named = read;
      named->hexPath = conversion::KeptPath(read.hexPath, report_.choice.paths);
      named->parameterFile = conversion::KeptPaths(read.parameterFile, report_.choice.paths);
    }
    // The names are cut before anything is grouped, so one parameter file recorded under two
    // folders makes one group. The reference points into named, which therefore lives to the end
    // of Add.
    const BurnRecord& attempt = named ? *named : read;
    report_.total.Add(attempt);
    Group(stations_, attempt.computer, "", attempt);
    Group(users_, attempt.user, "", attempt);
    Group(tools_, attempt.toolSha256, attempt.toolVersion, attempt);
    Group(hexFiles_, attempt.sha256, attempt.parameterFile, attempt);
    days_[std::string(DateOf(attempt))].Add(attempt);
    if (!IsSuccess(attempt)) {
      report_.unsuccessful.push_back(attempt);
    }
    // Without a serial number an attempt cannot be tied to a device. It is already in the totals,
    // groups and days, and stops here so that all such attempts do not merge into one device row.
    if (attempt.serial.empty()) {
      ++report_.attemptsWithoutSerial;
      if (IsSuccess(attempt)) {
        report_.successesWithoutSerial.push_back(attempt);
      }
      return;
    }
    AddToDevice(attempt);
  }

  // Moves the rows out of the maps, so the collector is spent afterwards.
  void Finish() {
    for (auto* groups : {&stations_, &users_, &tools_, &hexFiles_}) {
      std::vector<GroupFigures>& out = groups == &stations_ ? report_.byStation
                                       : groups == &users_  ? report_.byUser
                                       : groups == &tools_  ? report_.byTool
                                                            : report_.byHexFile;
      for (auto& [key, figures] : *groups) {
        out.push_back(std::move(figures));
      }
    }
    for (auto& [key, device] : devices_) {
      report_.devicesBurnt += device.burnt ? 1 : 0;
      report_.devicesNeverBurnt += device.burnt ? 0 : 1;
      // burntContents holds each HEX digest once, so a device burnt twice with the same content
      // does not count as reburnt; one burnt with two different contents does.
      report_.devicesReburnt += device.burntContents.size() > 1 ? 1 : 0;
      report_.devices.push_back(std::move(device));
    }
    // devices_ is a hash map without a useful order; sorting by serial and then GTIN gives the
    // same list on each run.
    std::sort(report_.devices.begin(), report_.devices.end(),
              [](const DeviceRow& a, const DeviceRow& b) {
                return std::tie(a.serial, a.gtin) < std::tie(b.serial, b.gtin);
              });
    // Stations are read at once: within a second, the station's name decides.
    auto byTime = [](const BurnRecord& a, const BurnRecord& b) {
      const long long at = SecondsOf(a), bt = SecondsOf(b);
      return at != bt ? at < bt : a.computer < b.computer;
    };
    // Being stable, the sort leaves attempts of one station within the same second in the order
    // they arrived.
    std::stable_sort(report_.unsuccessful.begin(), report_.unsuccessful.end(), byTime);
    std::stable_sort(report_.successesWithoutSerial.begin(), report_.successesWithoutSerial.end(),
                     byTime);
    FinishDays();
  }

 private:
  void Group(std::map<std::string, GroupFigures>& groups, const std::string& name,
             const std::string& detail, const BurnRecord& attempt) {
    // The line feed keeps name and detail apart, so that "A1" with "2" and "A" with "12" stay two
    // groups. It also sorts before printable characters, which leaves the groups ordered by name
    // and then by detail.
    GroupFigures& group = groups[name + '\n' + detail];
    group.name = name;
    group.detail = detail;
    group.counts.Add(attempt);
  }

  // Attempts arrive from several files at once, so not in the order of time; each decision here
  // compares times instead of relying on arrival.
  void AddToDevice(const BurnRecord& attempt) {
    DeviceRow& device = devices_[attempt.gtin + '\n' + attempt.serial];
    const long long at = SecondsOf(attempt);
    ++device.attempts;
    // The first attempt sets the time whatever it is. This must stay ahead of the test for shown,
    // where at >= lastAttemptAt then means that this attempt is the latest so far.
    if (device.attempts == 1 || at >= device.lastAttemptAt) {
      device.lastAttemptAt = at;
      device.lastOutcome = attempt.outcome;
    }
    const bool success = IsSuccess(attempt);
    if (success && std::find(device.burntContents.begin(), device.burntContents.end(),
                             attempt.sha256) == device.burntContents.end()) {
      device.burntContents.push_back(attempt.sha256);
    }
    // What the row shows: the last successful burn; until there is one, the last attempt.
    const bool shown = success ? (!device.burnt || at >= device.lastSuccessAt)
                               : (!device.burnt && at >= device.lastAttemptAt);
    if (!shown) {
      return;
    }
    if (success) {
      device.burnt = true;
      device.lastSuccessAt = at;
    }
    device.serial = attempt.serial;
    device.gtin = attempt.gtin;
    device.lot = attempt.lot;
    device.time = attempt.startTime;
    device.station = attempt.computer;
    device.user = attempt.user;
    device.hexPath = attempt.hexPath;
    device.sha256 = attempt.sha256;
    device.parameterFile = attempt.parameterFile;
  }

  // Every day from the first to the last, or every month when that is too many to draw.
  void FinishDays() {
    if (days_.empty()) {
      return;
    }
    // days_ is ordered by text, so its ends are the first and last day. If either is not a real
    // date there is no range to fill, and the days are given just as they were found.
    const std::optional<long long> first = DayNumber(days_.begin()->first);
    const std::optional<long long> last = DayNumber(days_.rbegin()->first);
    if (!first || !last) {
      for (auto& [day, counts] : days_) {
        report_.perDay.push_back({day, counts});
      }
      return;
    }
    // Both ends count, hence the + 1: a single day is 1, not 0.
    report_.perMonth = *last - *first + 1 > static_cast<long long>(kMostDays);
    std::map<std::string, AttemptCounts> shown;
    for (long long day = *first; day <= *last; ++day) {
      const std::string date = CivilFromDays(day);
      // Looking the key up is enough to create it with zero counts. Attempts on 1 and 4 March thus
      // give four days, two of them empty; by month, all days of March fall on the one key
      // 2026-03.
      shown[report_.perMonth ? date.substr(0, 7) : date];
    }
    for (auto& [day, counts] : days_) {
      AttemptCounts& into = shown[report_.perMonth ? day.substr(0, 7) : day];
      into.attempts += counts.attempts;
      into.succeeded += counts.succeeded;
      into.failed += counts.failed;
      into.unfinished += counts.unfinished;
    }
    for (auto& [day, counts] : shown) {
      report_.perDay.push_back({day, counts});
    }
  }

  // Filled in place; the report must outlive the collector.
  ProductionReport& report_;
  std::map<std::string, GroupFigures> stations_, users_, tools_, hexFiles_;
  std::map<std::string, AttemptCounts> days_;
  std::unordered_map<std::string, DeviceRow> devices_;
};

// Letters and digits as they are; anything else, which a file system or a shell might read
// as more than a name, as _.
std::string SafeNamePart(std::string_view text) {
  std::string safe;
  for (const char c : text.substr(0, 40)) {
    const bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                       c == '-' || c == '_';
    safe += plain ? c : '_';
  }
  return safe;
}

}  // namespace

// The length is checked before any index is used, and the digits before std::stoi, which would
// throw on other text. 2024-02-29 passes and 2023-02-29 does not.
bool IsReportDate(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
    return false;
  }
  for (const size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (text[i] < '0' || text[i] > '9') {
      return false;
    }
  }
  const int year = std::stoi(std::string(text.substr(0, 4)));
  const int month = (text[5] - '0') * 10 + (text[6] - '0');
  const int day = (text[8] - '0') * 10 + (text[9] - '0');
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  static constexpr int kDaysIn[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month's range is tested first because it guards the index into kDaysIn.
  return month >= 1 && month <= 12 && day >= 1 &&
         day <= kDaysIn[month - 1] + (month == 2 && leap ? 1 : 0);
}

// An empty field of the choice sets no limit. The dates are compared as text, both ends included.
bool ReportChoice::Takes(const BurnRecord& attempt) const {
  const std::string_view date = DateOf(attempt);
  return (gtin.empty() || attempt.gtin == gtin) && (lot.empty() || attempt.lot == lot) &&
         (from.empty() || date >= from) && (to.empty() || date <= to) &&
         (stations.empty() ||
          std::find(stations.begin(), stations.end(), attempt.computer) != stations.end());
}

// Each attempt lands in exactly one of the three outcomes, so attempts stays their sum; whatever
// is neither a success nor unfinished is a failure.
void AttemptCounts::Add(const BurnRecord& attempt) {
  ++attempts;
  if (IsSuccess(attempt)) {
    ++succeeded;
  } else if (IsUnfinished(attempt)) {
    ++unfinished;
  } else {
    ++failed;
  }
}

ProductionReport MakeProductionReport(const std::string& folder, const ReportChoice& choice,
                                      const ReportMaker& maker) {
  ProductionReport report;
  report.choice = choice;
  report.maker = maker;
  Collector collector(report);
  // Attempts under way or left behind, on any station: the record is not whole while they
  // wait, and each counts in place of the lines its attempt has so far.
  const std::vector<WaitingJournal> journals =
      WaitingJournals(RecordPath(folder), /*allComputers=*/true);
  for (const WaitingJournal& journal : journals) {
    // Every waiting attempt is told here, whatever the choice; the choice is applied only when
    // they are counted at the end. report.waiting must be complete before the threads start, as
    // they read it without a lock.
    const BurnRecord& attempt = journal.attempt;
    (journal.underWay ? report.underWay : report.problems)
        .push_back(WaitingAttemptText(attempt.computer, attempt.startTime,
                                      conversion::KeptPath(attempt.hexPath, choice.paths),
                                      attempt.note));
    report.waiting.push_back(attempt);
  }
  const std::function<bool(std::string_view)> wanted = LineFilter(choice);
  // Each station's record read and checked on a thread of its own, as many at once as the
  // computer has cores: ten stations' years cost what the slowest file costs.
  const std::vector<std::string> paths = RecordsInFolder(folder);
  // One place for each path, made beforehand: each thread writes only to its own elements, needing
  // no lock, and the results keep the order of the paths whichever file is done first.
  std::vector<RecordSnapshot> snapshots(paths.size());
  std::mutex collecting;
  std::atomic<size_t> next{0};
  auto readRecords = [&] {
    // The atomic counter hands out each index once, so a thread that finishes a short file goes
    // straight on to the next one waiting.
    for (size_t i = next++; i < paths.size(); i = next++) {
      // Whatever escapes a reader (memory running out) is that file's failure, never a crash.
      try {
        snapshots[i] = ReadRecordSnapshot(paths[i], wanted, [&](const BurnRecord& attempt) {
          if (!choice.Takes(attempt)) {
            return;
          }
          for (const BurnRecord& journalled : report.waiting) {
            if (SameAttempt(attempt, journalled)) {
              return;
            }
          }
          // Only the collector is shared and changed, so the lock is taken after the tests above,
          // which merely read.
          const std::lock_guard<std::mutex> lock(collecting);
          collector.Add(attempt);
        });
      } catch (const std::exception& error) {
        // An exception leaving a thread's function would end the whole program. Attempts handed to
        // the collector before it stay counted; the error text becomes a problem of the report.
        snapshots[i].path = paths[i];
        snapshots[i].error = paths[i] + "(" + error.what() + ")";
      }
    }
  };
  std::vector<std::thread> readers;
  // hardware_concurrency may return 0 when it does not know, hence the 1. Three records on 16
  // cores take three threads: two started here and the calling one; no records start none.
  const size_t threads =
      std::min<size_t>({paths.size(), std::max(1u, std::thread::hardware_concurrency()), 8});
  for (size_t i = 1; i < threads; ++i) {
    readers.emplace_back(readRecords);
  }
  readRecords();
  // Everything below uses the snapshots, the report and the collector without a lock, so all
  // readers must have ended.
  for (std::thread& reader : readers) {
    reader.join();
  }
  // A file that could not be read or whose chain is broken is told as a problem; whatever attempts
  // it gave remain in the figures. The snapshot is moved only after its texts were used.
  for (RecordSnapshot& snapshot : snapshots) {
    if (!snapshot.error.empty()) {
      report.problems.push_back(std::string(kReportReadFailed) + snapshot.error);
    } else if (snapshot.check.brokenLine > 0) {
      report.problems.push_back(snapshot.path + ":" +
                                ChainBrokenText(snapshot.check.brokenLine, snapshot.check.why));
    }
    report.records.push_back(std::move(snapshot));
  }
  // Counted in place of the record lines skipped above, and before Finish, which closes the sums.
  for (const BurnRecord& attempt : report.waiting) {
    if (choice.Takes(attempt)) {
      collector.Add(attempt);
    }
  }
  collector.Finish();
  return report;
}

// The stations are named even when nothing else is chosen, so a report over everything still says
// what it covers.
std::string ChoiceText(const ReportChoice& choice) {
  std::vector<std::string> parts;
  if (!choice.gtin.empty()) {
    parts.push_back(std::string(kChoiceGtin) + choice.gtin);
  }
  if (!choice.lot.empty()) {
    parts.push_back(std::string(kChoiceLot) + choice.lot);
  }
  if (!choice.from.empty() || !choice.to.empty()) {
    parts.push_back(PeriodText(choice.from, choice.to));
  }
  if (choice.stations.empty()) {
    parts.emplace_back(kChoiceEveryStation);
  } else {
    std::string stations(kChoiceStations);
    for (const std::string& station : choice.stations) {
      // The first station is known by its address, not its name, so this needs the loop to go by
      // reference.
      stations +=
          (&station == &choice.stations.front() ? "" : std::string(kListSeparator)) + station;
    }
    parts.push_back(stations);
  }
  std::string text;
  for (const std::string& part : parts) {
    text += (text.empty() ? "" : std::string(kPartSeparator)) + part;
  }
  return text;
}

std::string ReportFileName(const ReportChoice& choice, std::string_view extension) {
  std::string name(kReportFilePrefix);
  if (!choice.gtin.empty()) {
    name += "-GTIN" + SafeNamePart(choice.gtin);
  }
  if (!choice.lot.empty()) {
    name += '-';
    name += kChoiceLotWord;
    name += SafeNamePart(choice.lot);
  }
  if (!choice.from.empty() || !choice.to.empty()) {
    name += '-';
    name += SafeNamePart(choice.from);
    // A single day is written once. With only one end given, the word between the dates still
    // stands, so a period open at one end does not look like a single day.
    if (choice.to != choice.from) {
      name += std::string(kPeriodTo) + SafeNamePart(choice.to);
    }
  }
  for (const std::string& station : choice.stations) {
    name += '-';
    name += SafeNamePart(station);
  }
  return name + std::string(extension);
}

// The folder must end with a separator. The number goes before the last dot: report.csv, then
// report-2.csv, report-3.csv; without a dot it goes at the end, as min turns npos into the name's
// length.
std::string UnusedPath(const std::string& folder, const std::string& name) {
  const size_t dot = std::min(name.rfind('.'), name.size());
  std::string path = folder + name;
  for (int n = 2; platform::IsExistingFile(path) && n < 100000; ++n) {
    path = folder + name.substr(0, dot) + "-" + std::to_string(n) + name.substr(dot);
  }
  return path;
}

// The steps stop at the first that fails, and error then holds the system's text for it; on
// success error is left as it was.
bool WriteReportFile(const std::string& path, std::string_view bytes, std::string& error) {
  platform::AtomicFileWriter writer;
  if (!writer.Create(path) || !writer.Write(bytes.data(), bytes.size()) || !writer.Commit()) {
    error = platform::SystemErrorText(writer.error());
    return false;
  }
  return true;
}

}  // namespace q73::record
