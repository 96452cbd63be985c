/*
 * Builds the production report from the burn records in a folder, and words, names and writes what
 * is made of it. Attempts flow from the folder check into a Collector, which counts those the
 * choice takes and gathers them by serial number and GTIN. The others are noted by their place, so
 * that a second pass can reread the few that decide a chosen device's state. Finish then turns the
 * gathered lines into rows and day figures. Texts that rows share lie in the report's pool, and
 * the rows point into it.
 */
#include "report/production_report.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory_resource>
#include <mutex>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "platform/atomic_file_writer.h"
#include "platform/file_system.h"
#include "platform/freed_memory.h"
#include "platform/paths.h"
#include "platform/system_error.h"
#include "record/folder_check.h"
#include "record/line_reader.h"
#include "record/record_file.h"
#include "record/record_journal.h"
#include "record/texts.h"
#include "report/texts.h"

namespace q73::report {

namespace {

using record::AttemptPlace;
using record::DeviceAttempts;
using record::DeviceGtin;

// The local date of an attempt: the date part of its start time as the station wrote it.
std::string_view DateOf(const BurnRecord& attempt) {
  return std::string_view(attempt.startTime).substr(0, 10);
}

bool IsUnfinished(const BurnRecord& attempt) {
  return attempt.outcome == record::kOutcomeUnfinished;
}

// The form is checked first because number() reads digits at fixed places without testing them.
// From 2026-03-09 it takes 2026 at 0, 3 at 5 and 9 at 8.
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
  return platform::DaysFromCivil(number(0, 4), number(5, 2), number(8, 2));
}

// What a device's row shows of one of its attempts.
struct AttemptShown {
  std::string time;
  // These point into the report's TextPool. They stay null until an attempt is taken, and
  // PooledText reads null as empty.
  const std::string* station = nullptr;
  const std::string* user = nullptr;
  const std::string* hexPath = nullptr;
  const std::string* sha256 = nullptr;
  const std::string* parameterFile = nullptr;
  const std::string* outcome = nullptr;
  bool chosen = false;
};

// The attempts of one serial number under one GTIN as their lines name it: those chosen, and
// those outside the choice that decide its state.
struct DeviceLines {
  DeviceAttempts all;     // Chosen or not: the device's state.
  DeviceAttempts chosen;  // Those the report counts.
  AttemptShown lastAttempt;
  AttemptShown lastSuccess;
  std::vector<const std::string*> burntContents;  // Distinct, of the chosen successes.
  std::vector<const std::string*> lots;           // Distinct, of the chosen attempts.
  bool withoutLot = false;

