#include "record/serial_index.h"

#include <algorithm>
#include <map>

#include "platform/atomic_file_writer.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/sha256.h"
#include "record/decimal.h"
#include "record/line_reader.h"
#include "record/record_chain.h"

namespace q73::record {

namespace {

// 3: each device's last line and last successful line, with their start times. An index of an
// earlier version (the last successful line alone) is made again.
constexpr std::string_view kSortedMark = "q73fit-devices 3";
// What the index remembers of the record's start, to know it is the same record.
constexpr std::uint64_t kFingerprintBytes = 4096;
// Appends noted one by one before they are merged into the sorted file.
constexpr size_t kMostRecent = 1000;
constexpr size_t kBlock = 64 * 1024;
constexpr size_t kLongestEntry = 4096;

std::string SortedPath(const std::string& recordPath) {
  return IndexFolder(recordPath) + platform::FileStem(recordPath) + ".sorted";
}

std::string RecentPath(const std::string& recordPath) {
  return IndexFolder(recordPath) + platform::FileStem(recordPath) + ".recent";
}

// The record's size and time of change as the index's writer left it: a record changed by
// anything else (an edit, a line that kept its length) no longer matches.
std::string StampPath(const std::string& recordPath) {
  return IndexFolder(recordPath) + platform::FileStem(recordPath) + ".stamp";
}

constexpr std::string_view kStampMark = "q73fit-stamp 1";

void WriteStamp(const std::string& recordPath, const platform::LockedFile& record) {
  const std::optional<platform::FileStamp> stamp = record.Stamp();
  platform::AtomicFileWriter file;
  const std::string text = stamp ? std::string(kStampMark) + " " + std::to_string(stamp->size) +
                                       " " + std::to_string(stamp->modified) + "\n"
                                 : "";
  if (!stamp || !file.Create(StampPath(recordPath)) || !file.Write(text.data(), text.size()) ||
      !file.Commit(platform::AtomicFileWriter::Replacing::kOverLocks)) {
    platform::RemoveFile(StampPath(recordPath));  // Without one, the index is made again.
  }
}

}  // namespace

std::optional<platform::FileStamp> WriterStamp(const std::string& recordPath) {
  const platform::UniqueHandle file = platform::OpenForReading(StampPath(recordPath));
  const std::string text = file ? platform::ReadUpTo(file, 256) : "";
  // "q73fit-stamp 1 <size> <time>"
  if (!text.starts_with(kStampMark) || !text.ends_with('\n')) {
    return std::nullopt;
  }
  const std::string_view rest =
      std::string_view(text).substr(kStampMark.size() + 1, text.size() - kStampMark.size() - 2);
  const size_t blank = rest.find(' ');
  const std::optional<std::uint64_t> size = DecimalNumber<std::uint64_t>(rest.substr(0, blank));
  const std::optional<std::int64_t> modified =
      blank == std::string_view::npos ? std::nullopt
                                      : DecimalNumber<std::int64_t>(rest.substr(blank + 1));
  if (!size || !modified) {
    return std::nullopt;
  }
  return platform::FileStamp{*size, *modified};
}

void RemoveSerialIndex(const std::string& recordPath) {
  for (const std::string& path :
       {SortedPath(recordPath), RecentPath(recordPath), StampPath(recordPath)}) {
    platform::RemoveFile(path);
  }
}

namespace {

std::optional<platform::FileStamp> ReadStamp(const std::string& recordPath) {
  return WriterStamp(recordPath);
}

// Whether the line that starts at offset is whole and carries a chain that follows the line
// before it. A line of a version before the chain cannot tell; it passes.
bool LineHolds(const platform::UniqueHandle& record, std::uint64_t offset, std::string_view text,
               bool ended) {
  if (!ended) {
    return false;
  }
  if (!LineBody(text)) {
    return true;
  }
  const std::optional<ChainPlace> before = ChainBefore(record, offset);
  return before && ChainFollows(text, *before);
}

// Whether the last line the index covers (it ends at covered) is still whole and chained: an
// edit of the lines the index holds shows there first, where the last burns are.
bool CoveredEndHolds(const platform::UniqueHandle& record, std::uint64_t covered) {
  if (covered == 0) {
    return true;
  }
  BackwardLines lines(record, covered);
  const std::optional<FileLine> last = lines.Next();
  if (!last) {
    return false;
  }
  return !last->overlong && LineHolds(record, last->start, last->text, last->ended);
}

// A device's key: its serial number, a blank, its GTIN. A serial number holds no blank or
// control character, so every key of one serial number begins with the same text and they
// sort together, before any key of a longer serial number.
std::string DeviceKey(std::string_view serial, std::string_view gtin) {
  return std::string(serial) + " " + std::string(gtin);
}
std::string KeysOf(std::string_view serial) {
  return DeviceKey(serial, "");
}

// A device an index line can hold: nothing in its serial number or GTIN that would make its
// key ambiguous or split the line.
bool Indexable(std::string_view serial, std::string_view gtin) {
  const auto plain = [](std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) > ' '; });
  };
  return !serial.empty() && serial.size() + gtin.size() + 1 < kLongestEntry && plain(serial) &&
         plain(gtin);
}

