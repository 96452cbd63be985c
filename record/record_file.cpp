#include "record/record_file.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <set>
#include <vector>

#include "platform/atomic_file_writer.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/sha256.h"
#include "platform/system_error.h"
#include "platform/system_identity.h"
#include "platform/text_decoding.h"
#include "record/line_reader.h"
#include "record/record_chain.h"
#include "record/record_location.h"
#include "record/serial_index.h"
#include "record/texts.h"

namespace q73::record {

namespace {

constexpr std::string_view kRecordPrefix = "burns-";
constexpr std::string_view kRecordExtension = ".csv";
constexpr std::string_view kPendingExtension = ".pending.csv";
constexpr std::string_view kAsideExtension = ".pending.csv.moving";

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
  const std::optional<std::uint64_t> size = platform::FileSize(file);
  const std::optional<ChainPlace> before = size ? ChainBefore(file, *size) : std::nullopt;
  return before ? std::optional(before->chain) : std::nullopt;
}

// Whether a line as written is whole: a line whose chain follows the chain before it; in a
// pending file also a line of every column that a version before its chain left empty.
bool IsWholeLine(std::string_view text, const ChainPlace& before, bool pendingFile) {
  BurnRecord record;
  size_t columns = 0;
  if (ReadRecordLine(text, record, &columns) != LineKind::kRecord || !LineBody(text, columns)) {
    return false;
  }
  if (record.chain.empty()) {
    return pendingFile;
  }
  return ChainFollows(text, record, columns, before);
}

}  // namespace

std::optional<std::vector<std::string>> HeldBodies(const platform::UniqueHandle& file,
                                                   long long since, bool chained, size_t most) {
  std::vector<std::string> bodies;
  // A body, its chain and where its line starts, whose chain is checked once the line before
  // it is read.
  struct Later {
    std::string body;
    std::string text;
    std::uint64_t start;
  };
  std::optional<Later> later;
  auto settle = [&](const std::optional<ChainPlace>& before) {
    if (later && before && ChainFollows(later->text, *before)) {
      bodies.push_back(std::move(later->body));
    }
    later.reset();
  };
  BackwardLines lines(file);
  BurnRecord record;
  size_t read = 0;
  bool far = false;  // Far enough back: only the line before the last one read is wanted.
  while (const std::optional<FileLine> line = lines.Next()) {
    size_t columns = 0;
    const LineKind kind = ReadRecordLine(*line, record, &columns);
    if (kind == LineKind::kBlank || kind == LineKind::kUnreadable) {
      continue;
    }
    const std::optional<std::string_view> body = LineBody(line->text, columns);
    if (later) {
      // Before a chained line, the chain it follows; at a header or an older version's line,
      // the chain that the line after them starts from.
      settle(kind == LineKind::kRecord && !record.chain.empty()
                 ? std::optional(ChainPlace{record.chain})
                 : ChainBefore(file, later->start));
    }
    if (far || kind == LineKind::kHeader) {
      break;
    }
    if (!chained) {
      if (line->ended) {
        bodies.push_back(kind == LineKind::kRecord ? UnsignedLineBody(record)
                                                   : std::string(line->text));
      }
    } else if (body && line->ended && platform::IsSha256Text(record.chain)) {
      later = Later{UnsignedLineBody(record), std::string(line->text), line->start};
    }
    far = StartSeconds(record.startTime).value_or(0) < since || ++read >= most;
  }
  if (lines.failed()) {
    return std::nullopt;
  }
  if (later) {
    settle(ChainBefore(file, later->start));
  }
  return bodies;
}

