#include "record/record_file.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <set>
#include <vector>

#include "platform/atomic_file_writer.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/sha256.h"
#include "platform/system_error.h"
#include "platform/system_identity.h"
#include "record/line_reader.h"
#include "record/record_chain.h"
#include "record/serial_index.h"
#include "record/texts.h"

namespace q73::record {

namespace {

// What an append begins with: the header in an empty file, else the end of a last line that
// could not be cut off (see RepairTail), when there is one.
std::string LineStart(platform::LockedFile& file) {
  if (file.Size().value_or(0) == 0) {
    return RecordHeader();
  }
  if (const std::optional<char> last = file.LastByte(); last && *last != '\n') {
    return *last == '\r' ? "\n" : "\r\n";
  }
  return {};
}

constexpr size_t kBlock = 64 * 1024;
// How far back a writer looks for lines it may have written already, when it finishes what a
// program that ended half-way began: far enough for any one attempt, never the whole record.
constexpr size_t kMostRecentLines = 10000;

// The chain the next line appended continues.
std::optional<std::string> LastChain(const platform::UniqueHandle& file) {
  BackwardLines lines(file);
  return ChainBefore(lines);
}

// Whether a line as written is whole: in the record, a line whose chain follows the chain
// before it (previous); in a pending file, a line with every column and an empty chain.
bool IsWholeLine(std::string_view text, const std::optional<std::string>& previous) {
  BurnRecord record;
  size_t columns = 0;
  if (ReadRecordLine(text, record, &columns) != LineKind::kRecord || !LineBody(text, columns)) {
    return false;
  }
  if (previous) {
    return ChainFollows(text, *previous);
  }
  return record.chain.empty() && columns == kRecordColumnCount;
}

// The bodies of the whole lines at a file's end, back to the first one that started before
// since. In the record only lines whose chain follows the line before them count: a line torn
// and ended later by an older version holds only a part of what was meant.
std::optional<std::vector<std::string>> HeldBodies(const platform::UniqueHandle& file,
                                                   long long since, bool chained) {
  std::vector<std::string> bodies;
  std::optional<std::pair<std::string, std::string>> later;  // A body and its chain, unchecked.
  auto settle = [&](std::string_view previous) {
    if (later && ChainAfter(previous, later->first) == later->second) {
      bodies.push_back(std::move(later->first));
    }
    later.reset();
  };
  BackwardLines lines(file);
  BurnRecord record;
  size_t read = 0;
  bool far = false;  // Far enough back: only the line before the last one read is wanted.
  while (const std::optional<FileLine> line = lines.Next()) {
    size_t columns = 0;
    const LineKind kind = ReadRecordLine(line->text, record, &columns);
    if (kind == LineKind::kBlank || kind == LineKind::kUnreadable) {
      continue;
    }
    const std::optional<std::string_view> body = LineBody(line->text, columns);
    settle(kind == LineKind::kRecord && !record.chain.empty() ? std::string_view(record.chain)
                                                              : kChainStart);
    if (far || kind == LineKind::kHeader) {
      break;
    }
    if (!chained) {
      if (line->ended) {
        bodies.emplace_back(body ? *body : line->text);
      }
    } else if (body && line->ended && platform::IsSha256Text(record.chain)) {
      later.emplace(*body, record.chain);
    }
    far = StartSeconds(record.startTime).value_or(0) < since || ++read >= kMostRecentLines;
  }
  if (lines.failed()) {
    return std::nullopt;
  }
  settle(kChainStart);
  return bodies;
}

// What the lines of a pending file (or one set aside) are in the record: their bodies, to be
// chained there. Lines of an older version are whole bodies; a line that cannot be read stays
// as it is, unchained; the header and blank lines go, and so does a last line that a write
// left without its end (torn bytes counts them).
std::vector<WaitingLine> WaitingLines(const platform::UniqueHandle& file,
                                      std::uint64_t* torn = nullptr) {
  std::vector<WaitingLine> lines;
  BurnRecord record;
  ForEachLineForward(file, 0, [&](const FileLine& read) {
    std::string_view line = read.text;
    while (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    if (!read.ended && !IsWholeLine(line, std::nullopt)) {
      if (torn != nullptr) {
        *torn = read.text.size();
      }
      return true;
    }
    switch (ReadRecordLine(line, record)) {
      case LineKind::kHeader:
      case LineKind::kBlank:
        break;
      case LineKind::kUnreadable:
        lines.push_back({std::string(line), false});
        break;
      case LineKind::kRecord: {
        const std::optional<std::string_view> body = LineBody(line);
        lines.push_back({std::string(body ? *body : line), true});
        break;
      }
    }
    return true;
  });
  return lines;
}

std::string Fail(platform::LockedFile& file) {
  return platform::SystemErrorText(file.error());
}

}  // namespace

std::string RecordPath(const std::string& folder) {
  return folder + "burns-" + platform::ComputerName() + ".csv";
}

std::vector<std::string> RecordsInFolder(const std::string& folder) {
  std::set<std::string> paths;
  for (const std::string& name : platform::FilesIn(folder)) {
    constexpr std::string_view kPending = ".pending.csv";
    if (!name.starts_with("burns-") || !name.ends_with(".csv")) {
      continue;
    }
    paths.insert(folder + (name.ends_with(kPending)
                               ? name.substr(0, name.size() - kPending.size()) + ".csv"
                               : name));
  }
  return {paths.begin(), paths.end()};
}

std::string PendingPath(const std::string& recordPath) {
  const std::string_view csv = ".csv";
  std::string stem = recordPath;
  if (stem.ends_with(csv)) {
    stem.resize(stem.size() - csv.size());
  }
  return stem + ".pending.csv";
}

std::string AsidePath(const std::string& recordPath) {
  return PendingPath(recordPath) + ".moving";
}

RecordWriter::RecordWriter(std::string recordPath) : recordPath_(std::move(recordPath)) {}
RecordWriter::RecordWriter(RecordWriter&&) noexcept = default;
RecordWriter::~RecordWriter() = default;

RecordWriter RecordWriter::Open(const std::string& recordPath) {
  RecordWriter writer(recordPath);
  platform::CreateFolders(platform::DirectoryOf(recordPath));
  platform::LockedFile record = platform::LockedFile::Open(recordPath);
  if (!record.ok()) {
    if (!record.heldElsewhere()) {
      writer.error_ = Fail(record);
      return writer;
    }
    // Another program keeps writers out: lines wait beside the record.
    writer.OpenPending();
    return writer;
  }
  writer.record_ = std::make_unique<platform::LockedFile>(std::move(record));
  if (!writer.RenewHeader()) {
    writer.record_.reset();
    return writer;
  }
  writer.RepairTail(*writer.record_, recordPath, /*chained=*/true);
  if (!writer.FinishMoveAside()) {
    writer.record_.reset();
    return writer;
  }
  const std::string pending = PendingPath(recordPath);
  if (!platform::IsExistingFile(pending)) {
    return writer;
  }
  // Under the record's lock the waiting lines are first set aside, so that no line goes into
  // the pending file while they are moved, then appended, then the set-aside file goes.
  if (!platform::RenameFile(pending, AsidePath(recordPath))) {
    // Held open by another program: its lines stay, and every later line waits behind them.
    writer.record_.reset();
    writer.OpenPending();
    return writer;
  }
  if (!writer.FinishMoveAside()) {
    writer.record_.reset();  // No line goes in before the ones set aside.
  }
  return writer;
}

void RecordWriter::OpenPending() {
  platform::LockedFile pending = platform::LockedFile::Open(PendingPath(recordPath_));
  if (!pending.ok()) {
    error_ = Fail(pending);
    return;
  }
  pending_ = std::make_unique<platform::LockedFile>(std::move(pending));
  RepairTail(*pending_, PendingPath(recordPath_), /*chained=*/false);
}

void RecordWriter::RepairTail(platform::LockedFile& file, const std::string& path, bool chained) {
  BackwardLines lines(file.handle());
  std::optional<FileLine> last = lines.Next();
  if (!last || last->ended) {
    return;
  }
  const std::string text(last->text);
  const std::uint64_t start = last->start;
  const std::optional<std::string> previous = chained ? ChainBefore(lines) : std::nullopt;
  if ((!chained || previous) && IsWholeLine(text, previous)) {
    // Only its line end is missing: nothing of it is lost by ending it.
    file.AppendFlushed(text.ends_with('\r') ? "\n" : "\r\n");
    return;
  }
  const std::uint64_t size = file.Size().value_or(start);
  if (file.Truncate(start)) {
    notices_.push_back(TornLineCutText(path, size - start));
  } else {
    // The next append ends it first (LineStart); the record goes on after it.
    notices_.push_back(TornLineKeptText(path, Fail(file)));
  }
}

bool RecordWriter::RenewHeader() {
  const std::optional<std::uint64_t> size = record_->Size();
  if (!size) {
    error_ = Fail(*record_);
    return false;
  }
  ForwardLines lines(record_->handle());
  const std::optional<FileLine> first = lines.Next();
  if (!first || !first->ended) {
    return true;  // Empty, or a header torn: the header comes with the first line.
  }
  const std::optional<size_t> columns = HeaderColumns(first->text);
  if (!columns || *columns >= kRecordColumnCount) {
    return true;
  }
  // A record begun by an older version: its header names fewer columns than its new lines
  // hold. It is written anew whole, under the lock, and put in place in one step: the new
  // header first, then the older one, which shows that the lines without a chain after it
  // were written by that version.
  std::string_view older = first->text;
  if (older.starts_with(kByteOrderMark)) {
    older.remove_prefix(kByteOrderMark.size());
  }
  const std::string start = RecordHeader() + std::string(older) + "\n";
  const std::uint64_t rest = first->start + first->text.size() + 1;
  platform::AtomicFileWriter renewed;
  bool ok = renewed.Create(recordPath_) && renewed.Write(start.data(), start.size());
  for (std::uint64_t offset = rest; ok && offset < *size;) {
    const std::optional<std::string> block = record_->ReadAt(offset, kBlock);
    ok = block && !block->empty() && renewed.Write(block->data(), block->size());
    offset += block ? block->size() : 0;
  }
  if (!ok || !renewed.Commit(platform::AtomicFileWriter::Replacing::kOverLocks)) {
    renewed.Discard();
    return true;  // The old header stays: the lines read the same, and nothing is lost.
  }
  // The lock was on the file replaced: take the new one's.
  record_.reset();
  platform::LockedFile record = platform::LockedFile::Open(recordPath_);
  if (!record.ok()) {
    error_ = Fail(record);
    return false;
  }
  record_ = std::make_unique<platform::LockedFile>(std::move(record));
  return true;
}

bool RecordWriter::FinishMoveAside() {
  const std::string aside = AsidePath(recordPath_);
  const platform::UniqueHandle file = platform::OpenForReading(aside);
  if (!file) {
    return true;
  }
  std::uint64_t torn = 0;
  std::vector<WaitingLine> lines = WaitingLines(file, &torn);
  if (torn > 0) {
    notices_.push_back(TornLineCutText(aside, torn));
  }
  // A move that a program began and did not finish may have put some of them in already.
  long long since = 0;
  for (const WaitingLine& line : lines) {
    BurnRecord record;
    if (line.chain && ReadRecordLine(line.text, record) == LineKind::kRecord) {
      since = StartSeconds(record.startTime).value_or(0);
      break;
    }
  }
  const std::optional<std::vector<std::string>> recent =
      HeldBodies(record_->handle(), since, /*chained=*/true);
  if (!recent) {
    error_ = Fail(*record_);
    return false;
  }
  std::erase_if(lines, [&](const WaitingLine& line) {
    return std::find(recent->begin(), recent->end(), line.text) != recent->end();
  });
  if (!AppendToRecord(lines)) {
    return false;  // The set-aside file stays: nothing is lost.
  }
  platform::RemoveFile(aside);
  return true;
}

bool RecordWriter::AppendToRecord(const std::vector<WaitingLine>& lines) {
  if (lines.empty()) {
    return true;
  }
  std::optional<std::string> chain = LastChain(record_->handle());
  if (!chain) {
    error_ = Fail(*record_);
    return false;
  }
  const std::optional<platform::FileStamp> before = record_->Stamp();
  const std::uint64_t sizeBefore = before ? before->size : 0;
  std::string bytes = LineStart(*record_);
  std::vector<SerialEntry> successes;
  BurnRecord record;
  for (const WaitingLine& line : lines) {
    if (!line.chain) {
      bytes += line.text + "\r\n";
      continue;
    }
    *chain = ChainAfter(*chain, line.text);
    const std::string chained = ChainedLine(line.text, *chain);
    if (ReadRecordLine(chained, record) == LineKind::kRecord && IsSuccess(record) &&
        !record.serial.empty()) {
      successes.push_back({record.serial, record.gtin, sizeBefore + bytes.size()});
    }
    bytes += chained;
  }
  if (!record_->AppendFlushed(bytes)) {
    error_ = Fail(*record_);  // Cut back: nothing of the lines is in the record.
    return false;
  }
  lastChain_ = *chain;
  NoteAppendedLines(*record_, recordPath_, before, successes, sizeBefore + bytes.size());
  return true;
}

bool RecordWriter::Holds(std::string_view body, long long since) {
  for (platform::LockedFile* file : {record_.get(), pending_.get()}) {
    if (file == nullptr) {
      continue;
    }
    const std::optional<std::vector<std::string>> recent =
        HeldBodies(file->handle(), since, /*chained=*/file == record_.get());
    if (recent && std::find(recent->begin(), recent->end(), body) != recent->end()) {
      return true;
    }
  }
  if (!pending_) {
    // Lines that waited beside the record while it was held.
    const platform::UniqueHandle file = platform::OpenForReading(PendingPath(recordPath_));
    if (file) {
      for (const WaitingLine& line : WaitingLines(file)) {
        if (line.text == body) {
          return true;
        }
      }
    }
  }
  return false;
}

bool RecordWriter::Append(const std::vector<std::string>& bodies) {
  std::vector<WaitingLine> lines;
  for (const std::string& body : bodies) {
    lines.push_back({body, true});
  }
  if (record_) {
    return AppendToRecord(lines);
  }
  if (!pending_) {
    return false;
  }
  // Not the record: no chain yet; it is chained when it is moved in.
  std::string bytes = LineStart(*pending_);
  for (const std::string& body : bodies) {
    bytes += ChainedLine(body, "");
  }
  if (!pending_->AppendFlushed(bytes)) {
    error_ = Fail(*pending_);
    return false;
  }
  return true;
}

AppendResult AppendBurnRecord(const std::string& recordPath, const BurnRecord& record) {
  AppendResult result;
  RecordWriter writer = RecordWriter::Open(recordPath);
  result.ok = writer.ok() && writer.Append({RecordLineBody(record)});
  result.pending = writer.pending();
  result.error = writer.error();
  result.chain = writer.lastChain();
  result.notices = writer.notices();
  return result;
}

// A file's lines, first to last.
class RecordReader::Lines {
 public:
  explicit Lines(const std::string& path) : file_(platform::OpenForReading(path)), lines_(file_) {}
  bool opened() const { return static_cast<bool>(file_); }
  bool failed() const { return file_ && lines_.failed(); }
  std::optional<FileLine> Next() { return file_ ? lines_.Next() : std::nullopt; }