std::optional<std::string> Fingerprint(const platform::UniqueHandle& record,
                                       std::uint64_t covered) {
  const std::optional<std::string> start =
      platform::ReadBytesAt(record, 0, static_cast<size_t>(std::min(covered, kFingerprintBytes)));
  if (!start) {
    return std::nullopt;
  }
  return std::to_string(start->size()) + ":" + platform::Sha256OfBytes(*start).value_or("");
}

// Calls visit with each line of a file from offset to size.
bool ForEachLineFrom(const platform::UniqueHandle& file, std::uint64_t offset, std::uint64_t size,
                     const std::function<void(const FileLine&)>& visit) {
  ForwardLines lines(file, offset, size);
  while (const std::optional<FileLine> line = lines.Next()) {
    visit(*line);
  }
  return !lines.failed();
}

// A line of a device: its key; nothing for any other line.
std::optional<std::string> LineKey(const FileLine& line, BurnRecord& record) {
  if (ReadRecordLine(line, record) != LineKind::kRecord || !Indexable(record.serial, record.gtin)) {
    return std::nullopt;
  }
  return DeviceKey(record.serial, record.gtin);
}

// Where a line of the record is in the order of attempts: its start, then its place.
struct Place {
  long long seconds = 0;
  std::uint64_t offset = 0;
  friend auto operator<=>(const Place&, const Place&) = default;
};

// A device's entry: its last line and its last successful line.
struct Entry {
  std::optional<Place> attempt;
  std::optional<Place> success;
  // Whether the line becomes its last line (first) or its last successful line (second).
  std::pair<bool, bool> Take(const Place& place, bool succeeded) {
    const bool last = !attempt || *attempt < place;
    const bool lastSuccess = succeeded && (!success || *success < place);
    if (last) {
      attempt = place;
    }
    if (lastSuccess) {
      success = place;
    }
    return {last, lastSuccess};
  }
  void Merge(const Entry& other) {
    if (other.attempt) {
      Take(*other.attempt, false);
    }
    if (other.success) {
      Take(*other.success, true);
    }
  }
};

using Entries = std::map<std::string, Entry, std::less<>>;

// "<seconds> <offset>", or "-" for none.
std::string PlaceText(const std::optional<Place>& place) {
  return place ? std::to_string(place->seconds) + " " + std::to_string(place->offset) : "-";
}