  // Joins the lines of another GTIN key of the same device. The shown texts must follow the flags
  // that all.Merge returns, or the row would name one attempt's station beside another attempt's
  // state.
  void Merge(const DeviceLines& other) {
    const DeviceAttempts::Taken taken = all.Merge(other.all);
    chosen.Merge(other.chosen);
    if (taken.lastAttempt) {
      lastAttempt = other.lastAttempt;
    }
    if (taken.lastSuccess) {
      lastSuccess = other.lastSuccess;
    }
    for (const std::string* content : other.burntContents) {
      AddOnce(burntContents, content);
    }
    for (const std::string* lot : other.lots) {
      AddOnce(lots, lot);
    }
    withoutLot = withoutLot || other.withoutLot;
  }
  // Compares addresses, not characters. That finds duplicates because the callers pass pointers
  // from one TextPool, where equal texts share an address.
  static void AddOnce(std::vector<const std::string*>& into, const std::string* text) {
    if (std::find(into.begin(), into.end(), text) == into.end()) {
      into.push_back(text);
    }
  }
};

// 32 bits of a serial number, to tell cheaply whether a line may be a chosen device's.
std::uint32_t SerialHash(std::string_view serial) {
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (const char c : serial) {
    // The product wraps at 32 bits, which is defined for unsigned numbers. The cast keeps bytes
    // above 127 from being sign-extended into the upper bits.
    hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  }
  return hash;
}

// The lines of a record outside the choice that name a serial number, in blocks: a chosen
// device's later attempt may be among them, and only the blocks that may hold one are read again.
struct OutsideBlock {
  std::uint64_t from = 0;  // Where its first line starts.
  std::uint64_t last = 0;  // Where its last line starts.
  std::vector<std::uint32_t> serials;
};
// Balances memory against rereading: a full block keeps 4096 hashes of 4 bytes, 16 KiB, and a
// single match makes the whole block be read again.
constexpr size_t kLinesABlock = 4096;

struct OutsideLines {
  std::vector<OutsideBlock> blocks;                          // In the record.
  std::vector<std::pair<BurnRecord, AttemptPlace>> waiting;  // Beside it: few.
  void Note(const BurnRecord& attempt, const AttemptPlace& place) {
    // The top 8 bits of position name the part a line came from, the lower 56 its offset there.
    // Lines of other parts cannot be found again by an offset in the record, so they are kept
    // whole.
    if (place.position >> 56 != static_cast<std::uint64_t>(record::LinePart::kRecord)) {
      waiting.emplace_back(attempt, place);
      return;
    }
    const std::uint64_t offset = place.position & ((std::uint64_t{1} << 56) - 1);
    if (blocks.empty() || blocks.back().serials.size() >= kLinesABlock) {
      // from and last both begin at this line, and last moves on with each further one, so offsets
      // have to rise from call to call. Of 5000 lines noted, the first block takes 4096 and the
      // second 904.
      blocks.push_back({offset, offset, {}});
    }
    blocks.back().last = offset;
    blocks.back().serials.push_back(SerialHash(attempt.serial));
  }
};

// The report as its attempts arrive.
class Collector {
 public:
  // The report must outlive the collector and already hold its choice, which Named reads for each
  // attempt.
  Collector(ProductionReport& report) : report_(report) {}

  // Counts a chosen attempt in the totals and groups, then in its device. It changes the maps and
  // key_ without a lock of its own, so callers on several threads must hold one.
  void Add(const BurnRecord& read, const AttemptPlace& place, bool timeInDoubt) {
    std::optional<BurnRecord> named;
    const BurnRecord& attempt = Named(read, named);
    report_.total.Add(attempt);
    Group(stations_, attempt.computer, "", attempt);
    Group(users_, attempt.user, "", attempt);
    Group(tools_, attempt.toolSha256, attempt.toolVersion, attempt);
    Group(hexFiles_, attempt.sha256, attempt.parameterFile, attempt);
    // A doubtful time could put the attempt on the wrong day, so it is counted apart. The days'
    // attempts therefore add up to the total less timesInDoubt.
    if (timeInDoubt) {
      ++report_.timesInDoubt;
    } else {
      days_[std::string(DateOf(attempt))].Add(attempt);
    }
    if (!record::IsSuccess(attempt)) {
      report_.unsuccessful.push_back(attempt);
    }
    // Without a serial number there is no device to join, so the attempt ends here, already
    // counted in the totals and groups.
    if (attempt.serial.empty()) {
      ++report_.attemptsWithoutSerial;
      if (record::IsSuccess(attempt)) {
        report_.successesWithoutSerial.push_back(attempt);
      }
      return;
    }
    // Gathered before any row is made, because Row asks whether a lot was seen under more than one
    // GTIN.
    if (!attempt.lot.empty() && !attempt.gtin.empty()) {
      lotGtins_[attempt.lot].insert(attempt.gtin);
    }
    DeviceLines& device = Device(attempt);
    const bool success = record::IsSuccess(attempt);
    // chosen feeds the row's attempt count and first-pass mark, all its state. Take adds to all,
    // so a chosen attempt lands in both and an outside one in all alone.
    device.chosen.Add(place, success);
    Take(device, attempt, place, true);
    if (success) {
      DeviceLines::AddOnce(device.burntContents, report_.texts->Intern(attempt.sha256));
    }
    if (attempt.lot.empty()) {
      device.withoutLot = true;
    } else {
      DeviceLines::AddOnce(device.lots, report_.texts->Intern(attempt.lot));
    }
  }

