// q73fit burn: a HEX file into the device, as the window burns it, recorded the same way.
#include <optional>

#include "cli/command_paths.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/texts.h"
#include "platform/console.h"
#include "platform/interrupts.h"
#include "platform/paths.h"
#include "programming/flash_tool.h"
#include "programming/record_file.h"
#include "programming/recorded_burn.h"

namespace q73::cli {

namespace {

using platform::WriteError;
using platform::WriteOut;

int ExitCodeOf(const programming::BurnOutcome& outcome) {
  using Kind = programming::BurnOutcome::Kind;
  switch (outcome.kind) {
    case Kind::kSucceeded:
      return kExitOk;
    case Kind::kToolNotFound:
    case Kind::kLaunchFailed:
      return kExitToolMissing;
    case Kind::kAnotherProgrammer:
      return kExitAnotherProgrammer;
    default:
      return kExitFailed;
  }
}

// Where the attempt's line went, when not simply into the record the settings name.
void ReportRecord(const programming::RecordedBurn& burn) {
  if (!burn.recordProblem.empty()) {
    WriteError(std::string(programming::kRecordWentElsewhere) + burn.recordPath + "(" +
               burn.recordProblem + ")\n");
  }
  if (!burn.recorded) {
    WriteError(std::string(programming::kRecordFailed) + burn.recordPath + "\n" + burn.recordError +
               "\n");
    if (!burn.journalPath.empty()) {
      WriteError(std::string(programming::kEndKeptInJournal) + burn.journalPath + "\n");
    }
  } else if (burn.pending) {
    WriteError(std::string(programming::kRecordKeptBeside) +
               programming::PendingPath(burn.recordPath) + "\n");
  }
}

}  // namespace

int RunBurn(const Arguments& arguments) {
  const std::string hexPath = FullPath(arguments[0]);
  const std::string programFolder = platform::ProgramFolder().value_or("");
  const std::string searchPath = platform::EnvironmentVariable("PATH").value_or("");
  if (arguments.Has("--dry-run")) {
    const programming::FlashToolSearch tool = programming::FindFlashTool(programFolder, searchPath);
    WriteOut((tool.path ? *tool.path : std::string(kNoTool)) + "\n" +
             programming::ComposeToolParameters(hexPath) + "\n");
    return tool.path ? kExitOk : kExitToolMissing;
  }
  const bool onTerminal = platform::ErrorIsTerminal();
  bool ticked = false;
  auto clearSeconds = [&] {
    if (ticked) {
      WriteError("\r" + std::string(40, ' ') + "\r");  // The seconds line goes.
      ticked = false;
    }
  };
  // From the tool's start until its end is recorded, nothing ends q73fit half-way.
  std::optional<platform::HoldOffInterrupts> holdOff;
  programming::BurnEvents events;
  events.started = [&] {
    holdOff.emplace(std::string(kBurnGoesOn));
    WriteOut(std::string(programming::kBurnStarted) + hexPath + "\n");
  };
  if (onTerminal) {
    events.tick = [&](int seconds) {
      WriteError("\r");
      WriteError(ToolRunsForText(seconds));
      ticked = true;
    };
  }
  events.stillRunning = [&](const programming::RecordedBurn& sofar) {
    clearSeconds();
    WriteError(programming::StillRunningLine(sofar.outcome.wait) + std::string(kWaitingForTheEnd) +
               "\n");
  };
  platform::SystemProcessRunner runner;
  programming::BurnRequest request;
  request.hexPath = hexPath;
  request.programFolder = programFolder;
  request.searchPath = searchPath;
  const programming::RecordedBurn burn = programming::BurnAndRecord(runner, request, events);
  holdOff.reset();
  clearSeconds();
  const programming::BurnOutcome& outcome = burn.outcome;
  for (const programming::BurnRecord& record : burn.recovered) {
    WriteError(programming::RecoveredAttemptText(record.startTime, record.hexPath, record.outcome) +
               "\n");
  }
  if (outcome.refused()) {
    WriteError(outcome.detail + "\n");
    return ExitCodeOf(outcome);
  }
  if (!burn.imageError.empty()) {
    WriteError(burn.imageError + "\n");
  }
  WriteOut(programming::BurnResultLine(outcome, hexPath) + "\n");
  for (const std::string& line : programming::FailureLines(outcome)) {
    WriteError(line + "\n");
  }
  ReportRecord(burn);
  return ExitCodeOf(outcome);
}

}  // namespace q73::cli
