// The burn record on disk: burns-<computer>.csv, appended to under a lock, and read from
// the start or from the end.
//
// When another program holds the record so that nothing can be written to it (a spreadsheet
// program that has it open), the line goes into burns-<computer>.pending.csv beside it, and
// the next append that can open the record moves those lines in first, in order, chaining
// them as they go in. Readers read the pending lines after the record's.
//
// Nothing torn stays: an append that fails half-way (a full disk) is cut back to where the
// file ended before it, and a last line that a power cut or a killed program left without its
// end is cut off before the next append (its attempt is still in its journal), unless only its
// line end is missing. A line that cannot be read (torn by an older version) is skipped by
// the readers; nothing after it is lost, since every record is one physical line.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/locked_file.h"
#include "platform/unique_handle.h"
#include "record/record_format.h"

namespace q73::record {

// burns-<computer>.csv in folder (which ends with a separator).
std::string RecordPath(const std::string& folder);
// Every computer's record in a folder: each burns-*.csv, and the record of each pending file
// whose record is not there (yet). Sorted.
std::vector<std::string> RecordsInFolder(const std::string& folder);

// burns-<computer>.pending.csv beside the record.
std::string PendingPath(const std::string& recordPath);
// Where the pending lines are set aside while they are moved into the record.
std::string AsidePath(const std::string& recordPath);

// A line that waits to go into the record: a body, chained as it goes in, or a line that
// cannot be read, kept as it is.
struct WaitingLine {
  std::string text;
  bool chain = false;
};

// The record open for appending, under its lock: its header renewed when an older version
// began it, and the lines that waited beside it moved in first, in order, once. While another
// program holds the record, or holds pending lines that cannot be moved, new lines go into
// the pending file behind them.
class RecordWriter {
 public:
  static RecordWriter Open(const std::string& recordPath);
  RecordWriter(RecordWriter&&) noexcept;
  ~RecordWriter();

  bool ok() const { return record_ || pending_; }
  // Lines go into the pending file.
  bool pending() const { return !record_ && pending_; }
  // When not ok, or after a failed Append: the system's reason.
  const std::string& error() const { return error_; }
  // The chain of the last line appended to the record; empty when none was.
  const std::string& lastChain() const { return lastChain_; }
  // What was mended before lines could go in (a torn last line cut off), for the log.
  const std::vector<std::string>& notices() const { return notices_; }

  // Whether a whole line with this body is in the record (its chain following the line before
  // it) or its pending file, among the lines since a start time (seconds since 1970, UTC).
  bool Holds(std::string_view body, long long since);
  // Appends the lines (their bodies), flushed to disk.
  bool Append(const std::vector<std::string>& bodies);

 private:
  explicit RecordWriter(std::string recordPath);
  void OpenPending();
  bool RenewHeader();
  void RepairTail(platform::LockedFile& file, const std::string& path, bool chained);
  bool FinishMoveAside();
  bool AppendToRecord(const std::vector<WaitingLine>& lines);

  std::string recordPath_;
  std::unique_ptr<platform::LockedFile> record_;
  std::unique_ptr<platform::LockedFile> pending_;
  std::string error_;
  std::string lastChain_;
  std::vector<std::string> notices_;
};

struct AppendResult {
  bool ok = false;       // In the record, or kept in the pending file.
  bool pending = false;  // Kept in the pending file: the record is held by another program.
  std::string error;     // When not ok: the system's reason.
  std::string chain;     // The line's chain in the record; empty while it waits.
  std::vector<std::string> notices;  // What was mended first, for the log.
};
// Appends a record; the file and its folder are made when missing.
AppendResult AppendBurnRecord(const std::string& recordPath, const BurnRecord& record);

// Reads a record and then its pending file, first line to last, one record per attempt.
class RecordReader {
 public:
  explicit RecordReader(const std::string& recordPath);
  ~RecordReader();
  RecordReader(const RecordReader&) = delete;
  RecordReader& operator=(const RecordReader&) = delete;

  // Whether the record or its pending file is there to be read.
  bool opened() const { return opened_; }
  std::optional<BurnRecord> Next();
  // Lines that could not be read, so far; false when a read failed.
  size_t skipped() const { return skipped_; }
  bool readFailed() const { return readFailed_; }

 private:
  class Lines;
  std::optional<BurnRecord> NextLine();

  std::string paths_[2];
  size_t current_ = 0;
  std::unique_ptr<Lines> lines_;
  std::optional<BurnRecord> held_;  // Read, but its attempt may have a later line.
  bool opened_ = false;
  bool readFailed_ = false;
  size_t skipped_ = 0;
};

struct BackwardRead {
  bool opened = false;  // The record or its pending file was there.
  bool readFailed = false;
  size_t skipped = 0;
};
// Calls visit with each attempt's record from the last to the first (pending lines first),
// until visit returns false. Reads only as much of the file as it must.
BackwardRead ForEachRecordBackward(const std::string& recordPath,
                                   const std::function<bool(const BurnRecord&)>& visit);

// A copy of the record with its pending lines, for viewing, in the temporary folder and
// named with the time, so that a program that opens it never holds the live record.
// The copy's path, or nothing with the reason in error.
std::optional<std::string> CopyRecordForViewing(const std::string& recordPath, std::string& error);

}  // namespace q73::record