  // An attempt of a chosen device's serial number that is not chosen itself.
  void AddOutside(const BurnRecord& read, const AttemptPlace& place) {
    std::optional<BurnRecord> named;
    const BurnRecord& attempt = Named(read, named);
    // Device may open an entry here for a GTIN that no chosen attempt names. Its chosen count
    // stays 0, so it yields no row unless FinishDevices merges it with chosen lines.
    Take(Device(attempt), attempt, place, false);
  }

  // record_paths=name: the files by their names alone, whatever older lines hold.
  const BurnRecord& Named(const BurnRecord& read, std::optional<BurnRecord>& named) const {
    if (report_.choice.paths != conversion::RecordPaths::kName) {
      return read;
    }
    named = read;
    named->hexPath = conversion::KeptPath(read.hexPath, report_.choice.paths);
    named->parameterFile = conversion::KeptPaths(read.parameterFile, report_.choice.paths);
    return *named;
  }

  // The serial numbers of the devices so far.
  std::unordered_set<std::string> Serials() const {
    std::unordered_set<std::string> serials;
    for (const auto& [key, lines] : devices_) {
      // The key is serial number, newline, GTIN. A serial number under two GTINs comes up twice,
      // and the set keeps one.
      serials.emplace(std::string_view(key).substr(0, key.find('\n')));
    }
    return serials;
  }

  void Finish() {
    // The maps share one type, so comparing addresses finds the list each belongs to. The figures
    // are moved out, so Finish can run just once.
    for (auto* groups : {&stations_, &users_, &tools_, &hexFiles_}) {
      std::vector<GroupFigures>& out = groups == &stations_ ? report_.byStation
                                       : groups == &users_  ? report_.byUser
                                       : groups == &tools_  ? report_.byTool
                                                            : report_.byHexFile;
      for (auto& [key, figures] : *groups) {
        out.push_back(std::move(figures));
      }
    }
    for (const auto& [lot, gtins] : lotGtins_) {
      // The set is sorted and free of duplicates: a lot burnt under A, then B, then A again is
      // listed with A and B.
      if (gtins.size() > 1) {
        std::string list;
        for (const std::string& gtin : gtins) {
          list += (list.empty() ? "" : std::string(kListSeparator)) + gtin;
        }
        report_.lotsWithSeveralGtins.push_back(LotGtinsText(lot, list));
      }
    }
    FinishDevices();
    // Stations are read at once: within a second, the station's name decides.
    auto byTime = [](const BurnRecord& a, const BurnRecord& b) {
      // A start time that cannot be read counts as second 0 and so sorts ahead of the readable
      // ones. Attempts equal in time and station keep their order of arrival through stable_sort.
      const long long at = record::StartSeconds(a.startTime).value_or(0);
      const long long bt = record::StartSeconds(b.startTime).value_or(0);
      return at != bt ? at < bt : a.computer < b.computer;
    };
    std::stable_sort(report_.unsuccessful.begin(), report_.unsuccessful.end(), byTime);
    std::stable_sort(report_.successesWithoutSerial.begin(), report_.successesWithoutSerial.end(),
                     byTime);
    FinishDays();
  }

 private:
  DeviceLines& Device(const BurnRecord& attempt) {
    // key_ keeps its buffer from call to call and is looked up as a view, so finding a known
    // device needs no new string.
    key_.assign(attempt.serial).append(1, '\n').append(attempt.gtin);
    auto device = devices_.find(std::string_view(key_));
    if (device == devices_.end()) {
      device = devices_.emplace(key_, DeviceLines{}).first;
    }
    return device->second;
  }

  void Take(DeviceLines& device, const BurnRecord& attempt, const AttemptPlace& place,
            bool chosen) {
    // Attempts can arrive in another order than they were made, as several records are read at
    // once. DeviceAttempts decides by place whether this one is now the last, and an older one
    // that arrives late leaves the shown texts as they are.
    const DeviceAttempts::Taken taken = device.all.Add(place, record::IsSuccess(attempt));
    if (taken.lastAttempt) {
      device.lastAttempt = Shown(attempt, chosen);
    }
    if (taken.lastSuccess) {
      device.lastSuccess = Shown(attempt, chosen);
    }
  }