std::optional<std::optional<Place>> ReadPlace(std::string_view text) {
  if (text == "-") {
    return std::optional<Place>();
  }
  const size_t blank = text.find(' ');
  const std::optional<long long> seconds = DecimalNumber<long long>(text.substr(0, blank));
  const std::optional<std::uint64_t> offset =
      blank == std::string_view::npos ? std::nullopt
                                      : DecimalNumber<std::uint64_t>(text.substr(blank + 1));
  if (!seconds || !offset) {
    return std::nullopt;
  }
  return std::optional<Place>(Place{*seconds, *offset});
}

// A line of the sorted file: "<key>\t<last line>\t<last successful line>".
std::optional<std::pair<std::string_view, Entry>> ReadSortedLine(std::string_view line) {
  const size_t first = line.find('\t');
  const size_t second = first == std::string_view::npos ? first : line.find('\t', first + 1);
  if (second == std::string_view::npos) {
    return std::nullopt;
  }
  const auto attempt = ReadPlace(line.substr(first + 1, second - first - 1));
  const auto success = ReadPlace(line.substr(second + 1));
  if (!attempt || !success || !*attempt) {
    return std::nullopt;
  }
  return std::pair{line.substr(0, first), Entry{*attempt, *success}};
}

// What the index holds, read without its sorted lines (which are searched in place).
struct IndexState {
  std::uint64_t covered = 0;
  std::string fingerprint;
  std::uint64_t sortedBody = 0;  // Where the sorted file's entries begin.
  std::uint64_t sortedSize = 0;
  Entries recent;  // By device key.
  size_t recentLines = 0;
};

std::optional<IndexState> ReadIndexState(const std::string& recordPath) {
  const platform::UniqueHandle sorted = platform::OpenForReading(SortedPath(recordPath));
  if (!sorted) {
    return std::nullopt;
  }
  IndexState state;
  state.sortedSize = platform::FileSize(sorted).value_or(0);
  char head[512];
  const std::ptrdiff_t read = platform::ReadAt(sorted, 0, head, sizeof head);
  const std::string_view first(head, read > 0 ? static_cast<size_t>(read) : 0);
  const size_t end = first.find('\n');
  // "q73fit-devices 3 <covered> <fingerprint>"
  if (end == std::string_view::npos || !first.starts_with(std::string(kSortedMark) + " ")) {
    return std::nullopt;
  }
  const std::string_view rest = first.substr(kSortedMark.size() + 1, end - kSortedMark.size() - 1);
  const size_t blank = rest.find(' ');
  const std::optional<std::uint64_t> covered = DecimalNumber<std::uint64_t>(rest.substr(0, blank));
  if (!covered || blank == std::string_view::npos) {
    return std::nullopt;
  }
  state.covered = *covered;
  state.fingerprint = rest.substr(blank + 1);
  state.sortedBody = end + 1;
  // "<covered>\t<offset>\t<key>\t<seconds>\t<1 for a success, else 0>", one per line appended,
  // or "<covered>\t\t\t\t" for an append of no device's line; a torn last line is left out.
  const platform::UniqueHandle recent = platform::OpenForReading(RecentPath(recordPath));
  if (!recent) {
    return state;
  }
  ForwardLines lines(recent);
  while (const std::optional<FileLine> read = lines.Next()) {
    if (!read->ended) {
      break;
    }
    std::string_view fields[5];
    std::string_view line = read->text;
    size_t count = 0;
    for (; count < 5; ++count) {
      const size_t tab = line.find('\t');
      fields[count] = line.substr(0, tab);
      if (tab == std::string_view::npos) {
        ++count;
        break;
      }
      line.remove_prefix(tab + 1);
    }
    const std::optional<std::uint64_t> through = DecimalNumber<std::uint64_t>(fields[0]);
    if (count != 5 || !through) {
      return std::nullopt;  // Damaged: made again.
    }
    state.covered = std::max(state.covered, *through);
    ++state.recentLines;
    if (fields[2].empty()) {
      continue;
    }
    const std::optional<std::uint64_t> offset = DecimalNumber<std::uint64_t>(fields[1]);
    const std::optional<long long> seconds = DecimalNumber<long long>(fields[3]);
    if (!offset || !seconds) {
      return std::nullopt;
    }
    state.recent[std::string(fields[2])].Take(Place{*seconds, *offset}, fields[4] == "1");
  }
  if (lines.failed()) {
    return std::nullopt;
  }
  return state;
}