std::vector<WaitingLine> WaitingLines(const platform::UniqueHandle& file, std::uint64_t* torn,
                                      const KeyRing* ours) {
  std::vector<WaitingLine> lines;
  BurnRecord record;
  // The chain a line of the file follows among its own lines; after one that does not follow,
  // the next may follow either it or the last one that did.
  std::string previous(kChainStart);
  std::string lastGood(kChainStart);
  ForEachLineForward(file, 0, [&](const FileLine& read) {
    const std::string_view line = BareLine(read.text);
    size_t columns = 0;
    const LineKind kind = ReadRecordLine(read, record, &columns);
    if (!read.ended &&
        !(kind == LineKind::kRecord && IsWholeLine(line, ChainPlace{previous}, true))) {
      if (torn != nullptr) {
        *torn = read.text.size();
      }
      return true;
    }
    switch (kind) {
      case LineKind::kHeader:
        previous = lastGood = std::string(kChainStart);
        break;
      case LineKind::kBlank:
        break;
      case LineKind::kUnreadable:
        lines.push_back({std::string(read.overlong ? std::string_view() : line), false});
        break;
      case LineKind::kRecord: {
        const std::optional<std::string_view> body = LineBody(line, columns);
        if (!body || record.chain.empty()) {
          lines.push_back({std::string(body ? *body : line), true});  // An older version's.
          break;
        }
        const bool afterPrevious = ChainAfter(previous, *body) == record.chain;
        const bool signedByUs =
            ours == nullptr ||
            CheckSignature(*ours, afterPrevious ? previous : lastGood, SignedPart(*body),
                           record.signature) == SignatureState::kHolds;
        if ((afterPrevious || ChainAfter(lastGood, *body) == record.chain) && signedByUs) {
          lines.push_back({std::string(*body), true});
          lastGood = record.chain;
        } else {
          lines.push_back({std::string(line), false});  // Put in by someone else.
        }
        previous = record.chain;
        break;
      }
    }
    return true;
  });
  return lines;
}

namespace {

std::string Fail(platform::LockedFile& file) {
  return platform::SystemErrorText(file.error());
}

}  // namespace

std::string ComputerFileName(std::string_view computer) {
  std::string name;
  for (size_t i = 0; i < computer.size();) {
    const char c = computer[i];
    const bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                       c == '-' || c == '_' || c == '.';
    if (plain) {
      name += c;
      ++i;
      continue;
    }
    // A letter of another script as it is; anything else as _.
    const size_t length = static_cast<unsigned char>(c) >= 0x80
                              ? platform::Utf8CharacterLength(computer.substr(i))
                              : 0;
    name += length > 0 ? computer.substr(i, length) : std::string_view("_");
    i += std::max<size_t>(length, 1);
  }
  return name;
}

std::string RecordPath(const std::string& folder) {
  return StationRecordPath(folder, platform::ComputerName());
}

std::string StationRecordPath(const std::string& folder, std::string_view computer) {
  return folder + std::string(kRecordPrefix) + ComputerFileName(computer) +
         std::string(kRecordExtension);
}

std::optional<std::string> StationOfFileName(std::string_view name) {
  if (!name.starts_with(kRecordPrefix) || !name.ends_with(kRecordExtension) ||
      name.ends_with(kPendingExtension) ||
      name.size() < kRecordPrefix.size() + kRecordExtension.size()) {
    return std::nullopt;
  }
  const std::string station(name.substr(
      kRecordPrefix.size(), name.size() - kRecordPrefix.size() - kRecordExtension.size()));
  if (ComputerFileName(station) != station) {
    return std::nullopt;
  }
  return station;
}

bool IsStationLine(const BurnRecord& line, std::string_view station) {
  return ComputerFileName(line.computer) == station;
}

std::vector<std::string> RecordsInFolder(const std::string& folder) {
  std::set<std::string> paths;
  for (const std::string& name : platform::FilesIn(folder)) {
    std::string_view record = name;
    for (const std::string_view waiting : {kAsideExtension, kPendingExtension}) {
      if (record.ends_with(waiting)) {
        record.remove_suffix(waiting.size());
        paths.insert(folder + std::string(record) + std::string(kRecordExtension));
        break;
      }
    }
    if (name.starts_with(kRecordPrefix) && name.ends_with(kRecordExtension) &&
        !name.ends_with(kPendingExtension)) {
      paths.insert(folder + name);  // Whether it is a station's is for its reader to tell.
    }
  }
  return {paths.begin(), paths.end()};
}

std::string PendingPath(const std::string& recordPath) {
  std::string_view stem = recordPath;
  if (stem.ends_with(kRecordExtension)) {
    stem.remove_suffix(kRecordExtension.size());
  }
  return std::string(stem) + std::string(kPendingExtension);
}

std::string AsidePath(const std::string& recordPath) {
  std::string_view stem = recordPath;
  if (stem.ends_with(kRecordExtension)) {
    stem.remove_suffix(kRecordExtension.size());
  }
  return std::string(stem) + std::string(kAsideExtension);
}