  AttemptShown Shown(const BurnRecord& attempt, bool chosen) {
    return {attempt.startTime,
            report_.texts->Intern(attempt.computer),
            report_.texts->Intern(attempt.user),
            report_.texts->Intern(attempt.hexPath),
            report_.texts->Intern(attempt.sha256),
            report_.texts->Intern(attempt.parameterFile),
            report_.texts->Intern(attempt.outcome),
            chosen};
  }

  void Group(std::map<std::string, GroupFigures>& groups, const std::string& name,
             const std::string& detail, const BurnRecord& attempt) {
    // The newline keeps different pairs apart: AB with C and A with BC would otherwise share the
    // key ABC.
    GroupFigures& group = groups[name + '\n' + detail];
    group.name = name;
    group.detail = detail;
    group.counts.Add(attempt);
  }

  // Each serial number's lines made devices by the rule, and the devices with a chosen attempt
  // made rows.
  void FinishDevices() {
    size_t rows = 0;
    // Several keys may be merged into one device below, so there can be fewer rows than counted
    // here, but not more.
    for (const auto& [key, lines] : devices_) {
      rows += lines.chosen.attempts() > 0 ? 1 : 0;
    }
    report_.devices.reserve(rows);  // At most; never grown, so never held twice.
    // The keys in order: a serial number's lines are side by side.
    for (auto first = devices_.begin(); first != devices_.end();) {
      const std::string serial(std::string_view(first->first).substr(0, first->first.find('\n')));
      // The newline closes the prefix, so that serial number 12 does not take in the keys of 123.
      const std::string prefix = serial + '\n';
      auto end = first;
      // DeviceGtinOf needs every GTIN seen with this serial number before the first key is
      // assigned, hence two walks over the same keys. A key with GTIN A and one without any give a
      // set holding A alone.
      std::set<std::string, std::less<>> named;
      for (; end != devices_.end() && end->first.starts_with(prefix); ++end) {
        if (end->first.size() > prefix.size()) {
          named.emplace(std::string_view(end->first).substr(prefix.size()));
        }
      }
      std::map<DeviceGtin, DeviceLines> devices;
      for (auto it = first; it != end; ++it) {
        devices[record::DeviceGtinOf(std::string_view(it->first).substr(prefix.size()), named)]
            .Merge(it->second);
      }
      for (auto& [gtin, lines] : devices) {
        if (lines.chosen.attempts() > 0) {
          report_.devices.push_back(Row(serial, gtin, lines));
        }
      }
      first = end;
    }
    // Let go all at once, after the rows are made: let go one serial number at a time, the
    // rows' own small texts would fill the holes the lines' texts leave in the heap and keep
    // those pages in use.
    devices_.clear();
    // The map has to be emptied before this, since its nodes lie in the memory given back. The
    // rows are not touched: their texts are their own or in the report's pool.
    devicesMemory_.release();
    // Counted from finished rows, because a device's state is settled only when outside attempts
    // and merged keys are in. The three states exclude each other; the figures after the switch
    // may overlap.
    for (DeviceRow& device : report_.devices) {
      switch (device.state) {
        case record::DeviceState::kBurnt:
          ++report_.devicesBurnt;
          break;
        case record::DeviceState::kNeedsReburn:
          ++report_.devicesNeedingReburn;
          break;
        case record::DeviceState::kNeverSucceeded:
          ++report_.devicesNeverBurnt;
          break;
      }
      report_.devicesReburnt += device.otherBytes() ? 1 : 0;
      report_.devicesSucceededAfterFailing += device.succeededAfterFailing ? 1 : 0;
      report_.devicesFirstPass += device.firstPass ? 1 : 0;
      report_.devicesWithoutLot += device.withoutLot ? 1 : 0;
      report_.devicesGtinUnknown += device.gtinUnknown ? 1 : 0;
    }
  }