// The entries of the sorted file whose keys begin with prefix, found by halving.
Entries FindSorted(const std::string& recordPath, const IndexState& state,
                   std::string_view prefix) {
  Entries found;
  const platform::UniqueHandle sorted = platform::OpenForReading(SortedPath(recordPath));
  if (!sorted) {
    return found;
  }
  auto readAt = [&](std::uint64_t offset, size_t size) {
    std::string bytes(size, '\0');
    const std::ptrdiff_t count = platform::ReadAt(sorted, offset, bytes.data(), size);
    bytes.resize(count > 0 ? static_cast<size_t>(count) : 0);
    return bytes;
  };
  // lo is a line start whose key is below prefix, or the first line; the entries, when there
  // are any, start in [lo, hi].
  std::uint64_t lo = state.sortedBody;
  std::uint64_t hi = state.sortedSize;
  while (hi - lo > 2 * kLongestEntry) {
    const std::uint64_t middle = lo + (hi - lo) / 2;
    const std::string chunk = readAt(middle, 2 * kLongestEntry);
    const size_t lineEnd = chunk.find('\n');
    if (lineEnd == std::string::npos) {
      return found;  // No index line is that long.
    }
    const std::uint64_t start = middle + lineEnd + 1;
    const std::string_view next = std::string_view(chunk).substr(lineEnd + 1);
    const std::string_view key = next.substr(0, next.find('\t'));
    if (start >= hi || key >= prefix) {
      hi = start >= hi ? middle : start;
    } else {
      lo = start;
    }
  }
  // From lo on, the entries of prefix, until a key past them.
  ForwardLines lines(sorted, lo, state.sortedSize);
  while (const std::optional<FileLine> read = lines.Next()) {
    const std::optional<std::pair<std::string_view, Entry>> entry = ReadSortedLine(read->text);
    const std::string_view key = read->text.substr(0, read->text.find('\t'));
    if (entry && key.starts_with(prefix)) {
      found.emplace(entry->first, entry->second);
    } else if (key > prefix) {
      break;
    }
  }
  return found;
}

// The line of the device of key that starts at offset, whole and chained to the line before it
// (and successful, when asked); nothing when the line there is not that.
std::optional<BurnRecord> LineAt(const platform::UniqueHandle& record, std::uint64_t offset,
                                 std::string_view key, bool success) {
  ForwardLines lines(record, offset);
  const std::optional<FileLine> line = lines.Next();
  BurnRecord read;
  if (!line || LineKey(*line, read) != key || (success && !IsSuccess(read)) ||
      !LineHolds(record, offset, line->text, line->ended)) {
    return std::nullopt;
  }
  return read;
}

enum class Found { kYes, kNo, kIndexUnusable };

