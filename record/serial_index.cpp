#include "record/serial_index.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "platform/atomic_file_writer.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/sha256.h"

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

std::optional<std::uint64_t> Number(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
    return std::nullopt;
  }
  return value;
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

using ReadAtFunction = std::function<std::optional<std::string>(std::uint64_t, size_t)>;

std::optional<std::string> Fingerprint(const ReadAtFunction& readAt, std::uint64_t covered) {
  const std::optional<std::string> start =
      readAt(0, static_cast<size_t>(std::min(covered, kFingerprintBytes)));
  if (!start) {
    return std::nullopt;
  }
  return std::to_string(start->size()) + ":" + platform::Sha256OfBytes(*start).value_or("");
}

// Calls visit with each line of the record from offset to size, with where it starts.
bool ForEachLineFrom(const ReadAtFunction& readAt, std::uint64_t offset, std::uint64_t size,
                     const std::function<void(std::uint64_t, std::string_view)>& visit) {
  std::string buffer;
  std::uint64_t bufferStart = offset;
  while (offset < size) {
    const std::optional<std::string> block =
        readAt(offset, static_cast<size_t>(std::min<std::uint64_t>(kBlock, size - offset)));
    if (!block || block->empty()) {
      return false;
    }
    offset += block->size();
    buffer += *block;
    size_t start = 0;
    for (size_t end = buffer.find('\n'); end != std::string::npos; end = buffer.find('\n', start)) {
      visit(bufferStart + start, std::string_view(buffer).substr(start, end - start));
      start = end + 1;
    }
    buffer.erase(0, start);
    bufferStart += start;
  }
  if (!buffer.empty()) {
    visit(bufferStart, buffer);
  }
  return true;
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
  const std::optional<std::uint64_t> covered = Number(rest.substr(0, blank));
  if (!covered || blank == std::string_view::npos) {
    return std::nullopt;
  }
  state.covered = *covered;
  state.fingerprint = rest.substr(blank + 1);
  state.sortedBody = end + 1;
  // "<covered>\t<offset>\t<key>", one per append; a torn last line is left out.
  const platform::UniqueHandle recent = platform::OpenForReading(RecentPath(recordPath));
  const std::string lines = recent ? platform::ReadUpTo(recent, 64 * kMostRecent * 8) : "";
  std::string_view text = lines;
  while (!text.empty()) {
    const size_t lineEnd = text.find('\n');
    if (lineEnd == std::string_view::npos) {
      break;
    }
    const std::string_view line = text.substr(0, lineEnd);
    text.remove_prefix(lineEnd + 1);
    const size_t first = line.find('\t');
    const size_t second = line.find('\t', first + 1);
    const std::optional<std::uint64_t> through = Number(line.substr(0, first));
    if (first == std::string_view::npos || second == std::string_view::npos || !through) {
      return std::nullopt;  // Damaged: made again.
    }
    state.covered = std::max(state.covered, *through);
    ++state.recentLines;
    const std::string_view key = line.substr(second + 1);
    if (const std::optional<std::uint64_t> offset =
            Number(line.substr(first + 1, second - first - 1));
        offset && !key.empty()) {
      state.recent[std::string(key)] = *offset;
    }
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
  std::string lines;
  for (std::uint64_t at = lo; at < state.sortedSize;) {
    const std::string block = readAt(at, kBlock);
    if (block.empty()) {
      break;
    }
    at += block.size();
    lines += block;
    size_t start = 0;
    for (size_t end = lines.find('\n'); end != std::string::npos; end = lines.find('\n', start)) {
      const std::string_view line = std::string_view(lines).substr(start, end - start);
      start = end + 1;
      const size_t tab = line.find('\t');
      const std::string_view key = line.substr(0, tab);
      if (key.starts_with(prefix) && tab != std::string_view::npos) {
        if (const std::optional<std::uint64_t> offset = Number(line.substr(tab + 1))) {
          found.emplace(key, *offset);
        }
      } else if (key > prefix) {
        return found;
      }
    }
    lines.erase(0, start);
  }
  return found;
}

// The successful line of the device of key that starts at offset; nothing when another line
// is there.
std::optional<BurnRecord> LineAt(const ReadAtFunction& readAt, std::uint64_t offset,
                                 std::string_view key) {
  const std::optional<std::string> bytes = readAt(offset, kBlock);
  if (!bytes) {
    return std::nullopt;
  }
  BurnRecord record;
  const std::optional<std::string> found =
      SuccessKey(std::string_view(*bytes).substr(0, bytes->find('\n')), record);
  if (!found || *found != key) {
    return std::nullopt;
  }
  return record;
}

ReadAtFunction ReaderOf(const platform::UniqueHandle& file) {
  return [&file](std::uint64_t offset, size_t size) {
    return platform::ReadBytesAt(file, offset, size);
  };
}

ReadAtFunction ReaderOf(platform::LockedFile& file) {
  return [&file](std::uint64_t offset, size_t size) { return file.ReadAt(offset, size); };
}

enum class Found { kYes, kNo, kIndexUnusable };

// The last successful line of each device of the serial number by the index; kIndexUnusable
// when the index does not match the record.
Found LookUp(const std::string& recordPath, const ReadAtFunction& readAt, std::uint64_t size,
             std::string_view serial, std::vector<BurnRecord>& records) {
  const std::optional<IndexState> state = ReadIndexState(recordPath);
  if (!state || state->covered > size ||
      Fingerprint(readAt, state->covered) != state->fingerprint) {
    return Found::kIndexUnusable;
  }
  const std::string prefix = KeysOf(serial);
  // Lines added behind the index's back are newer than anything in it, and the recent
  // appends newer than the sorted entries: the first place a device is found in wins.
  Offsets offsets;
  BurnRecord line;
  if (!ForEachLineFrom(readAt, state->covered, size, [&](std::uint64_t at, std::string_view text) {
        if (const std::optional<std::string> key = SuccessKey(text, line);
            key && key->starts_with(prefix)) {
          offsets[*key] = at;
        }
      })) {
    return Found::kIndexUnusable;
  }
  for (auto recent = state->recent.lower_bound(prefix);
       recent != state->recent.end() && recent->first.starts_with(prefix); ++recent) {
    offsets.emplace(recent->first, recent->second);
  }
  for (const auto& [key, offset] : FindSorted(recordPath, *state, prefix)) {
    offsets.emplace(key, offset);
  }
  records.clear();
  for (const auto& [key, offset] : offsets) {
    std::optional<BurnRecord> record = LineAt(readAt, offset, key);
    if (!record) {
      return Found::kIndexUnusable;
    }
    records.push_back(std::move(*record));
  }
  return records.empty() ? Found::kNo : Found::kYes;
}

// The record read from its start: the last successful line of each device of the serial
// number.
std::vector<BurnRecord> Scan(const ReadAtFunction& readAt, std::uint64_t size,
                             std::string_view serial) {
  const std::string prefix = KeysOf(serial);
  std::map<std::string, BurnRecord, std::less<>> last;
  BurnRecord line;
  ForEachLineFrom(readAt, 0, size, [&](std::uint64_t, std::string_view text) {
    if (const std::optional<std::string> key = SuccessKey(text, line);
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
  for (const auto& [serial, offset] : entries) {
    text += serial + "\t" + std::to_string(offset) + "\n";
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
  const ReadAtFunction readAt = ReaderOf(sorted);
  ForEachLineFrom(readAt, state.sortedBody, state.sortedSize,
                  [&](std::uint64_t, std::string_view line) {
                    const size_t tab = line.find('\t');
                    const std::optional<std::uint64_t> offset =
                        tab == std::string_view::npos ? std::nullopt : Number(line.substr(tab + 1));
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
  const ReadAtFunction readAt = ReaderOf(record);
  std::vector<std::pair<std::string, std::uint64_t>> entries;
  BurnRecord line;
  if (!ForEachLineFrom(readAt, 0, *size, [&](std::uint64_t at, std::string_view text) {
        if (std::optional<std::string> key = SuccessKey(text, line)) {
          entries.emplace_back(std::move(*key), at);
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
  const std::optional<std::string> fingerprint = Fingerprint(readAt, *size);
  return fingerprint && WriteSorted(recordPath, *size, *fingerprint, last);
}

void NoteAppendedLines(platform::LockedFile& record, const std::string& recordPath,
                       std::uint64_t sizeBefore, const std::vector<SerialEntry>& successes,
                       std::uint64_t recordSize) {
  if (!platform::CreateFolders(IndexFolder(recordPath))) {
    return;  // No index where none can be kept: lookups read the record.
  }
  const std::optional<IndexState> state = ReadIndexState(recordPath);
  // Missing, not this record's, or lines came before these that it never saw: made again.
  if (!state || state->covered != sizeBefore ||
      Fingerprint(ReaderOf(record), state->covered) != state->fingerprint) {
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
    return;  // The index is behind; the next lookup or append catches up.
  }
  if (state->recentLines + 1 > kMostRecent) {
    if (const std::optional<IndexState> now = ReadIndexState(recordPath)) {
      Merge(recordPath, *now);
    }
  }
}

std::vector<BurnRecord> LastSuccessesInRecord(const std::string& recordPath,
                                              std::string_view serial) {
  const platform::UniqueHandle file = platform::OpenForReading(recordPath);
  if (!file) {
    return {};
  }
  const std::uint64_t size = platform::FileSize(file).value_or(0);
  const ReadAtFunction readAt = ReaderOf(file);
  std::vector<BurnRecord> records;
  if (LookUp(recordPath, readAt, size, serial, records) != Found::kIndexUnusable) {
    return records;
  }
  // Made again under the record's lock, then looked up in the record as it is now.
  platform::LockedFile locked =
      platform::LockedFile::Open(recordPath, platform::LockedFile::IfMissing::kFail);
  if (locked.ok() && RebuildSerialIndex(locked, recordPath)) {
    const std::uint64_t now = locked.Size().value_or(0);
    if (LookUp(recordPath, ReaderOf(locked), now, serial, records) != Found::kIndexUnusable) {
      return records;
    }
  }
  return Scan(readAt, size, serial);
}

}  // namespace q73::record
