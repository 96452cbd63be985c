// A burn as both front ends make it, from the moment the user asks to the tool's real end:
//
//   1. the HEX file is opened and held, so that nothing changes it until the tool has ended;
//   2. the one programmer seat of the computer is taken, or the burn is refused;
//   3. attempts that an ended program left unrecorded go into the record first;
//   4. the held bytes are hashed: the record names what the tool reads, and a burn whose
//      bytes are not those the caller checked is refused;
//   5. the attempt is written into its journal beside the record, or the burn is refused;
//   6. the tool is searched for and run; when it outlives the wait, a line goes into the
//      record and the caller is told, and the burn follows the tool to its end;
//   7. the attempt's line goes into the record before anyone is told the outcome.
//
// Nothing escapes as an exception: whatever goes wrong inside becomes a failed burn that
// says why, recorded like any other.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/process_runner.h"
#include "programming/flash_tool.h"
#include "record/record_format.h"
#include "record/record_journal.h"

namespace q73::programming {

struct BurnRequest {
  std::string hexPath;
  // The import the HEX came from and the SHA-256 of what that import wrote: the record names
  // the parameter file only when the burnt bytes are those.
  std::string parameterFile;
  std::string parameterFileSha256;
  // When not empty: the SHA-256 of the bytes the caller checked (and the user confirmed); other
  // bytes are not burnt.
  std::string expectedSha256;
  // The device burnt, as far as the user told: its serial number, and from its UDI barcode
  // its GTIN and lot; empty when not told.
  std::string serial;
  std::string gtin;
  std::string lot;
  std::string programFolder;  // Where the tool is looked for first, and Q73_Fit.ini lies.
  std::string searchPath;     // PATH, where the tool is looked for next.
  std::string note;           // For the record's 备注.
  std::chrono::milliseconds wait = kFlashToolWait;
};

struct RecordedBurn {
  BurnOutcome outcome;
  record::BurnRecord record;  // The attempt's (last) line.
  std::string recordPath;
  bool recorded = false;
  bool pending = false;     // Recorded in the pending file: another program held the record.
  std::string recordError;  // When the line could not be written: why.
  // When the line could not be written, and waits in the attempt's journal for the next start
  // or burn: the journal.
  std::string journalPath;
  // When the record could not go where Q73_Fit.ini says: why, and it went to recordPath.
  std::string recordProblem;
  std::string imageError;  // When the burnt bytes could not be kept in images/: why.
  // Attempts that an ended program had left unrecorded, now in the record (or why not).
  record::Recovery recovery;
  // What was mended in the record before the attempt's last line went in (a torn line cut).
  std::vector<std::string> recordNotices;
  // Whether a line was meant for the record: a burn refused before its start has none.
  bool recordable() const { return !outcome.refused(); }
  // Whether every line that belongs in the record is there: this attempt's, when it has one,
  // and those of the attempts left unrecorded before it. Without them no burn is a success.
  bool fullyRecorded() const { return (!recordable() || recorded) && recovery.error.empty(); }
};

struct BurnEvents {
  // Once, right before the tool starts: nothing refused the burn.
  std::function<void()> started;
  // About once a second while the tool runs, with the seconds since it started.
  std::function<void(int seconds)> tick;
  // Once, when the wait has run out and the tool still runs; its time-out line is in the
  // record (or failed to go in) by then.
  std::function<void(const RecordedBurn& sofar)> stillRunning;
};

// The record's outcome of a burn: 成功, 失败, 超时, 找不到工具 or 无法启动.
std::string RecordedOutcome(const BurnOutcome& outcome);

RecordedBurn BurnAndRecord(platform::ProcessRunner& runner, const BurnRequest& request,
                           const BurnEvents& events = {});

}  // namespace q73::programming
