/*
 * Keeps the burn record in two files: the record itself, and a pending file beside it for lines
 * written while another program holds the record. AppendBurnRecord picks the file and moves
 * waiting lines over once it gets the record. The readers and the viewing copy treat the record
 * followed by the pending file as one sequence. An attempt that timed out may be followed by a
 * second line with its late end; the forward and backward readers give only the late end when the
 * two records are neighbours.
 */
#include "programming/record_file.h"

#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/atomic_file_writer.h"
#include "platform/file_system.h"
#include "platform/locked_file.h"
#include "platform/paths.h"
#include "platform/system_error.h"
#include "platform/system_identity.h"

namespace q73::programming {

namespace {

constexpr size_t kBlock = 64 * 1024;

// The lines of text that follow its header, each ending with a line end.
std::string LinesAfterHeader(std::string_view text) {
  BurnRecord ignored;
  const size_t firstEnd = text.find('\n');
  const std::string_view first = text.substr(0, firstEnd);
  // The first line is dropped only if it really is a header; otherwise it is a record and is kept.
  if (ReadRecordLine(first, ignored) == LineKind::kHeader) {
    text.remove_prefix(firstEnd == std::string_view::npos ? text.size() : firstEnd + 1);
  }
  std::string lines(text);
  if (!lines.empty() && lines.back() != '\n') {
    lines += "\r\n";  // A torn last line ends here, and the next one starts whole.
  }
  return lines;
}

// Adds to a locked file: first a line end if its last line has none, a header if it is
// empty, then the bytes.
bool AppendLines(platform::LockedFile& file, std::string_view lines) {
  std::string bytes;
  // An empty file has no last byte and gets the header instead. In a file that ends in a torn
  // line, the line end keeps the new record from being glued to the torn one.
  if (const std::optional<char> last = file.LastByte(); last && *last != '\n') {
    bytes = "\r\n";
  }
  if (file.Size().value_or(0) == 0) {
    bytes = RecordHeader();
  }
  bytes += lines;
  // True means flushed as well as written, which AppendBurnRecord relies on before it deletes the
  // pending file.
  return file.Append(bytes) && file.Flush();
}

}  // namespace

std::string RecordPath(const std::string& folder) {
  // The folder is joined as it stands, so it must already end with a separator.
  return folder + "burns-" + platform::ComputerName() + ".csv";
}

std::string PendingPath(const std::string& recordPath) {
  const std::string_view csv = ".csv";
  // "burns-A.csv" gives "burns-A.pending.csv"; a path without .csv simply gets the whole ending
  // added.
  std::string stem = recordPath;
  if (stem.ends_with(csv)) {
    stem.resize(stem.size() - csv.size());
  }
  return stem + ".pending.csv";
}

AppendResult AppendBurnRecord(const std::string& recordPath, const BurnRecord& record) {
  AppendResult result;
  platform::CreateFolders(platform::DirectoryOf(recordPath));
  const std::string line = RecordLine(record);
  const std::string pendingPath = PendingPath(recordPath);
  platform::LockedFile file = platform::LockedFile::Open(recordPath);
  if (!file.ok()) {
    // Only a record held by someone else sends the line to the pending file. Any other failure to
    // open it is reported, and nothing is written.
    if (!file.heldElsewhere()) {
      result.error = platform::SystemErrorText(file.error());
      return result;
    }
    // Another program keeps writers out: the line waits beside the record.
    platform::LockedFile pending = platform::LockedFile::Open(pendingPath);
    if (!pending.ok() || !AppendLines(pending, line)) {
      result.error = platform::SystemErrorText(pending.error());
      return result;
    }
    // Both flags together mean that the line is kept, but not yet in the record.
    result.ok = result.pending = true;
    return result;
  }
  // Lines kept beside it while it was held go in first, in their order.
  if (platform::IsExistingFile(pendingPath)) {
    std::optional<std::string> waiting;
    {
      // The inner block closes this file before RemoveFile below, since Windows may refuse to
      // delete a file that is still open. kFail keeps Open from creating an empty file if the
      // pending one has just gone.
      platform::LockedFile pending =
          platform::LockedFile::Open(pendingPath, platform::LockedFile::IfMissing::kFail);
      // A pending file that cannot be opened or read is left where it is for a later append.
      waiting = pending.ok() ? pending.ReadAll() : std::nullopt;
    }
    if (waiting) {
      if (!AppendLines(file, LinesAfterHeader(*waiting))) {
        result.error = platform::SystemErrorText(file.error());
        return result;  // The pending file stays: nothing is lost.
      }
      platform::RemoveFile(pendingPath);
    }
  }
  if (!AppendLines(file, line)) {
    result.error = platform::SystemErrorText(file.error());
    return result;
  }
  result.ok = true;
  return result;
}

// A file's lines, first to last, read in blocks.
class RecordReader::Lines {
 public:
  explicit Lines(const std::string& path) : file_(platform::OpenForReading(path)) {}
  bool opened() const { return static_cast<bool>(file_); }
  bool failed() const { return failed_; }

