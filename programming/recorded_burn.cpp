#include "programming/recorded_burn.h"

#include <algorithm>
#include <exception>

#include "conversion/line_file.h"
#include "conversion/parameter_import.h"
#include "conversion/texts.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/process_watch.h"
#include "platform/sealed_program.h"
#include "platform/sha256.h"
#include "platform/system_error.h"
#include "platform/system_identity.h"
#include "programming/one_programmer.h"
#include "programming/settings.h"
#include "programming/tool_identity.h"
#include "record/burnt_images.h"
#include "record/record_file.h"
#include "record/record_journal.h"
#include "record/record_location.h"
#include "record/texts.h"

namespace q73::programming {

namespace {

using Clock = std::chrono::steady_clock;

// The record's line for the outcome so far.
void Describe(RecordedBurn& burn, const BurnOutcome& outcome, Clock::time_point started) {
  burn.outcome = outcome;
  burn.record.durationMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
  burn.record.outcome = RecordedOutcome(outcome);
  burn.record.exitCode = outcome.exitCode;
  burn.record.toolPath = outcome.toolPath;
  burn.record.lastOutputLine = outcome.lastOutputLine;
}

// The line into the record, noted in the journal first; nothing is told before it is there.
void Record(RecordedBurn& burn, record::AttemptJournal* journal) {
  if (burn.recordPath.empty()) {
    burn.recorded = false;
    return;
  }
  if (journal != nullptr) {
    journal->Expect(burn.record);
  }
  const record::AppendResult appended = record::AppendBurnRecord(burn.recordPath, burn.record);
  burn.recorded = appended.ok;
  burn.pending = appended.pending;
  burn.recordError = appended.error;
  burn.record.chain = appended.chain;
  burn.recordNotices = appended.notices;
}

// Something unforeseen in our own program ended the attempt: a failed burn that says what.
void FailInside(RecordedBurn& burn, const std::string& what, Clock::time_point started) {
  BurnOutcome outcome;
  outcome.kind = BurnOutcome::Kind::kInternalError;
  outcome.detail = what;
  outcome.toolPath = burn.record.toolPath;
  Describe(burn, outcome, started);
  record::AddToNote(burn.record, std::string(kInternalErrorNote) + what);
}

// Why the tool found may not run, from the bytes that then run, fixed from here on
// (sealed_program.h); empty when it may. The record names those bytes, whatever is said of the
// tool: a link on its path leads it elsewhere; when Q73_Fit.ini names the approved versions, only
// those run; and one found through PATH runs only when approved or where nobody but the
// administrators may change it.
std::string RefuseTool(const BurnRequest& request, const FlashToolSearch& tool,
                       const platform::FixedProgram& fixed, RecordedBurn& burn) {
  const std::string& toolPath = *tool.path;
  if (!fixed.link.empty()) {
    return ToolThroughLinkText(toolPath, fixed.link);
  }
  if (!fixed) {
    return ToolNotFixedText(toolPath, platform::SystemErrorText(platform::LastSystemError()));
  }
  const ToolIdentity identity = IdentifyTool(fixed, toolPath);
  burn.record.toolSha256 = identity.sha256;
  burn.record.toolVersion = identity.version;
  if (identity.sha256.empty()) {
    return ToolNotFixedText(toolPath, kToolUnreadable);
  }
  const Settings settings = ReadSettings(request.programFolder);
  if (!settings.problem.empty() && settings.namesApprovedTools) {
    return std::string(kApprovalUnreadable) + settings.problem;
  }
  if (settings.approvedTools) {
    const std::vector<std::string>& approved = *settings.approvedTools;
    return std::find(approved.begin(), approved.end(), identity.sha256) == approved.end()
               ? ToolNotApprovedText(toolPath, identity.sha256)
               : std::string();
  }
  if (tool.onPath && !fixed.administratorsOnly) {
    return ToolOnPathUnsafeText(toolPath, platform::DirectoryOf(toolPath));
  }
  return {};
}

// Where the record goes; returns its folder (empty when none can be told).
std::string StartRecord(RecordedBurn& burn, const BurnRequest& request,
                        std::chrono::system_clock::time_point start) {
  burn.record.startTime = platform::LocalIsoTime(start);
  burn.record.hexPath =
      conversion::KeptPath(request.hexPath, ReadSettings(request.programFolder).recordPaths);
  burn.record.note = request.note;
  burn.record.serial = request.serial;
  burn.record.gtin = request.gtin;
  burn.record.lot = request.lot;
  burn.record.user = platform::UserName();
  burn.record.computer = platform::ComputerName();
  burn.record.attemptId = record::NewAttemptId(start);
  const record::RecordLocation location = LocateRecord(request.programFolder);
  burn.recordPath = location.recordPath();
  burn.recordProblem = location.problem;
  if (burn.recordPath.empty()) {
    burn.recordError = record::kNoUserDataFolder;
  }
  return location.folder;
}

RecordedBurn Burn(platform::ProcessRunner& runner, const BurnRequest& request,
                  const BurnEvents& events) {
  RecordedBurn burn;
  burn.record.hexPath = request.hexPath;
  // Approvals that approve nothing: no tool may run, whichever is found, until they are mended.
  if (const Settings settings = ReadSettings(request.programFolder);
      settings.approvedTools && settings.approvedTools->empty()) {
    burn.outcome.kind = BurnOutcome::Kind::kToolNotApproved;
    burn.outcome.detail = std::string(kNotStarted) + std::string(kNoToolApproved) + "。";
    return burn;
  }
  // Held from here until the tool has ended: nobody replaces it meanwhile.
  const platform::UniqueHandle hexFile = platform::HoldForReading(request.hexPath);
  if (!hexFile) {
    const unsigned long cause = platform::LastSystemError();
    burn.outcome.kind = BurnOutcome::Kind::kHexFileUnavailable;
    burn.outcome.detail =
        platform::IsExistingFile(request.hexPath)
            ? conversion::FileFailure(conversion::kOpenFileFailed, request.hexPath, cause).error
            : std::string(conversion::kNoSuchFile) + request.hexPath;
    return burn;
  }
  const ProgrammerSeat seat = TakeProgrammerSeat(runner);
  if (!seat.taken()) {
    burn.outcome.kind = BurnOutcome::Kind::kAnotherProgrammer;
    burn.outcome.detail = seat.refusal;
    return burn;
  }
  const auto start = std::chrono::system_clock::now();
  const Clock::time_point started = Clock::now();
  const std::string recordFolder = StartRecord(burn, request, start);
  if (!burn.recordPath.empty()) {
    // Attempts an ended program left behind go in before this one; one that cannot go in now
    // stays in its journal for the next start or burn.
    burn.recovery = record::RecoverUnfinishedAttempts(burn.recordPath);
  }
  // The bytes the tool reads: it gets the file only after this, and nobody can change it.
  burn.record.sha256 = platform::Sha256Of(hexFile).value_or("");
  if (!request.expectedSha256.empty() && burn.record.sha256 != request.expectedSha256) {
    burn.outcome.kind = BurnOutcome::Kind::kHexFileChanged;
    burn.outcome.detail = std::string(kHexFileChangedText) + request.hexPath;
    return burn;
  }
  if (!request.parameterFileSha256.empty() && request.parameterFileSha256 == burn.record.sha256) {
    // Imports kept before record_paths=name was set hold whole paths.
    burn.record.parameterFile = conversion::KeptPaths(
        request.parameterFile, ReadSettings(request.programFolder).recordPaths);
  }
  if (!burn.record.sha256.empty() && !recordFolder.empty() &&
      !record::KeepBurntImage(hexFile, burn.record.sha256, recordFolder, burn.imageError)) {
    burn.imageError = std::string(record::kImageNotKept) + burn.imageError;
  }
  const FlashToolSearch tool = FindFlashTool(request.programFolder, request.searchPath);
  // The tool's bytes fixed from their check to its end: what runs is what was hashed.
  platform::FixedProgram fixedTool;
  if (tool.path) {
    fixedTool = platform::FixProgram(*tool.path);
    if (const std::string refusal = RefuseTool(request, tool, fixedTool, burn); !refusal.empty()) {
      burn.outcome.kind = BurnOutcome::Kind::kToolNotApproved;
      burn.outcome.toolPath = *tool.path;
      burn.outcome.detail = refusal;
      return burn;
    }
  }

  // Written down before anything is started, where it outlives this process.
  burn.record.outcome = record::kOutcomeUnfinished;
  burn.record.durationMs = 0;
  record::AttemptJournal journal =
      burn.recordPath.empty() ? record::AttemptJournal()
                              : record::AttemptJournal::Begin(burn.recordPath, burn.record);
  const std::optional<std::string> userFolder = conversion::UserDataFolder();
  const std::string userRecord = record::FallbackRecordPath(burn.recordPath);
  if (!journal.ok() && !userRecord.empty() && !burn.recordPath.empty()) {
    // The record folder takes nothing now: the attempt goes into the fallback folder in the
    // user's own, everyone is told where, and the next append that can write into the record
    // folder moves it there.
    record::AttemptJournal elsewhere = record::AttemptJournal::Begin(userRecord, burn.record);
    if (elsewhere.ok()) {
      burn.recordProblem = std::string(record::kRecordFolderNotWritable) + journal.error();
      burn.recordPath = userRecord;
      journal = std::move(elsewhere);
    }
  }
  if (!journal.ok()) {
    burn.outcome.kind = BurnOutcome::Kind::kRecordUnavailable;
    burn.outcome.detail = std::string(kCannotWriteAttempt) +
                          (burn.recordPath.empty() ? burn.recordError : journal.error());
    return burn;
  }

  // From here the attempt is in its journal: whatever goes wrong ends in its line.
  try {
    BurnWatch watch;
    // Should this program end before the tool, a later start can tell that it still writes.
    watch.toolStarted = [&journal](long long processId) {
      journal.NoteTool(processId, platform::ProcessStart(processId));
    };
    watch.tick = events.tick;
    watch.stillRunning = [&](const BurnOutcome& sofar) {
      Describe(burn, sofar, started);
      Record(burn, &journal);
      if (events.stillRunning) {
        events.stillRunning(burn);
      }
    };
    if (events.started) {
      events.started();
    }
    const BurnOutcome outcome = BurnHexFile(runner, tool, request.hexPath, userFolder.value_or(""),
                                            request.wait, watch, &fixedTool.file);
    Describe(burn, outcome, started);
    if (outcome.endedAfterWait) {
      record::AddToNote(burn.record, EndedAfterWaitNote(request.wait));
    }
  } catch (const std::exception& error) {
    FailInside(burn, error.what(), started);
  } catch (...) {
    FailInside(burn, std::string(kUnknownError), started);
  }
  Record(burn, &journal);
  if (burn.recorded) {
    journal.Finish();
  } else {
    burn.journalPath = journal.path();
    journal.Leave();
  }
  return burn;
}

// Whatever went wrong in our own program: a failed burn that says what, recorded if the
// record can still be written.
RecordedBurn FailedInside(const BurnRequest& request, const std::string& what) {
  RecordedBurn burn;
  burn.outcome.kind = BurnOutcome::Kind::kInternalError;
  burn.outcome.detail = what;
  try {
    StartRecord(burn, request, std::chrono::system_clock::now());
    burn.record.outcome = RecordedOutcome(burn.outcome);
    burn.record.note = std::string(kInternalErrorNote) + what;
    Record(burn, nullptr);
  } catch (...) {
    burn.recorded = false;
    burn.recordError = kInternalErrorNote;
  }
  return burn;
}

}  // namespace

std::string RecordedOutcome(const BurnOutcome& outcome) {
  switch (outcome.kind) {
    case BurnOutcome::Kind::kSucceeded:
      return std::string(record::kOutcomeSucceeded);
    case BurnOutcome::Kind::kStillRunning:
      return std::string(record::kOutcomeTimedOut);
    case BurnOutcome::Kind::kToolNotFound:
      return std::string(record::kOutcomeToolNotFound);
    case BurnOutcome::Kind::kLaunchFailed:
      return std::string(record::kOutcomeCannotStart);
    case BurnOutcome::Kind::kToolFailed:
    case BurnOutcome::Kind::kKilled:
    case BurnOutcome::Kind::kInternalError:
    case BurnOutcome::Kind::kAnotherProgrammer:  // Never recorded: nothing was started.
    case BurnOutcome::Kind::kHexFileUnavailable:
    case BurnOutcome::Kind::kHexFileChanged:
    case BurnOutcome::Kind::kRecordUnavailable:
    case BurnOutcome::Kind::kToolNotApproved:
      break;
  }
  return std::string(record::kOutcomeFailed);
}

RecordedBurn BurnAndRecord(platform::ProcessRunner& runner, const BurnRequest& request,
                           const BurnEvents& events) {
  try {
    return Burn(runner, request, events);
  } catch (const std::exception& error) {
    return FailedInside(request, error.what());
  } catch (...) {
    return FailedInside(request, std::string(kUnknownError));
  }
}

}  // namespace q73::programming
