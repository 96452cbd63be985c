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

// 2: a device is its serial number and GTIN. An index of serial numbers alone (1) is made again.
constexpr std::string_view kSortedMark = "q73fit-serials 2";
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

std::optional<platform::FileStamp> ReadStamp(const std::string& recordPath) {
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
  BackwardLines before(record, offset);
  const std::optional<std::string> previous = ChainBefore(before);
  return previous && ChainFollows(text, *previous);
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

// A successful line of a device: its key; nothing for any other line.
std::optional<std::string> SuccessKey(std::string_view line, BurnRecord& record) {
  if (ReadRecordLine(line, record) != LineKind::kRecord || !IsSuccess(record) ||
      !Indexable(record.serial, record.gtin)) {
    return std::nullopt;
  }
  return DeviceKey(record.serial, record.gtin);
}

using Offsets = std::map<std::string, std::uint64_t, std::less<>>;

// What the index holds, read without its sorted lines (which are searched in place).
struct IndexState {
  std::uint64_t covered = 0;
  std::string fingerprint;
  std::uint64_t sortedBody = 0;  // Where the sorted file's entries begin.
  std::uint64_t sortedSize = 0;
  Offsets recent;  // By device key; the last one wins.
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
  // "q73fit-serials 1 <covered> <fingerprint>"
  if (end == std::string_view::npos || !first.starts_with(kSortedMark)) {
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
  // "<covered>\t<offset>\t<key>", one per append; a torn last line is left out.
  const platform::UniqueHandle recent = platform::OpenForReading(RecentPath(recordPath));
  if (!recent) {
    return state;
  }
  ForwardLines lines(recent);
  while (const std::optional<FileLine> read = lines.Next()) {
    if (!read->ended) {
      break;
    }
    const std::string_view line = read->text;
    const size_t first = line.find('\t');
    const size_t second = line.find('\t', first + 1);
    const std::optional<std::uint64_t> through =
        DecimalNumber<std::uint64_t>(line.substr(0, first));
    if (first == std::string_view::npos || second == std::string_view::npos || !through) {
      return std::nullopt;  // Damaged: made again.
    }
    state.covered = std::max(state.covered, *through);
    ++state.recentLines;
    const std::string_view key = line.substr(second + 1);
    if (const std::optional<std::uint64_t> offset =
            DecimalNumber<std::uint64_t>(line.substr(first + 1, second - first - 1));
        offset && !key.empty()) {
      state.recent[std::string(key)] = *offset;
    }
  }
  if (lines.failed()) {
    return std::nullopt;
  }
  return state;
}

// The entries of the sorted file whose keys begin with prefix, found by halving.
Offsets FindSorted(const std::string& recordPath, const IndexState& state,
                   std::string_view prefix) {
  Offsets found;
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
    const std::string_view line = read->text;
    const size_t tab = line.find('\t');
    const std::string_view key = line.substr(0, tab);
    if (key.starts_with(prefix) && tab != std::string_view::npos) {
      if (const std::optional<std::uint64_t> offset =
              DecimalNumber<std::uint64_t>(line.substr(tab + 1))) {
        found.emplace(key, *offset);
      }
    } else if (key > prefix) {
      break;
    }
  }
  return found;
}

// The successful line of the device of key that starts at offset, whole and chained to the
// line before it; nothing when the line there is not that.
std::optional<BurnRecord> LineAt(const platform::UniqueHandle& record, std::uint64_t offset,
                                 std::string_view key) {
  ForwardLines lines(record, offset);
  const std::optional<FileLine> line = lines.Next();
  BurnRecord read;
  if (!line || SuccessKey(line->text, read) != key ||
      !LineHolds(record, offset, line->text, line->ended)) {
    return std::nullopt;
  }
  return read;
}

enum class Found { kYes, kNo, kIndexUnusable };

// The last successful line of each device of the serial number by the index; kIndexUnusable
// when the index does not match the record: anything but our own appends changed the record
// since (its stamp), the last line it covers no longer holds, or a line it leads to is not the
// device's whole, chained, successful line.
Found LookUp(const std::string& recordPath, const platform::UniqueHandle& file, std::uint64_t size,
             std::string_view serial, std::vector<BurnRecord>& records) {
  const std::optional<IndexState> state = ReadIndexState(recordPath);
  const std::optional<platform::FileStamp> stamp = ReadStamp(recordPath);
  if (!state || state->covered != size || !stamp || stamp != platform::StampOf(file) ||
      Fingerprint(file, state->covered) != state->fingerprint ||
      !CoveredEndHolds(file, state->covered)) {
    return Found::kIndexUnusable;
  }
  const std::string prefix = KeysOf(serial);
  // The recent appends are newer than the sorted entries: the first place a device is found
  // in wins.
  Offsets offsets;
  for (auto recent = state->recent.lower_bound(prefix);
       recent != state->recent.end() && recent->first.starts_with(prefix); ++recent) {
    offsets.emplace(recent->first, recent->second);
  }
  for (const auto& [key, offset] : FindSorted(recordPath, *state, prefix)) {
    offsets.emplace(key, offset);
  }
  records.clear();
  for (const auto& [key, offset] : offsets) {
    std::optional<BurnRecord> record = LineAt(file, offset, key);
    if (!record) {
      return Found::kIndexUnusable;
    }
    records.push_back(std::move(*record));
  }
  return records.empty() ? Found::kNo : Found::kYes;
}

// The record read from its start: the last successful line of each device of the serial
// number.
std::vector<BurnRecord> Scan(const platform::UniqueHandle& file, std::uint64_t size,
                             std::string_view serial) {
  const std::string prefix = KeysOf(serial);
  std::map<std::string, BurnRecord, std::less<>> last;
  BurnRecord line;
  ForEachLineFrom(file, 0, size, [&](const FileLine& text) {
    if (const std::optional<std::string> key = SuccessKey(text.text, line);
        key && key->starts_with(prefix)) {
      last[*key] = line;
    }
  });
  std::vector<BurnRecord> records;
  for (auto& [key, record] : last) {
    records.push_back(std::move(record));
  }
  return records;
}

bool WriteSorted(const std::string& recordPath, std::uint64_t covered,
                 const std::string& fingerprint,
                 const std::vector<std::pair<std::string, std::uint64_t>>& entries) {
  if (!platform::CreateFolders(IndexFolder(recordPath))) {
    return false;
  }
  platform::AtomicFileWriter sorted;
  std::string text =
      std::string(kSortedMark) + " " + std::to_string(covered) + " " + fingerprint + "\n";
  bool ok = sorted.Create(SortedPath(recordPath));
  for (const auto& [key, offset] : entries) {
    text += key + "\t" + std::to_string(offset) + "\n";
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
  Offsets entries(state.recent);
  const platform::UniqueHandle sorted = platform::OpenForReading(SortedPath(recordPath));
  if (!sorted) {
    return false;
  }
  std::vector<std::pair<std::string, std::uint64_t>> merged;
  ForEachLineFrom(sorted, state.sortedBody, state.sortedSize, [&](const FileLine& read) {
    const std::string_view line = read.text;
    const size_t tab = line.find('\t');
    const std::optional<std::uint64_t> offset =
        tab == std::string_view::npos ? std::nullopt
                                      : DecimalNumber<std::uint64_t>(line.substr(tab + 1));
    if (!offset) {
      return;
    }
    const std::string_view key = line.substr(0, tab);
    // Newer entries that sort before this one go first.
    while (!entries.empty() && entries.begin()->first < key) {
      merged.emplace_back(entries.begin()->first, entries.begin()->second);
      entries.erase(entries.begin());
    }
    if (!entries.empty() && entries.begin()->first == key) {
      merged.emplace_back(entries.begin()->first, entries.begin()->second);
      entries.erase(entries.begin());
    } else {
      merged.emplace_back(key, *offset);
    }
  });
  for (const auto& entry : entries) {
    merged.push_back(entry);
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
  std::vector<std::pair<std::string, std::uint64_t>> entries;
  BurnRecord line;
  if (!ForEachLineFrom(record.handle(), 0, *size, [&](const FileLine& text) {
        if (std::optional<std::string> key = SuccessKey(text.text, line)) {
          entries.emplace_back(std::move(*key), text.start);
        }
      })) {
    return false;
  }
  // In order of device key, the last line of each.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::pair<std::string, std::uint64_t>> last;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i + 1 == entries.size() || entries[i + 1].first != entries[i].first) {
      last.push_back(std::move(entries[i]));
    }
  }
  const std::optional<std::string> fingerprint = Fingerprint(record.handle(), *size);
  if (!fingerprint || !WriteSorted(recordPath, *size, *fingerprint, last)) {
    return false;
  }
  WriteStamp(recordPath, record);
  return true;
}

void NoteAppendedLines(platform::LockedFile& record, const std::string& recordPath,
                       const std::optional<platform::FileStamp>& before,
                       const std::vector<SerialEntry>& successes, std::uint64_t recordSize) {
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
  for (const SerialEntry& entry : successes) {
    if (Indexable(entry.serial, entry.gtin)) {
      lines += std::to_string(recordSize) + "\t" + std::to_string(entry.offset) + "\t" +
               DeviceKey(entry.serial, entry.gtin) + "\n";
    }
  }
  if (lines.empty()) {
    lines = std::to_string(recordSize) + "\t\t\n";  // Only how far the record reaches now.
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

std::vector<BurnRecord> LastSuccessesInRecord(const std::string& recordPath,
                                              std::string_view serial) {
  const platform::UniqueHandle file = platform::OpenForReading(recordPath);
  if (!file) {
    return {};
  }
  const std::uint64_t size = platform::FileSize(file).value_or(0);
  std::vector<BurnRecord> records;
  if (LookUp(recordPath, file, size, serial, records) != Found::kIndexUnusable) {
    return records;
  }
  // Made again under the record's lock, then looked up in the record as it is now.
  platform::LockedFile locked =
      platform::LockedFile::Open(recordPath, platform::LockedFile::IfMissing::kFail);
  if (locked.ok() && RebuildSerialIndex(locked, recordPath)) {
    const std::uint64_t now = locked.Size().value_or(0);
    if (LookUp(recordPath, locked.handle(), now, serial, records) != Found::kIndexUnusable) {
      return records;
    }
  }
  return Scan(file, size, serial);
}

}  // namespace q73::record