  // Draws on two sets: the state, last success and last attempt come from all attempts, while the
  // attempt count, contents, lots and first-pass mark come from the chosen ones. With a period
  // ending in March, a failure in April after a March success makes the state kNeedsReburn and
  // sets lastOutsideChoice.
  DeviceRow Row(const std::string& serial, const DeviceGtin& gtin, const DeviceLines& lines) const {
    DeviceRow row;
    row.serial = serial;
    row.gtin = gtin.gtin;
    row.gtinUnknown = gtin.unknown;
    for (const std::string* lot : lines.lots) {
      row.lot += (row.lot.empty() ? "" : std::string(kListSeparator)) + *lot;
      if (const auto gtins = lotGtins_.find(*lot);
          gtins != lotGtins_.end() && gtins->second.size() > 1) {
        row.lotWithSeveralGtins = true;
      }
    }
    row.state = lines.all.State();
    // Without a success these fields stay empty, and the last-attempt fields below still tell what
    // happened.
    if (lines.all.lastSuccess()) {
      const AttemptShown& success = lines.lastSuccess;
      row.time = success.time;
      row.station = PooledText(success.station);
      row.user = PooledText(success.user);
      row.hexPath = PooledText(success.hexPath);
      row.sha256 = PooledText(success.sha256);
      row.parameterFile = PooledText(success.parameterFile);
    }
    row.lastTime = lines.lastAttempt.time;
    row.lastStation = PooledText(lines.lastAttempt.station);
    row.lastOutcome = PooledText(lines.lastAttempt.outcome);
    row.lastOutsideChoice = !lines.lastAttempt.chosen;
    row.attempts = lines.chosen.attempts();
    for (const std::string* content : lines.burntContents) {
      row.burntContents.emplace_back(content);
    }
    row.succeededAfterFailing = lines.chosen.SucceededAfterFailing();
    row.firstPass = lines.chosen.FirstAttemptSucceeded();
    row.withoutLot = lines.withoutLot;
    return row;
  }

  // Every day from the first to the last, or every month when that is too many to draw.
  void FinishDays() {
    if (days_.empty()) {
      return;
    }
    // The keys are date texts in order, so the first and last are the ends of the period. If
    // either is no date there is no range to walk, and the days are listed as they stand.
    const std::optional<long long> first = DayNumber(days_.begin()->first);
    const std::optional<long long> last = DayNumber(days_.rbegin()->first);
    if (!first || !last) {
      for (auto& [day, counts] : days_) {
        report_.perDay.push_back({day, counts});
      }
      return;
    }
    // Both ends count: 2026-01-31 to 2026-02-01 is a difference of 1, plus 1, so 2 days.
    report_.perMonth = *last - *first + 1 > static_cast<long long>(kMostDays);
    std::map<std::string, AttemptCounts> shown;
    for (long long day = *first; day <= *last; ++day) {
      const std::string date = platform::CivilFromDays(day);
      // Naming the key creates an entry of zeros, so a day without attempts is still shown. With
      // attempts on 1 and 3 March, 2 March appears empty; by month, all three name 2026-03.
      shown[report_.perMonth ? date.substr(0, 7) : date];
    }
    for (auto& [day, counts] : days_) {
      shown[report_.perMonth ? day.substr(0, 7) : day].Add(counts);
    }
    for (auto& [day, counts] : shown) {
      report_.perDay.push_back({day, counts});
    }
  }

