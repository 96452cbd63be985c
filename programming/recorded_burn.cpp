#include "programming/recorded_burn.h"

#include <exception>

#include "conversion/line_file.h"
#include "conversion/parameter_import.h"
#include "conversion/texts.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/sha256.h"
#include "platform/system_error.h"
#include "platform/system_identity.h"
#include "programming/burnt_images.h"
#include "programming/one_programmer.h"
#include "programming/record_file.h"
#include "programming/record_location.h"
#include "programming/tool_identity.h"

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

void Record(RecordedBurn& burn) {
  if (burn.recordPath.empty()) {
    burn.recorded = false;
    return;
  }
  const AppendResult appended = AppendBurnRecord(burn.recordPath, burn.record);
  burn.recorded = appended.ok;
  burn.pending = appended.pending;
  burn.recordError = appended.error;
}

// Where the record goes; returns its folder (empty when none can be told).
std::string StartRecord(RecordedBurn& burn, const BurnRequest& request,
                        std::chrono::system_clock::time_point start) {
  burn.record.startTime = platform::LocalIsoTime(start);
  burn.record.hexPath = request.hexPath;
  burn.record.parameterFile = request.parameterFile;
  burn.record.note = request.note;
  burn.record.user = platform::UserName();
  burn.record.computer = platform::ComputerName();
  const RecordLocation location = LocateRecord(request.programFolder);
  burn.recordPath = location.recordPath();
  if (burn.recordPath.empty()) {
    burn.recordError = kNoUserDataFolder;
  }
  return location.folder;
}

RecordedBurn Burn(platform::ProcessRunner& runner, const BurnRequest& request,
                  const BurnEvents& events) {
  RecordedBurn burn;
  burn.record.hexPath = request.hexPath;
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
  // The bytes the tool reads: it gets the file only after this, and nobody can change it.
  burn.record.sha256 = platform::Sha256Of(hexFile).value_or("");
  if (!burn.record.sha256.empty() && !recordFolder.empty() &&
      !KeepBurntImage(hexFile, burn.record.sha256, recordFolder, burn.imageError)) {
    burn.imageError = std::string(kImageNotKept) + burn.imageError;
  }

  BurnWatch watch;
  watch.tick = events.tick;
  watch.stillRunning = [&](const BurnOutcome& sofar) {
    Describe(burn, sofar, started);
    Record(burn);
    if (events.stillRunning) {
      events.stillRunning(burn);
    }
  };
  const FlashToolSearch tool = FindFlashTool(request.programFolder, request.searchPath);
  if (tool.path) {
    const ToolIdentity identity = IdentifyTool(*tool.path);
    burn.record.toolSha256 = identity.sha256;
    burn.record.toolVersion = identity.version;
  }
  const BurnOutcome outcome =
      BurnHexFile(runner, tool, request.hexPath, conversion::UserDataFolder().value_or(""),
                  request.wait, watch);
  Describe(burn, outcome, started);
  if (outcome.endedAfterWait) {
    burn.record.note += (burn.record.note.empty() ? "" : "; ") + EndedAfterWaitNote(request.wait);
  }
  Record(burn);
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
    Record(burn);
  } catch (...) {
    burn.recorded = false;
    burn.recordError = kInternalErrorNote;
  }
  return burn;
}

}  // namespace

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