  // The next line without its line end; false at the end.
  bool Next(std::string& line) {
    // Lines are handed out of buffer_ until no '\n' is left after position_; then the used part is
    // dropped and a block is added behind the rest. A line that spans two blocks is joined that
    // way.
    for (;;) {
      const size_t end = buffer_.find('\n', position_);
      if (end != std::string::npos) {
        // Only the '\n' is taken off; a '\r' before it stays in the line.
        line.assign(buffer_, position_, end - position_);
        position_ = end + 1;
        return true;
      }
      buffer_.erase(0, position_);
      position_ = 0;
      if (atEnd_) {
        if (buffer_.empty()) {
          return false;
        }
        // What is left at the end is a last line without a line end. The swap puts the caller's
        // old text into buffer_, so it must be cleared or the next call would give that out as a
        // line.
        line.swap(buffer_);
        buffer_.clear();
        return true;
      }
      const size_t had = buffer_.size();
      // The buffer grows by a full block and is then cut to what arrived: with 100 bytes left over
      // and 500 read, its size goes 100, 65636, 600.
      buffer_.resize(had + kBlock);
      const std::ptrdiff_t count = platform::ReadSome(file_, buffer_.data() + had, kBlock);
      buffer_.resize(had + static_cast<size_t>(count > 0 ? count : 0));
      // Zero and a negative count both end the reading, but only a negative one is a failure.
      atEnd_ = count <= 0;
      failed_ = failed_ || count < 0;
    }
  }