  // The order of members matters at destruction: devices_ is declared after devicesMemory_ and so
  // goes first, while the memory under its nodes still exists.
  ProductionReport& report_;
  std::map<std::string, GroupFigures> stations_, users_, tools_, hexFiles_;
  std::map<std::string, AttemptCounts> days_;
  std::map<std::string, std::set<std::string>> lotGtins_;
  // The map's nodes (most of what a device's lines take) in memory of their own, given back
  // whole once the rows are made: in the program's heap, the texts of other attempts kept
  // meanwhile would hold their pages.
  std::pmr::unsynchronized_pool_resource devicesMemory_;
  // By serial number, \n, GTIN.
  std::pmr::map<std::pmr::string, DeviceLines, std::less<>> devices_{&devicesMemory_};
  std::string key_;
};

// The attempts of the chosen devices outside the choice: the blocks of each record that may
// hold one read again, and every line of them checked.
void AddOutsideAttempts(const record::FolderCheck& check, const std::vector<OutsideLines>& outside,
                        const ReportChoice& choice, Collector& collector) {
  // The serial numbers are taken once, so the chosen attempts must all be in by now. Their hashes
  // are sorted below because set_intersection needs sorted ranges.
  const std::unordered_set<std::string> serials = collector.Serials();
  std::vector<std::uint32_t> hashes;
  for (const std::string& serial : serials) {
    hashes.push_back(SerialHash(serial));
  }
  std::sort(hashes.begin(), hashes.end());
  std::vector<BurnRecord> journalled;
  for (const record::WaitingJournal& journal : check.journals) {
    journalled.push_back(journal.attempt);
  }
  const record::JournalMerge journals(std::move(journalled));
  // One index names the same file in outside and in check.records, so both must keep the order of
  // the paths.
  for (size_t i = 0; i < outside.size(); ++i) {
    const record::RecordSnapshot& snapshot = check.records[i];
    for (const auto& [attempt, place] : outside[i].waiting) {
      if (serials.count(attempt.serial) > 0) {
        collector.AddOutside(attempt, place);
      }
    }
    std::optional<platform::UniqueHandle> file;
    for (const OutsideBlock& block : outside[i].blocks) {
      std::vector<std::uint32_t> mine = block.serials;
      std::sort(mine.begin(), mine.end());
      std::vector<std::uint32_t> both;
      std::set_intersection(mine.begin(), mine.end(), hashes.begin(), hashes.end(),
                            std::back_inserter(both));
      if (both.empty()) {
        continue;
      }
      // Opened at the first block that may match and kept for the later ones; a record without
      // such a block is not opened here.
      if (!file) {
        file = platform::OpenForReading(snapshot.path);
      }
      record::ForwardLines lines(*file, block.from, snapshot.size);
      BurnRecord line;
      while (const std::optional<record::FileLine> read = lines.Next()) {
        // The line that starts at last still belongs to the block; the first one beyond it ends
        // the reading.
        if (read->start > block.last) {
          break;
        }
        // A shared hash was just a hint, so the full serial number is compared. A block also spans
        // lines the choice takes, which Add has counted already, and lines a journal holds, which
        // the loop at the end covers; either would be counted twice.
        if (record::ReadRecordLine(*read, line) == record::LineKind::kRecord &&
            serials.count(line.serial) > 0 && record::IsStationLine(line, snapshot.station) &&
            !choice.Takes(line) && !journals.Holds(line)) {
          collector.AddOutside(line, record::PlaceOf(line, record::LinePart::kRecord, read->start));
        }
      }
    }
  }
  // Journals the choice takes were added by MakeProductionReport, so this adds the rest for the
  // same serial numbers.
  for (const BurnRecord& attempt : journals.attempts()) {
    if (!choice.Takes(attempt) && serials.count(attempt.serial) > 0) {
      collector.AddOutside(attempt, record::PlaceOf(attempt, record::LinePart::kJournal, 0));
    }
  }
}

// Letters and digits as they are; anything else, which a file system or a shell might read
// as more than a name, as _.
std::string SafeNamePart(std::string_view text) {
  std::string safe;
  // Cuts and replaces by bytes, not characters: A/1.2 becomes A_1_2, and a character of three
  // bytes becomes three underscores.
  for (const char c : text.substr(0, 40)) {
    const bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                       c == '-' || c == '_';
    safe += plain ? c : '_';
  }
  return safe;
}

}  // namespace

// What is to be known of a device beyond its state, in words.
const LotHistoryLine* ProductionReport::LastRelease() const {
  // Searches from the end, so the first release met is the latest listed. The pointer leads into
  // lotLines and holds until that vector changes; it is null without a release.
  for (auto line = lotLines.rbegin(); line != lotLines.rend(); ++line) {
    if (line->line.action == record::LotAction::kRelease) {
      return &*line;
    }
  }
  return nullptr;
}

std::string FirstPassYieldText(const ProductionReport& report) {
  if (report.devices.empty()) {
    return "—";
  }
  // Multiplied first, since whole-number division would give 0 for any yield below 100%, and cut,
  // not rounded: 29 of 30 is 29000 / 30 = 966, shown as 96.6%. The check above keeps the divisor
  // from being 0.
  const size_t perMille = report.devicesFirstPass * 1000 / report.devices.size();
  return std::to_string(perMille / 10) + "." + std::to_string(perMille % 10) + "%";
}