RecordWriter::RecordWriter(std::string recordPath) : recordPath_(std::move(recordPath)) {}
RecordWriter::RecordWriter(RecordWriter&&) noexcept = default;
RecordWriter::~RecordWriter() = default;

RecordWriter RecordWriter::Open(const std::string& recordPath) {
  RecordWriter writer(recordPath);
  platform::CreateFolders(platform::DirectoryOf(recordPath));
  // Made at the station's first line; its public half published beside the records, and
  // published again when what is there is not it.
  std::string why;
  writer.key_ = LoadOwnKey(/*make=*/true, &why);
  if (!writer.key_) {
    writer.notices_.push_back(KeyUnusableText(why));
  } else {
    // A key made now for a record that has lines already (a station installed anew) is told;
    // its lines show it too, signed from here on by another key.
    const platform::UniqueHandle record = platform::OpenForReading(recordPath);
    if (writer.key_->made && record &&
        platform::FileSize(record).value_or(0) > RecordHeader().size()) {
      writer.notices_.push_back(KeyMadeText(writer.key_->fingerprint, writer.key_->path));
    }
    if (!writer.key_->made) {
      writer.oursBefore_.keys.push_back(
          {writer.key_->key.publicPoint, writer.key_->fingerprint, true});
    }
    const std::string station = StationOfFileName(platform::FileNameOf(recordPath))
                                    .value_or(ComputerFileName(platform::ComputerName()));
    for (std::string& said :
         PublishOwnKey(platform::DirectoryOf(recordPath), station, *writer.key_)) {
      writer.notices_.push_back(std::move(said));
    }
  }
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
  writer.RepairTail(*writer.record_, recordPath, /*pendingFile=*/false);
  if (!writer.FinishMoveAside()) {
    writer.record_.reset();
    return writer;
  }
  const std::string pending = PendingPath(recordPath);
  if (platform::IsExistingFile(pending)) {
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
      return writer;
    }
  }
  if (!writer.MoveFallbackIn()) {
    writer.record_.reset();  // No line goes in before the ones kept elsewhere.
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
  RepairTail(*pending_, PendingPath(recordPath_), /*pendingFile=*/true);
}