 private:
  platform::UniqueHandle file_;
  std::string buffer_;
  size_t position_ = 0;
  bool atEnd_ = false;
  bool failed_ = false;
};

RecordReader::RecordReader(const std::string& recordPath)
    : paths_{recordPath, PendingPath(recordPath)} {
  for (const std::string& path : paths_) {
    // Either file is enough: a record that was held from the start may have only its pending file.
    opened_ = opened_ || platform::IsExistingFile(path);
  }
}

// Defined here because Lines is complete only in this file, and deleting one through lines_ needs
// the complete type.
RecordReader::~RecordReader() = default;

std::optional<BurnRecord> RecordReader::NextLine() {
  std::string line;
  BurnRecord record;
  while (current_ < 2) {
    if (!lines_) {
      lines_ = std::make_unique<Lines>(paths_[current_]);
    }
    if (!lines_->opened() || !lines_->Next(line)) {
      // A missing file is passed over, as the pending one often is; one that exists but does not
      // open counts as a failed read. failed() has to be asked before lines_ is reset.
      readFailed_ = readFailed_ || lines_->failed() ||
                    (!lines_->opened() && platform::IsExistingFile(paths_[current_]));
      lines_.reset();
      ++current_;
      continue;
    }
    switch (ReadRecordLine(line, record)) {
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

// Stays one record behind NextLine, because only the following record shows whether the held one
// is replaced. For a time-out of A, the late end of A and then B, the first call gives the late
// end and holds B, the second gives B, and the third gives nothing.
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
    if (IsLateEnd(*next) && SameAttempt(*held_, *next)) {
      held_ = std::move(next);  // The attempt's end replaces its time-out line.
      continue;
    }
    // Hands out the held record and keeps the new one in its place in a single step.
    return std::exchange(held_, std::move(next));
  }
}

namespace {

// Calls visit with each line of path from the last to the first, until it returns false.
// False from visit is passed on.
bool ForEachLineBackward(const std::string& path, BackwardRead& read,
                         const std::function<bool(std::string_view)>& visit) {
  const platform::UniqueHandle file = platform::OpenForReading(path);
  if (!file) {
    read.readFailed = read.readFailed || platform::IsExistingFile(path);
    // True lets the caller go on to the other file; false is kept for a visit that wants no more.
    return true;
  }
  read.opened = true;
  // The size is taken once, so lines appended during the walk are not seen.
  std::uint64_t offset = platform::FileSize(file).value_or(0);
  std::string tail;  // The start of the file's last lines not yet given, after a block.
  std::vector<char> block(kBlock);
  bool first = true;
  while (offset > 0) {
    const size_t size = static_cast<size_t>(std::min<std::uint64_t>(offset, kBlock));
    offset -= size;
    // A short read counts as a failure, since the lines on both sides of the gap could not be
    // joined.
    if (platform::ReadAt(file, offset, block.data(), size) != static_cast<std::ptrdiff_t>(size)) {
      read.readFailed = true;
      return true;
    }
    // The rest of tail is the end of a line that began in this earlier block, so the block goes in
    // front of it. With blocks of 2 bytes, "ab\ncd\n" gives the tail "d", then "\ncd", from which
    // "cd" is visited, and last "ab".
    tail.insert(0, block.data(), size);
    if (first && !tail.empty() && tail.back() == '\n') {
      tail.pop_back();  // The last line end ends the last line; no empty line follows it.
    }
    first = false;
    for (size_t end = tail.rfind('\n'); end != std::string::npos; end = tail.rfind('\n')) {
      // The view points into tail, which is cut right afterwards, so visit must copy what it wants
      // to keep.
      if (!visit(std::string_view(tail).substr(end + 1))) {
        return false;
      }
      tail.resize(end);
    }
  }
  // No '\n' stands before the file's first line, so the loop never gives it out and it is visited
  // here.
  return tail.empty() || visit(tail);
}

}  // namespace

BackwardRead ForEachRecordBackward(const std::string& recordPath,
                                   const std::function<bool(const BurnRecord&)>& visit) {
  BackwardRead read;
  // Kept outside visitLine so that a pair split over the two files still matches: the time-out
  // line in the record, its late end in the pending file.
  std::optional<BurnRecord> lateEnd;  // Given already; its time-out line comes next.
  BurnRecord record;
  auto visitLine = [&](std::string_view line) {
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
    // Going backward, the late end comes first and is given at once; the time-out line is then
    // swallowed. Unreadable, blank and header lines between the two do not part them, but another
    // record does.
    if (lateEnd && SameAttempt(record, *lateEnd)) {
      lateEnd.reset();
      return true;
    }
    lateEnd.reset();
    if (IsLateEnd(record)) {
      lateEnd = record;
    }
    return visit(record);
  };
  // The pending file holds the newer lines, so it is walked first; if visit stops there, the
  // record is not opened.
  if (ForEachLineBackward(PendingPath(recordPath), read, visitLine)) {
    ForEachLineBackward(recordPath, read, visitLine);
  }
  return read;
}

std::optional<std::string> CopyRecordForViewing(const std::string& recordPath, std::string& error) {
  std::string bytes;
  for (const std::string& path : {recordPath, PendingPath(recordPath)}) {
    const platform::UniqueHandle file = platform::OpenForReading(path);
    if (!file) {
      continue;
    }
    const std::string text = platform::ReadUpTo(file, SIZE_MAX);
    // The pending file's header is dropped only when something stands before it. If the record is
    // missing or empty, that header serves the copy.
    bytes += bytes.empty() ? text : LinesAfterHeader(text);
    if (!bytes.empty() && bytes.back() != '\n') {
      bytes += "\r\n";
    }
  }
  // -20261215-093005, from 2026-12-15T09:30:05+08:00.
  std::string stamp = "-";
  // The first 19 characters end before the zone offset, whose digits would otherwise run into the
  // stamp.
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
  // The chain stops at the first step that fails, so error() is asked right after that step.
  if (!writer.Create(copy) || !writer.Write(bytes.data(), bytes.size()) || !writer.Commit()) {
    error = platform::SystemErrorText(writer.error());
    return std::nullopt;
  }
  return copy;
}

}  // namespace q73::programming