std::string DeviceMarksText(const DeviceRow& device) {
  std::string marks;
  // The separator goes before each mark but the first. The order of the calls below is the order
  // in the text, which is empty when no mark is set.
  auto mark = [&](bool on, std::string_view text) {
    if (on) {
      marks += (marks.empty() ? "" : std::string(kListSeparator)) + std::string(text);
    }
  };
  mark(device.otherBytes(), kMarkOtherBytes);
  mark(device.succeededAfterFailing, kMarkSucceededAfterFailing);
  mark(device.withoutLot, kMarkWithoutLot);
  mark(device.lotWithSeveralGtins, kMarkLotSeveralGtins);
  mark(device.gtinUnknown, kMarkGtinUnknown);
  mark(device.lastOutsideChoice, kMarkLastOutside);
  return marks;
}

// An empty field sets no limit, and those set must all hold. Dates written year first compare
// correctly as text, and both ends belong to the period: from and to of 2026-03-09 take that one
// day.
bool ReportChoice::Takes(const BurnRecord& attempt) const {
  const std::string_view date = DateOf(attempt);
  return (gtin.empty() || attempt.gtin == gtin) && (lot.empty() || attempt.lot == lot) &&
         (from.empty() || date >= from) && (to.empty() || date <= to) &&
         (stations.empty() ||
          std::find(stations.begin(), stations.end(), attempt.computer) != stations.end());
}

void AttemptCounts::Add(const BurnRecord& attempt) {
  ++attempts;
  // Each attempt falls under exactly one outcome, so the three counts add up to attempts. Whatever
  // is neither a success nor unfinished counts as failed.
  if (record::IsSuccess(attempt)) {
    ++succeeded;
  } else if (IsUnfinished(attempt)) {
    ++unfinished;
  } else {
    ++failed;
  }
}

void AttemptCounts::Add(const AttemptCounts& other) {
  attempts += other.attempts;
  succeeded += other.succeeded;
  failed += other.failed;
  unfinished += other.unfinished;
}

ProductionReport MakeProductionReport(const std::string& folder, const ReportChoice& choice,
                                      const ReportMaker& maker) {
  ProductionReport report;
  report.choice = choice;
  report.maker = maker;
  Collector collector(report);
  std::mutex collecting;
  record::FolderCheckOptions options;
  options.unendedLineIsProblem = false;  // A line being written as the report reads: told.
  options.files = choice.paths;
  // The maker's time serves as the present if it can be read, otherwise the system clock does.
  options.now = record::StartSeconds(maker.time)
                    .value_or(std::chrono::duration_cast<std::chrono::seconds>(
                                  std::chrono::system_clock::now().time_since_epoch())
                                  .count());
  options.paths = record::RecordsInFolder(folder);
  // Sized before the check starts and not resized later, so each reader can write to its own
  // element without the lock.
  std::vector<OutsideLines> outside(options.paths.size());
  record::FolderCheck check = record::CheckRecordFolder(
      folder, options,
      [&](size_t file, const BurnRecord& attempt, const AttemptPlace& place, bool timeInDoubt) {
        // The choice is tested before locking, so readers wait for each other just during Add. An
        // outside attempt without a serial number can change no device and is dropped.
        if (choice.Takes(attempt)) {
          const std::lock_guard<std::mutex> lock(collecting);
          collector.Add(attempt, place, timeInDoubt);
        } else if (!attempt.serial.empty()) {
          outside[file].Note(attempt, place);  // This file's reader alone writes there.
        }
      });
  // Attempts under way or left behind count in place of the lines their attempt has so far.
  for (const record::WaitingJournal& journal : check.journals) {
    // Each journal is listed as waiting, chosen or not; the choice decides just whether it is
    // counted.
    report.waiting.push_back(journal.attempt);
    report.waiting.back().hexPath = conversion::KeptPath(journal.attempt.hexPath, choice.paths);
    if (choice.Takes(journal.attempt)) {
      collector.Add(journal.attempt,
                    record::PlaceOf(journal.attempt, record::LinePart::kJournal, 0), false);
    }
  }
  // Comes after the last Add, because it looks for the serial numbers known by then, and before
  // Finish, which clears the devices it adds to.
  AddOutsideAttempts(check, outside, choice, collector);
  collector.Finish();
  // The lines counted are let go now; the rows and the file to be made need that memory.
  platform::ReturnFreedMemory();
  std::sort(report.devices.begin(), report.devices.end(),
            [](const DeviceRow& a, const DeviceRow& b) {
              return std::tie(a.serial, a.gtin, a.gtinUnknown) <
                     std::tie(b.serial, b.gtin, b.gtinUnknown);
            });
  // The entries of lot->lines are indexes into check.lots.lines. State and lines are copied, so
  // the report does not depend on check afterwards.
  if (const record::LotState* lot = choice.lot.empty() ? nullptr : check.lots.Find(choice.lot)) {
    report.lot = *lot;
    for (const size_t line : lot->lines) {
      report.lotLines.push_back(
          {check.lots.lines[line], !check.releasedHeadsMissing.contains(line)});
    }
  }
  report.records = std::move(check.records);
  report.problems = std::move(check.problems);
  report.notices = std::move(check.notices);
  report.stationKeys = std::move(check.stationKeys);
  return report;
}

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
      // The text already holds its opening words, so being empty cannot mark the first station;
      // its address does.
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
    // A single day is named once. With one end open, kPeriodTo still stands on the open side, so a
    // period from a day and one up to that day get different names.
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