// The lines of each device of the serial number by the index; kIndexUnusable when the index
// does not match the record: anything but our own appends changed the record since (its
// stamp), the last line it covers no longer holds, or a line it leads to is not the device's
// whole, chained line.
Found LookUp(const std::string& recordPath, const platform::UniqueHandle& file, std::uint64_t size,
             std::string_view serial, std::vector<IndexedLines>& lines) {
  const std::optional<IndexState> state = ReadIndexState(recordPath);
  const std::optional<platform::FileStamp> stamp = ReadStamp(recordPath);
  if (!state || state->covered != size || !stamp || stamp != platform::StampOf(file) ||
      Fingerprint(file, state->covered) != state->fingerprint ||
      !CoveredEndHolds(file, state->covered)) {
    return Found::kIndexUnusable;
  }
  const std::string prefix = KeysOf(serial);
  Entries entries = FindSorted(recordPath, *state, prefix);
  for (auto recent = state->recent.lower_bound(prefix);
       recent != state->recent.end() && recent->first.starts_with(prefix); ++recent) {
    entries[recent->first].Merge(recent->second);
  }
  lines.clear();
  for (const auto& [key, entry] : entries) {
    IndexedLines found;
    found.gtin = key.substr(prefix.size());
    std::optional<BurnRecord> last =
        entry.attempt ? LineAt(file, entry.attempt->offset, key, false) : std::nullopt;
    if (!last) {
      return Found::kIndexUnusable;
    }
    found.lastAttempt = std::move(*last);
    found.lastAttemptOffset = entry.attempt->offset;
    if (entry.success) {
      found.lastSuccess = LineAt(file, entry.success->offset, key, true);
      if (!found.lastSuccess) {
        return Found::kIndexUnusable;
      }
      found.lastSuccessOffset = entry.success->offset;
    }
    lines.push_back(std::move(found));
  }
  return lines.empty() ? Found::kNo : Found::kYes;
}

// The record read from its start: the lines of each device of the serial number.
std::vector<IndexedLines> Scan(const platform::UniqueHandle& file, std::uint64_t size,
                               std::string_view serial) {
  const std::string prefix = KeysOf(serial);
  std::map<std::string, std::pair<Entry, IndexedLines>, std::less<>> devices;
  BurnRecord line;
  ForEachLineFrom(file, 0, size, [&](const FileLine& text) {
    const std::optional<std::string> key = LineKey(text, line);
    if (!key || !key->starts_with(prefix)) {
      return;
    }
    auto& [entry, lines] = devices[*key];
    const bool success = IsSuccess(line);
    const auto [last, lastSuccess] =
        entry.Take(Place{StartSeconds(line.startTime).value_or(0), text.start}, success);
    lines.gtin = key->substr(prefix.size());
    if (last) {
      lines.lastAttempt = line;
      lines.lastAttemptOffset = text.start;
    }
    if (lastSuccess) {
      lines.lastSuccess = line;
      lines.lastSuccessOffset = text.start;
    }
  });
  std::vector<IndexedLines> found;
  for (auto& [key, device] : devices) {
    found.push_back(std::move(device.second));
  }
  return found;
}

bool WriteSorted(const std::string& recordPath, std::uint64_t covered,
                 const std::string& fingerprint, const Entries& entries) {
  if (!platform::CreateFolders(IndexFolder(recordPath))) {
    return false;
  }
  platform::AtomicFileWriter sorted;
  std::string text =
      std::string(kSortedMark) + " " + std::to_string(covered) + " " + fingerprint + "\n";
  bool ok = sorted.Create(SortedPath(recordPath));
  for (const auto& [key, entry] : entries) {
    text += key + "\t" + PlaceText(entry.attempt) + "\t" + PlaceText(entry.success) + "\n";
    if (text.size() >= kBlock) {
      ok = ok && sorted.Write(text.data(), text.size());
      text.clear();
    }
  }
  ok = ok && sorted.Write(text.data(), text.size()) &&
       sorted.Commit(platform::AtomicFileWriter::Replacing::kOverLocks);
  if (ok) {
    platform::RemoveFile(RecentPath(recordPath));  // All it held is in the sorted file now.
  }
  return ok;
}

// The sorted file and the recent appends made one sorted file.
bool Merge(const std::string& recordPath, const IndexState& state) {
  const platform::UniqueHandle sorted = platform::OpenForReading(SortedPath(recordPath));
  if (!sorted) {
    return false;
  }
  Entries merged;
  ForEachLineFrom(sorted, state.sortedBody, state.sortedSize, [&](const FileLine& read) {
    if (const auto entry = ReadSortedLine(read.text)) {
      merged.emplace_hint(merged.end(), std::string(entry->first), entry->second);
    }
  });
  for (const auto& [key, entry] : state.recent) {
    merged[key].Merge(entry);
  }
  return WriteSorted(recordPath, state.covered, state.fingerprint, merged);
}

}  // namespace

