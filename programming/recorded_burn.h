// A burn as both front ends make it, from the moment the user asks to the tool's real end:
//
//   1. the HEX file is opened and held, so that nothing changes it until the tool has ended;
//   2. the one programmer seat of the computer is taken, or the burn is refused;
//   3. the held bytes are hashed: the record names what the tool reads;
//   4. the tool is searched for and run; when it outlives the wait, a line goes into the
//      record and the caller is told, and the burn follows the tool to its end;
//   5. the attempt's line goes into the record before anyone is told the outcome.
//
// Nothing escapes as an exception: whatever goes wrong inside becomes a failed burn that
// says why, recorded like any other.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "platform/process_runner.h"
#include "programming/flash_tool.h"
#include "programming/record_format.h"

namespace q73::programming {

struct BurnRequest {
  std::string hexPath;
  std::string parameterFile;  // The import the HEX came from in this run; else empty.
  std::string programFolder;  // Where the tool is looked for first, and Q73_Fit.ini lies.
  std::string searchPath;     // PATH, where the tool is looked for next.
  std::string note;           // For the record's 备注.
  std::chrono::milliseconds wait = kFlashToolWait;
};

struct RecordedBurn {
  BurnOutcome outcome;
  BurnRecord record;  // The attempt's (last) line.
  std::string recordPath;
  bool recorded = false;
  bool pending = false;     // Recorded in the pending file: another program held the record.
  std::string recordError;  // When the line could not be written: why.
  std::string imageError;   // When the burnt bytes could not be kept in images/: why.
  // Whether a line was meant for the record: a burn refused before its start has none.
  bool recordable() const {
    return outcome.kind != BurnOutcome::Kind::kAnotherProgrammer &&
           outcome.kind != BurnOutcome::Kind::kHexFileUnavailable;
  }
};

struct BurnEvents {
  // About once a second while the tool runs, with the seconds since it started.
  std::function<void(int seconds)> tick;
  // Once, when the wait has run out and the tool still runs; its time-out line is in the
  // record (or failed to go in) by then.
  std::function<void(const RecordedBurn& sofar)> stillRunning;
};

RecordedBurn BurnAndRecord(platform::ProcessRunner& runner, const BurnRequest& request,
                           const BurnEvents& events = {});

}  // namespace q73::programming