std::string UnusedPath(const std::string& folder, const std::string& name) {
  // Without a dot rfind gives the greatest size_t, and min turns that into the end of the name. If
  // report.html exists, report-2.html is tried, then report-3.html. The folder must end in its
  // separator, as the name follows directly.
  const size_t dot = std::min(name.rfind('.'), name.size());
  std::string path = folder + name;
  for (int n = 2; platform::IsExistingFile(path) && n < 100000; ++n) {
    path = folder + name.substr(0, dot) + "-" + std::to_string(n) + name.substr(dot);
  }
  return path;
}

std::string ReportPathProblem(const std::string& path, const std::string& recordFolder) {
  const std::string name = platform::FileNameOf(path);
  std::string lower = name;
  // Lower case makes Burns-A.CSV match as well. The unsigned char parameter matters because
  // tolower is undefined for negative values other than EOF.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower.starts_with("burns-") && lower.ends_with(".csv")) {
    return std::string(kReportUnderRecordName) + path;
  }
  // The folder itself or one under it (journal, index, images).
  if (!recordFolder.empty() && platform::IsInFolder(path, recordFolder)) {
    return std::string(kReportIntoRecordFolder) + path;
  }
  return {};
}

namespace {

bool WriteViews(const std::string& path, const std::vector<std::string_view>& views,
                std::string& error) {
  platform::AtomicFileWriter writer;
  bool written = writer.Create(path);
  for (size_t i = 0; written && i < views.size(); ++i) {
    written = writer.Write(views[i].data(), views[i].size());
  }
  // written carries the first failure here: the loop has stopped, Commit is skipped and the
  // writer's error is put into words.
  if (!written || !writer.Commit()) {
    error = platform::SystemErrorText(writer.error());
    return false;
  }
  return true;
}

}  // namespace

bool WriteReportFile(const std::string& path, std::string_view bytes, std::string& error) {
  return WriteViews(path, {bytes}, error);
}

bool WriteReportFile(const std::string& path, const std::vector<std::string>& pieces,
                     std::string& error) {
  // The views point into pieces, so the report is written without first being joined in memory.
  return WriteViews(path, std::vector<std::string_view>(pieces.begin(), pieces.end()), error);
}

std::string JoinedPieces(const std::vector<std::string>& pieces) {
  // Summed first so that one reserve is enough and the text is not copied while it grows.
  size_t size = 0;
  for (const std::string& piece : pieces) {
    size += piece.size();
  }
  std::string joined;
  joined.reserve(size);
  for (const std::string& piece : pieces) {
    joined += piece;
  }
  return joined;
}

}  // namespace q73::report
