// Reading the lines of a record, its pending file, a journal or an index: the one way every
// reader here does it, forward from a place in the file or backward from an end, in blocks.
//
// A line ends at its LF, which it is given without; the CRs before it stay, for the record's
// line reader to take off. A last line without an LF is still a line, but not an ended one: a
// write that stopped half-way left it. Every byte is looked at once and every line is copied
// at most once, so the cost is that of reading the file, however long its lines are; read
// back, a line too long to be ours is not copied at all.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/unique_handle.h"
#include "record/record_format.h"

namespace q73::record {

// No line of ours is anywhere near this long (a line's paths and texts are bounded); what is
// longer (a run of NULs that a full disk left, say) is no record, and reading back its text
// would only fill memory.
inline constexpr std::uint64_t kLongestLine = 1024 * 1024;

struct FileLine {
  std::uint64_t start = 0;  // Where it starts in the file.
  std::string_view text;    // Without its LF; valid until the next line is read.
  bool ended = false;       // An LF ends it.
  // A line longer than kLongestLine is given without its text (empty), read either way: it
  // cannot be a line of ours, and its bytes are never held.
  bool overlong = false;
};

// From a place in a file open for reading to an end (the file's size when it was opened,
// unless told), first line to last.
class ForwardLines {
 public:
  explicit ForwardLines(const platform::UniqueHandle& file, std::uint64_t from = 0,
                        std::optional<std::uint64_t> to = std::nullopt);
  // The next line; nothing at the end or when a read failed.
  std::optional<FileLine> Next();
  bool failed() const { return failed_; }

 private:
  const platform::UniqueHandle& file_;
  std::uint64_t next_;  // Where the next block is read from.
  std::uint64_t to_;
  std::string buffer_;  // Bytes from bufferStart_ on.
  std::uint64_t bufferStart_;
  std::uint64_t lineStart_;  // Where the next line starts in the file.
  size_t position_ = 0;      // Where the next line starts in buffer_.
  size_t searched_ = 0;      // From position_ to here buffer_ holds no LF.
  bool overlong_ = false;    // The next line is too long to be ours: its bytes are dropped.
  bool failed_ = false;
};

// From an end of a file open for reading (its size unless told) back to its start, last line
// first.
class BackwardLines {
 public:
  explicit BackwardLines(const platform::UniqueHandle& file,
                         std::optional<std::uint64_t> end = std::nullopt);
  // The line before the one read last; nothing at the start or when a read failed.
  std::optional<FileLine> Next();
  bool failed() const { return failed_; }

 private:
  // The byte at offset, which a block read holds.
  char At(std::uint64_t offset) const;
  bool ReadBlockBefore();

  struct Block {
    std::uint64_t start;
    std::string bytes;
  };

  const platform::UniqueHandle& file_;
  std::deque<Block> blocks_;  // Read, in the file's order, from readFrom_ on.
  std::uint64_t readFrom_;
  std::uint64_t lineEnd_;  // Where the next line given ends (before its LF).
  bool lastLine_ = true;   // The next line given is the file's last.
  bool done_ = false;
  bool failed_ = false;
  std::string line_;
};

// A line of a file as the record reads it: one too long to be ours cannot be read.
inline LineKind ReadRecordLine(const FileLine& line, BurnRecord& record,
                               size_t* columns = nullptr) {
  return line.overlong ? LineKind::kUnreadable : ReadRecordLine(line.text, record, columns);
}

enum class LinesRead { kToTheEnd, kStopped, kReadFailed };

// Calls visit with each line until it returns false.
LinesRead ForEachLineForward(const platform::UniqueHandle& file, std::uint64_t from,
                             const std::function<bool(const FileLine&)>& visit);
LinesRead ForEachLineBackward(const platform::UniqueHandle& file,
                              const std::function<bool(const FileLine&)>& visit);

}  // namespace q73::record
