// The burn record on disk: burns-<computer>.csv, appended to under a lock, and read from
// the start or from the end.
//
// When another program holds the record so that nothing can be written to it (a spreadsheet
// program that has it open), the line goes into burns-<computer>.pending.csv beside it, chained
// among the pending file's own lines, and the next append that can open the record moves those
// lines in first, in order, chaining them as they go in; a line whose own chain does not follow
// goes in as it stands, so that the record shows where. Readers read the pending lines after
// the record's, and those set aside while they are moved (.pending.csv.moving) before them.
// Lines that went into the fallback record (record_location.h) while the record's folder took
// nothing are moved in the same way by the next append that can write into the folder.
//
// Nothing torn stays: an append that fails half-way (a full disk) is cut back to where the
// file ended before it, and a last line that a power cut or a killed program left without its
// end is cut off before the next append (its attempt is still in its journal), unless only its
// line end is missing. A line that cannot be read (torn by an older version) is skipped by
// the readers; nothing after it is lost, since every record is one physical line.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/locked_file.h"
#include "platform/unique_handle.h"
#include "record/record_format.h"
#include "record/station_key.h"

namespace q73::record {

// A computer's name as it goes into the name of a file (its record, its journals), the one
// mapping for all of them: letters of any script, digits, - _ and . as they are; anything a
// file system or a shell might take for more than a name (a separator, a blank, a control
// character, bytes that are no UTF-8) as _.
std::string ComputerFileName(std::string_view computer);
// burns-<computer>.csv in folder (which ends with a separator): this computer's.
std::string RecordPath(const std::string& folder);
// The same for a computer named.
std::string StationRecordPath(const std::string& folder, std::string_view computer);
// The station whose record a file's name names: the <computer> part of burns-<computer>.csv as
// ComputerFileName writes it; nothing for a pending or set-aside file, or a name no computer's
// record has (a copy "burns-LINE-1 - 副本.csv", say).
std::optional<std::string> StationOfFileName(std::string_view name);
// Whether a line is of that station: its 计算机 is the station's computer.
bool IsStationLine(const BurnRecord& line, std::string_view station);
// Every computer's record in a folder: each burns-*.csv, and the record of each pending or
// set-aside file whose record is not there (yet). Sorted.
std::vector<std::string> RecordsInFolder(const std::string& folder);

// burns-<computer>.pending.csv beside the record.
std::string PendingPath(const std::string& recordPath);
// Where the pending lines are set aside while they are moved into the record.
std::string AsidePath(const std::string& recordPath);

// A line that waits to go into the record: a body, chained as it goes in, or a line that
// cannot be read or whose own chain does not follow, kept as it is.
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
  void RepairTail(platform::LockedFile& file, const std::string& path, bool pendingFile);
  bool FinishMoveAside();
  bool MoveFallbackIn();
  // The lines not in the record yet of those that waited elsewhere (read from file), appended.
  bool AppendWaiting(std::vector<WaitingLine> lines);
  bool AppendToRecord(const std::vector<WaitingLine>& lines);
  // A body as it goes in after chain: in this version's form, signed with the station's key.
  std::string Signed(std::string_view chain, std::string_view body) const;
  // The station's key as it was before this program made one: what lines waiting elsewhere
  // must be signed with to be taken as this station's; none when it had none.
  const KeyRing* OursBefore() const;

  std::string recordPath_;
  std::optional<OwnKey> key_;
  KeyRing oursBefore_;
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

// Reads a record, the pending lines set aside and not in it yet, and then its pending file,
// first line to last, one record per attempt.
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

  std::string paths_[3];  // The record, its set-aside lines, its pending file.
  size_t current_ = 0;
  std::unique_ptr<Lines> lines_;
  std::vector<BurnRecord> setAside_;
  size_t setAsideNext_ = 0;
  bool setAsideRead_ = false;
  AttemptMerger merger_;
  std::deque<BurnRecord> ready_;  // Attempts the merger gave and Next did not yet.
  bool opened_ = false;
  bool readFailed_ = false;
  size_t skipped_ = 0;
};

struct BackwardRead {
  bool opened = false;  // The record or its pending file was there.
  bool readFailed = false;
  size_t skipped = 0;
};
// Calls visit with each attempt's record from the last to the first (pending lines first, then
// those set aside), until visit returns false. Reads only as much of the file as it must.
BackwardRead ForEachRecordBackward(const std::string& recordPath,
                                   const std::function<bool(const BurnRecord&)>& visit);

// The bodies of the whole lines at the end of a record (chained: their chain follows the line
// before them) or of a pending file, back to the first that started before since (seconds since
// 1970, UTC) or most lines; nothing when a read failed. What a writer looks through for lines
// it may have written already.
std::optional<std::vector<std::string>> HeldBodies(const platform::UniqueHandle& file,
                                                   long long since, bool chained,
                                                   size_t most = 10000);
// What the lines of a pending, set-aside or fallback file are in the record: their bodies, to be
// chained there. Lines of an older version are whole bodies; a line that cannot be read or whose
// own chain does not follow stays as it is, unchained, and so does one that ours (the station's
// key, when it has one) did not sign; the header and blank lines go, and so does a last line that
// a write left without its end (torn counts its bytes).
std::vector<WaitingLine> WaitingLines(const platform::UniqueHandle& file,
                                      std::uint64_t* torn = nullptr, const KeyRing* ours = nullptr);

// The lines set aside from the pending file (a move under way, or one a program that ended cut
// short) that the record does not hold yet, as records without a chain, in order; skipped counts
// those that cannot be read.
std::vector<BurnRecord> SetAsideLines(const std::string& recordPath, size_t* skipped = nullptr);

// A copy of the record with its pending lines, for viewing, in the temporary folder and
// named with the time, so that a program that opens it never holds the live record.
// The copy's path, or nothing with the reason in error.
std::optional<std::string> CopyRecordForViewing(const std::string& recordPath, std::string& error);

}  // namespace q73::record
