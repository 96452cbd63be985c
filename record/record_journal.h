// No attempt without a line: before the tool starts, an attempt is written into a small
// journal beside the record, where it outlives our process. Once the tool has started, its
// process (id and start) is noted there; the lines the attempt then puts into the record (its
// time-out line, its end) are noted there first. When its end is in the record, its journal
// goes.
//
// A journal left behind by a program that ended during a burn (killed, a power cut) is found
// by the next start of the window or of q73fit, or by the next burn, in the order the attempts
// started: the lines it meant to record go in, each once, and an attempt whose end never came
// gets a line of its own with the outcome 未结束. While its program runs, a journal is locked,
// so nobody takes it for left behind; while its tool still runs, it is not closed either: the
// window follows the tool to its end and records that.
//
//   journal/<computer>-<start>-<process id>-<n>.csv in the record's folder, in the record's
//   format: the attempt as it stands when the tool starts, the tool's process, then each line
//   meant for the record. The computer is told by the three parts after it, so that vm-2's
//   journals are never taken for vm's; the start is to the millisecond. The name without .csv
//   is the attempt's identity (尝试), which every line of the attempt carries into the record.
//
// Each of a journal's lines is signed with the station's key (station_key.h), after "journal" in
// place of a chain: a journal planted in the folder by anyone else is never taken in.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/locked_file.h"
#include "record/record_format.h"

namespace q73::record {

// journal/ beside the record, ending with a separator.
std::string JournalFolder(const std::string& recordPath);

// A new attempt's identity, started at start on this computer: <computer>-<start to the
// millisecond>-<process id>-<n>, which no other attempt has.
std::string NewAttemptId(std::chrono::system_clock::time_point start);

class AttemptJournal {
 public:
  // Writes the attempt as it stands (its start), flushed to disk, and holds it until the end,
  // named after the attempt's identity (one is given to an attempt without). Nothing is open
  // when that fails; error says why.
  static AttemptJournal Begin(const std::string& recordPath, const BurnRecord& attempt);
  // Takes over the journal that a program left behind while its tool ran on, to record the
  // tool's end; nothing is open when another program holds it.
  static AttemptJournal Adopt(const std::string& path);
  AttemptJournal() = default;  // None.
  AttemptJournal(AttemptJournal&&) noexcept;
  AttemptJournal& operator=(AttemptJournal&&) noexcept;
  ~AttemptJournal();

  bool ok() const { return file_ != nullptr; }
  const std::string& error() const { return error_; }
  const std::string& path() const { return path_; }

  // Notes the tool's process once it has started (start as platform::ProcessStart tells it),
  // so that a start after our end can tell whether the tool still writes the device.
  bool NoteTool(long long processId, const std::string& start);
  // Notes a line about to go into the record.
  bool Expect(const BurnRecord& line);
  // The attempt's end is in the record: the journal goes.
  void Finish();
  // The end could not be recorded: the journal stays, noted, for the next start or burn.
  void Leave();

 private:
  std::string path_;
  std::unique_ptr<platform::LockedFile> file_;
  std::string error_;
};

// An attempt whose program ended while its tool went on running: it is not closed until the
// tool has ended.
struct RunningAttempt {
  std::string journalPath;
  BurnRecord last;  // The last line it meant to record: its start, or its time-out line.
  long long toolProcess = 0;
  std::string toolStart;
};

struct Recovery {
  // The attempts whose lines went into the record now, each as its last line reads.
  std::vector<BurnRecord> recovered;
  std::string error;  // When a journal could not be dealt with: why; it stays for next time.
  std::vector<std::string> notices;  // What was mended in the record first.
  // Left open: their tools still run.
  std::vector<RunningAttempt> stillRunning;
  // Journals this station did not write (not signed with its key, or of another computer's
  // lines): never taken in, left where they are.
  std::vector<std::string> foreign;
};
// Moves what this computer's journals left behind by ended programs hold into the record, in
// the order the attempts started; those whose tool still runs stay open.
Recovery RecoverUnfinishedAttempts(const std::string& recordPath);
// What the log and stderr say of it: what was mended, a line for each attempt moved in, each
// whose tool still runs, and why not, when not.
std::vector<std::string> RecoveryLines(const Recovery& recovery);

// Closes an adopted journal once its tool has ended: the lines it meant to record, then its
// end, as the tool's exit code tells it, or 未结束 with the note that the end was not seen.
Recovery CloseFollowedAttempt(const std::string& recordPath, AttemptJournal& journal,
                              std::optional<std::uint32_t> exitCode);

// An attempt that a journal holds and the record does not (yet).
struct WaitingJournal {
  enum class State {
    kLeftBehind,  // Its program ended before the attempt was recorded.
    kUnderWay,    // Its program or its tool still runs.
    // Whether its program still runs cannot be told here (its lock cannot be tried by a reader
    // that may only read), and its tool is not known to have ended.
    kCannotTell,
  };
  std::string path;
  // As its last line reads; its outcome 未结束 unless the journal holds its end.
  BurnRecord attempt;
  State state = State::kLeftBehind;
  bool underWay() const { return state == State::kUnderWay; }
};
// The journals in the record's folder, of this computer or, with allComputers, of every one,
// in the order their attempts started. Read only: nothing is written or moved. A journal that
// its computer's key (its published keys, and for this computer its own) did not sign, or whose
// lines name another computer, is none of them: foreign gets its path.
std::vector<WaitingJournal> WaitingJournals(const std::string& recordPath, bool allComputers,
                                            std::vector<std::string>* foreign = nullptr);

// The attempts that journals hold: those under way, and those their program left behind. Each
// as its last line reads, its outcome 未结束.
std::vector<BurnRecord> JournalledAttempts(const std::string& recordPath, bool allComputers);

// The attempts journals hold, for merging with the record's lines: a line of the same attempt
// (SameAttempt) is the journal's attempt, which counts in its place. The report and history
// merge through this.
class JournalMerge {
 public:
  explicit JournalMerge(std::vector<BurnRecord> attempts);
  // Whether the journals hold line's attempt.
  bool Holds(const BurnRecord& line) const;
  const std::vector<BurnRecord>& attempts() const { return attempts_; }

 private:
  std::vector<BurnRecord> attempts_;
  std::vector<std::string> ids_;  // Sorted: those that carry an identity.
};

}  // namespace q73::record