 private:
  platform::UniqueHandle file_;
  ForwardLines lines_;
};

RecordReader::RecordReader(const std::string& recordPath)
    : paths_{recordPath, PendingPath(recordPath)} {
  for (const std::string& path : paths_) {
    opened_ = opened_ || platform::IsExistingFile(path);
  }
}

RecordReader::~RecordReader() = default;

std::optional<BurnRecord> RecordReader::NextLine() {
  BurnRecord record;
  while (current_ < 2) {
    if (!lines_) {
      lines_ = std::make_unique<Lines>(paths_[current_]);
    }
    const std::optional<FileLine> line = lines_->Next();
    if (!line) {
      readFailed_ = readFailed_ || lines_->failed() ||
                    (!lines_->opened() && platform::IsExistingFile(paths_[current_]));
      lines_.reset();
      ++current_;
      continue;
    }
    switch (ReadRecordLine(line->text, record)) {
      case LineKind::kRecord:
        return record;
      case LineKind::kUnreadable:
        ++skipped_;
        break;
      case LineKind::kHeader:
      case LineKind::kBlank:
        break;
    }
  }
  return std::nullopt;
}

std::optional<BurnRecord> RecordReader::Next() {
  for (;;) {
    std::optional<BurnRecord> next = NextLine();
    if (!next) {
      return std::exchange(held_, std::nullopt);
    }
    if (!held_) {
      held_ = std::move(next);
      continue;
    }
    if (EndsTimeOut(*held_, *next)) {
      held_ = std::move(next);  // The attempt's end replaces its time-out line.
      continue;
    }
    return std::exchange(held_, std::move(next));
  }
}

namespace {

// Calls visit with each line of path from the last to the first, until it returns false.
// False from visit is passed on.
bool ForEachLineOfFileBackward(const std::string& path, BackwardRead& read,
                               const std::function<bool(const FileLine&)>& visit) {
  const platform::UniqueHandle file = platform::OpenForReading(path);
  if (!file) {
    read.readFailed = read.readFailed || platform::IsExistingFile(path);
    return true;
  }
  read.opened = true;
  switch (ForEachLineBackward(file, visit)) {
    case LinesRead::kStopped:
      return false;
    case LinesRead::kReadFailed:
      read.readFailed = true;
      return true;
    case LinesRead::kToTheEnd:
      break;
  }
  return true;
}

}  // namespace

BackwardRead ForEachRecordBackward(const std::string& recordPath,
                                   const std::function<bool(const BurnRecord&)>& visit) {
  BackwardRead read;
  std::optional<BurnRecord> later;  // Given already; a time-out line of its attempt goes.
  BurnRecord record;
  auto visitLine = [&](const FileLine& line) {
    if (line.overlong) {
      ++read.skipped;  // Too long to be a record.
      return true;
    }
    switch (ReadRecordLine(line.text, record)) {
      case LineKind::kUnreadable:
        ++read.skipped;
        return true;
      case LineKind::kHeader:
      case LineKind::kBlank:
        return true;
      case LineKind::kRecord:
        break;
    }
    if (later && EndsTimeOut(record, *later)) {
      return true;
    }
    later = record;
    return visit(record);
  };
  if (ForEachLineOfFileBackward(PendingPath(recordPath), read, visitLine)) {
    ForEachLineOfFileBackward(recordPath, read, visitLine);
  }
  return read;
}

std::optional<std::string> CopyRecordForViewing(const std::string& recordPath, std::string& error) {
  // -20261215-093005, from 2026-12-15T09:30:05+08:00.
  std::string stamp = "-";
  for (const char c : platform::LocalIsoTime(std::chrono::system_clock::now()).substr(0, 19)) {
    if (c == 'T') {
      stamp += '-';
    } else if (c >= '0' && c <= '9') {
      stamp += c;
    }
  }
  const std::string copy =
      platform::TemporaryFolder() + platform::FileStem(recordPath) + stamp + ".csv";
  platform::AtomicFileWriter writer;
  // Each line written again as the record's writer writes it, field by field: a line that
  // another hand put into the shared record reaches the spreadsheet with every field guarded
  // like ours. A line that cannot be read stays, whole in one guarded field.
  std::string bytes = RecordHeader();
  bool written = writer.Create(copy);
  const auto pass = [&](size_t atLeast) {
    if (bytes.size() >= atLeast) {
      written = written && writer.Write(bytes.data(), bytes.size());
      bytes.clear();
    }
  };
  for (const std::string& path : {recordPath, PendingPath(recordPath)}) {
    const platform::UniqueHandle file = platform::OpenForReading(path);
    if (!written || !file) {
      continue;
    }
    BurnRecord record;
    ForEachLineForward(file, 0, [&](const FileLine& read) {
      switch (ReadRecordLine(read.text, record)) {
        case LineKind::kHeader:
        case LineKind::kBlank:
          break;
        case LineKind::kRecord:
          bytes += ChainedLine(RecordLineBody(record), CsvField(record.chain, false));
          break;
        case LineKind::kUnreadable: {
          std::string_view line = read.text;
          while (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
          }
          bytes += CsvField(line, false) + "\r\n";
          break;
        }
      }
      pass(1024 * 1024);
      return written;
    });
  }
  pass(0);
  if (!written || !writer.Commit()) {
    error = platform::SystemErrorText(writer.error());
    return std::nullopt;
  }
  return copy;
}

}  // namespace q73::record