std::string IndexFolder(const std::string& recordPath) {
  return platform::DirectoryOf(recordPath) + "index" + platform::kPathSeparator;
}

bool RebuildSerialIndex(platform::LockedFile& record, const std::string& recordPath) {
  const std::optional<std::uint64_t> size = record.Size();
  if (!size) {
    return false;
  }
  Entries entries;
  BurnRecord line;
  if (!ForEachLineFrom(record.handle(), 0, *size, [&](const FileLine& text) {
        if (const std::optional<std::string> key = LineKey(text, line)) {
          entries[*key].Take(Place{StartSeconds(line.startTime).value_or(0), text.start},
                             IsSuccess(line));
        }
      })) {
    return false;
  }
  const std::optional<std::string> fingerprint = Fingerprint(record.handle(), *size);
  if (!fingerprint || !WriteSorted(recordPath, *size, *fingerprint, entries)) {
    return false;
  }
  WriteStamp(recordPath, record);
  return true;
}

void NoteAppendedLines(platform::LockedFile& record, const std::string& recordPath,
                       const std::optional<platform::FileStamp>& before,
                       const std::vector<SerialEntry>& appended, std::uint64_t recordSize) {
  if (!platform::CreateFolders(IndexFolder(recordPath))) {
    return;  // No index where none can be kept: lookups read the record.
  }
  const std::optional<IndexState> state = ReadIndexState(recordPath);
  // Missing, not this record's, or the record changed before these lines in a way it never
  // saw: made again.
  if (!state || !before || state->covered != before->size || ReadStamp(recordPath) != before ||
      Fingerprint(record.handle(), state->covered) != state->fingerprint) {
    RebuildSerialIndex(record, recordPath);
    return;
  }
  std::string lines;
  for (const SerialEntry& entry : appended) {
    if (Indexable(entry.serial, entry.gtin)) {
      lines += std::to_string(recordSize) + "\t" + std::to_string(entry.offset) + "\t" +
               DeviceKey(entry.serial, entry.gtin) + "\t" + std::to_string(entry.seconds) + "\t" +
               (entry.success ? "1" : "0") + "\n";
    }
  }
  if (lines.empty()) {
    lines = std::to_string(recordSize) + "\t\t\t\t\n";  // Only how far the record reaches now.
  }
  platform::LockedFile recent = platform::LockedFile::Open(RecentPath(recordPath));
  if (!recent.ok() || !recent.Append(lines)) {
    return;  // The index is behind: its stamp no longer matches, and it is made again.
  }
  if (state->recentLines + 1 > kMostRecent) {
    if (const std::optional<IndexState> now = ReadIndexState(recordPath)) {
      Merge(recordPath, *now);
    }
  }
  WriteStamp(recordPath, record);
}

std::vector<IndexedLines> SerialLinesInRecord(const std::string& recordPath,
                                              std::string_view serial) {
  const platform::UniqueHandle file = platform::OpenForReading(recordPath);
  if (!file || serial.empty()) {
    return {};
  }
  const std::uint64_t size = platform::FileSize(file).value_or(0);
  std::vector<IndexedLines> lines;
  if (LookUp(recordPath, file, size, serial, lines) != Found::kIndexUnusable) {
    return lines;
  }
  // Made again under the record's lock, then looked up in the record as it is now.
  platform::LockedFile locked =
      platform::LockedFile::Open(recordPath, platform::LockedFile::IfMissing::kFail);
  if (locked.ok() && RebuildSerialIndex(locked, recordPath)) {
    const std::uint64_t now = locked.Size().value_or(0);
    if (LookUp(recordPath, locked.handle(), now, serial, lines) != Found::kIndexUnusable) {
      return lines;
    }
  }
  return Scan(file, size, serial);
}

}  // namespace q73::record