void RecordWriter::RepairTail(platform::LockedFile& file, const std::string& path,
                              bool pendingFile) {
  BackwardLines lines(file.handle());
  std::optional<FileLine> last = lines.Next();
  if (!last || last->ended) {
    return;
  }
  const std::string text(last->text);
  const std::uint64_t start = last->start;
  const bool overlong = last->overlong;
  const std::optional<ChainPlace> before = ChainBefore(file.handle(), start);
  if (!overlong && before && IsWholeLine(text, *before, pendingFile)) {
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
  if (!first || !first->ended || first->overlong) {
    return true;  // Empty, or a header torn: the header comes with the first line.
  }
  const std::optional<size_t> columns = HeaderColumns(first->text);
  if (!columns || *columns >= RecordColumnCount()) {
    return true;
  }
  // A record begun by an older version: its header names fewer columns than its new lines
  // hold. It is written anew whole, under the lock, and put in place in one step: the new
  // header first, then, when that version wrote no chain, the older one, which shows that the
  // lines without a chain after it were written by that version. (The lines of a version with
  // the chain say so themselves.)
  std::string_view older = first->text;
  if (older.starts_with(kByteOrderMark)) {
    older.remove_prefix(kByteOrderMark.size());
  }
  const std::string start =
      RecordHeader() +
      (*columns <= kLastUnchainedColumnCount ? std::string(older) + "\n" : std::string());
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

const KeyRing* RecordWriter::OursBefore() const {
  return oursBefore_.keys.empty() ? nullptr : &oursBefore_;
}

std::string RecordWriter::Signed(std::string_view chain, std::string_view body) const {
  BurnRecord record;
  if (ReadRecordLine(ChainedLine(body, ""), record) != LineKind::kRecord) {
    return std::string(body);
  }
  record.chain.clear();
  const std::string unsignedBody = UnsignedLineBody(record);
  record.signature = key_ ? SignatureField(*key_, chain, SignedPart(unsignedBody)) : "";
  return RecordLineBody(record);
}

bool RecordWriter::AppendWaiting(std::vector<WaitingLine> lines) {
  // A move that a program began and did not finish may have put some of them in already.
  long long since = 0;
  for (const WaitingLine& line : lines) {
    BurnRecord record;
    if (line.chain && ReadRecordLine(ChainedLine(line.text, ""), record) == LineKind::kRecord) {
      since = StartSeconds(record.startTime).value_or(0);
      break;
    }
  }
  const std::optional<std::vector<std::string>> recent =
      HeldBodies(record_->handle(), since, /*chained=*/true, lines.size() + kMostRecentLines);
  if (!recent) {
    error_ = Fail(*record_);
    return false;
  }
  std::erase_if(lines, [&](const WaitingLine& line) {
    return line.chain &&
           std::find(recent->begin(), recent->end(), UnsignedBody(line.text)) != recent->end();
  });
  return AppendToRecord(lines);
}

bool RecordWriter::FinishMoveAside() {
  const std::string aside = AsidePath(recordPath_);
  const platform::UniqueHandle file = platform::OpenForReading(aside);
  if (!file) {
    return true;
  }
  std::uint64_t torn = 0;
  std::vector<WaitingLine> lines = WaitingLines(file, &torn, OursBefore());
  if (torn > 0) {
    notices_.push_back(TornLineCutText(aside, torn));
  }
  if (!AppendWaiting(std::move(lines))) {
    return false;  // The set-aside file stays: nothing is lost.
  }
  platform::RemoveFile(aside);
  return true;
}

bool RecordWriter::MoveFallbackIn() {
  const std::string fallback = FallbackRecordPath(recordPath_);
  if (fallback.empty()) {
    return true;
  }
  size_t moved = 0;
  for (const std::string& path : {AsidePath(fallback), fallback, PendingPath(fallback)}) {
    if (!platform::IsExistingFile(path)) {
      continue;
    }
    size_t count = 0;
    bool emptied = false;
    {
      // Under its own lock too: a burn that writes there now finishes its line first.
      platform::LockedFile file =
          platform::LockedFile::Open(path, platform::LockedFile::IfMissing::kFail);
      if (!file.ok()) {
        continue;  // Gone meanwhile, or held: it waits for the next append.
      }
      std::vector<WaitingLine> lines = WaitingLines(file.handle(), nullptr, OursBefore());
      count = lines.size();
      if (!AppendWaiting(std::move(lines))) {
        return false;  // It stays where it is: nothing is lost.
      }
      // Emptied under its lock, then removed: a program that ends before leaves lines that the
      // next move finds in the record already, one that ends after an empty file.
      emptied = file.Truncate(0);
    }
    if (emptied) {
      moved += count;
      platform::RemoveFile(path);
    }
  }
  if (moved > 0) {
    RemoveSerialIndex(fallback);
    notices_.push_back(FallbackMovedText(moved, fallback, recordPath_));
  }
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
  std::vector<SerialEntry> entries;
  BurnRecord record;
  for (const WaitingLine& line : lines) {
    if (!line.chain) {
      bytes += line.text + "\r\n";
      continue;
    }
    const std::string body = Signed(*chain, line.text);
    *chain = ChainAfter(*chain, body);
    const std::string chained = ChainedLine(body, *chain);
    if (ReadRecordLine(chained, record) == LineKind::kRecord && !record.serial.empty()) {
      entries.push_back({record.serial, record.gtin, sizeBefore + bytes.size(),
                         StartSeconds(record.startTime).value_or(0), IsSuccess(record)});
    }
    bytes += chained;
  }
  if (!record_->AppendFlushed(bytes)) {
    error_ = Fail(*record_);  // Cut back: nothing of the lines is in the record.
    return false;
  }
  lastChain_ = *chain;
  NoteAppendedLines(*record_, recordPath_, before, entries, sizeBefore + bytes.size());
  return true;
}

bool RecordWriter::Holds(std::string_view line, long long since) {
  const std::string body = UnsignedBody(line);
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
      for (const WaitingLine& waiting : WaitingLines(file)) {
        if (waiting.chain && UnsignedBody(waiting.text) == body) {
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
  // Not the record: chained among the pending file's lines, and again when moved in.
  std::optional<std::string> chain = LastChain(pending_->handle());
  if (!chain) {
    error_ = Fail(*pending_);
    return false;
  }
  std::string bytes = LineStart(*pending_);
  for (const std::string& unsignedBody : bodies) {
    const std::string body = Signed(*chain, unsignedBody);
    *chain = ChainAfter(*chain, body);
    bytes += ChainedLine(body, *chain);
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

std::vector<BurnRecord> SetAsideLines(const std::string& recordPath, size_t* skipped) {
  const platform::UniqueHandle aside = platform::OpenForReading(AsidePath(recordPath));
  if (!aside) {
    return {};
  }
  std::vector<WaitingLine> lines = WaitingLines(aside);
  if (lines.empty()) {
    return {};
  }
  // Those a move cut short put in already.
  std::vector<std::string> held;
  if (const platform::UniqueHandle record = platform::OpenForReading(recordPath)) {
    long long since = 0;
    BurnRecord first;
    for (const WaitingLine& line : lines) {
      if (line.chain && ReadRecordLine(ChainedLine(line.text, ""), first) == LineKind::kRecord) {
        since = StartSeconds(first.startTime).value_or(0);
        break;
      }
    }
    held = HeldBodies(record, since, /*chained=*/true, lines.size() + kMostRecentLines)
               .value_or(std::vector<std::string>());
  }
  std::vector<BurnRecord> records;
  BurnRecord record;
  for (const WaitingLine& line : lines) {
    if (line.chain && std::find(held.begin(), held.end(), UnsignedBody(line.text)) != held.end()) {
      continue;
    }
    if (ReadRecordLine(line.chain ? ChainedLine(line.text, "") : line.text, record) ==
        LineKind::kRecord) {
      records.push_back(record);
    } else if (skipped != nullptr) {
      ++*skipped;
    }
  }
  return records;
}

RecordReader::RecordReader(const std::string& recordPath)
    : paths_{recordPath, AsidePath(recordPath), PendingPath(recordPath)} {
  for (const std::string& path : paths_) {
    opened_ = opened_ || platform::IsExistingFile(path);
  }
}

RecordReader::~RecordReader() = default;

std::optional<BurnRecord> RecordReader::NextLine() {
  BurnRecord record;
  while (current_ < 3) {
    if (current_ == 1) {
      // The lines set aside, read whole once: they are few.
      if (!setAsideRead_) {
        setAside_ = SetAsideLines(paths_[0], &skipped_);
        setAsideRead_ = true;
      }
      if (setAsideNext_ < setAside_.size()) {
        return setAside_[setAsideNext_++];
      }
      ++current_;
      continue;
    }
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
    switch (ReadRecordLine(*line, record)) {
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
  std::optional<BurnRecord> attempt;
  const auto take = [&](BurnRecord& complete) { ready_.push_back(std::move(complete)); };
  while (ready_.empty()) {
    std::optional<BurnRecord> line = NextLine();
    if (!line) {
      merger_.Finish(take);
      break;
    }
    merger_.Add(*line, take);
  }
  if (!ready_.empty()) {
    attempt = std::move(ready_.front());
    ready_.pop_front();
  }
  return attempt;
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
  AttemptMerger merger(AttemptMerger::Direction::kBackward);
  BurnRecord record;
  auto visitRecord = [&](BurnRecord& line) {
    bool goOn = true;
    merger.Add(line, [&](BurnRecord& attempt) { goOn = visit(attempt); });
    return goOn;
  };
  auto visitLine = [&](const FileLine& line) {
    switch (ReadRecordLine(line, record)) {
      case LineKind::kUnreadable:
        ++read.skipped;
        return true;
      case LineKind::kHeader:
      case LineKind::kBlank:
        return true;
      case LineKind::kRecord:
        break;
    }
    return visitRecord(record);
  };
  if (!ForEachLineOfFileBackward(PendingPath(recordPath), read, visitLine)) {
    return read;
  }
  std::vector<BurnRecord> setAside = SetAsideLines(recordPath, &read.skipped);
  read.opened = read.opened || !setAside.empty();
  for (auto line = setAside.rbegin(); line != setAside.rend(); ++line) {
    if (!visitRecord(*line)) {
      return read;
    }
  }
  ForEachLineOfFileBackward(recordPath, read, visitLine);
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
  for (const std::string& path : {recordPath, AsidePath(recordPath), PendingPath(recordPath)}) {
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
