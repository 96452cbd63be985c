// q73fit burn: a HEX file into the device, as the window burns it, recorded the same way.
#include <optional>

#include "cli/command_paths.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/texts.h"
#include "conversion/texts.h"
#include "platform/console.h"
#include "platform/interrupts.h"
#include "platform/paths.h"
#include "programming/burn_checks.h"
#include "programming/device_serial.h"
#include "programming/flash_tool.h"
#include "programming/label_rules.h"
#include "programming/recorded_burn.h"
#include "programming/settings.h"
#include "record/record_file.h"
#include "record/record_journal.h"
#include "record/record_location.h"
#include "record/texts.h"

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
    case Kind::kToolNotApproved:
      return kExitToolMissing;
    case Kind::kAnotherProgrammer:
      return kExitAnotherProgrammer;
    default:
      return kExitFailed;
  }
}

// Where the attempt's line went, when not simply into the record the settings name.
void ReportRecord(const programming::RecordedBurn& burn) {
  for (const std::string& notice : burn.recordNotices) {
    WriteError(notice + "\n");
  }
  if (!burn.recordProblem.empty()) {
    WriteError(std::string(record::kRecordWentElsewhere) + burn.recordPath + "(" +
               burn.recordProblem + ")\n");
  }
  if (!burn.recorded) {
    WriteError(std::string(record::kRecordFailed) + burn.recordPath + "\n" + burn.recordError +
               "\n");
    if (!burn.journalPath.empty()) {
      WriteError(std::string(record::kEndKeptInJournal) + burn.journalPath + "\n");
    }
  } else if (burn.pending) {
    WriteError(std::string(record::kRecordKeptBeside) + record::PendingPath(burn.recordPath) +
               "\n");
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
  // The device, as the window's field would take it, by the labels' rules of Q73_Fit.ini.
  const programming::Settings settings = programming::ReadSettings(programFolder);
  const programming::LabelRules rules = programming::LabelRulesOf(settings);
  std::optional<programming::DeviceSerial> device;
  if (const std::optional<std::string> serial = arguments.Value("--serial")) {
    const programming::SerialReading reading = programming::ReadDeviceSerial(*serial, rules);
    if (!reading.error.empty()) {
      WriteError("q73fit: --serial " + reading.error + "\n");
      // A pattern that is no regular expression is the settings' fault, not the caller's.
      return rules.patternProblem.empty() ? kExitUsage : kExitFailed;
    }
    device = reading.device;
  }
  if (!device && settings.serial == programming::SerialRule::kRequired) {
    WriteError(std::string(kSerialRequiredHere) + "\n");
    return kExitUsage;
  }
  // What the window would look at before the burn, and ask about.
  programming::BurnCheckRequest checkRequest;
  checkRequest.hexPath = hexPath;
  checkRequest.templatePath = BesideThisProgram(conversion::kTemplateFileName);
  checkRequest.device = device;
  const record::RecordLocation location = programming::LocateRecord(programFolder);
  checkRequest.recordFolder = location.folder;
  // A station working on a lot burns only the lot's devices, with its HEX file, up to its target.
  checkRequest.lot = settings.lot;
  if (const std::optional<std::string> asked = arguments.Value("--lot")) {
    if (asked->empty()) {
      WriteError("q73fit: " + EmptyValueText("--lot") + "\n");
      return kExitUsage;
    }
    if (!settings.lot.empty() && *asked != settings.lot) {
      WriteError(programming::StationPinnedToLotText(settings.lot) + "\n");
      return kExitWouldAsk;
    }
    checkRequest.lot = *asked;
  }
  checkRequest.recordFolderProblem = location.problem;
  const programming::BurnCheck check = programming::CheckBeforeBurn(checkRequest);
  if (!check.error.empty()) {
    WriteError(check.error + "\n");
    return kExitFailed;
  }
  if (!check.lotRefusal.empty()) {
    WriteError(std::string(programming::kNotBurnt) + check.lotRefusal + "\n");
    return kExitWouldAsk;
  }
  if (!check.doubts.empty() && !arguments.Has("--yes")) {
    for (const std::string& doubt : check.doubts) {
      WriteError(doubt + "\n");
    }
    WriteError(std::string(kWouldAsk) + "\n");
    return kExitWouldAsk;
  }
  programming::BurnRequest request = programming::BurnOfChecked(hexPath, check, device);
  const bool onTerminal = platform::ErrorIsTerminal();
  bool ticked = false;
  auto clearSeconds = [&] {
    if (ticked) {
      platform::RewriteErrorLine("");  // The seconds line goes.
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
      platform::RewriteErrorLine(ToolRunsForText(seconds));
      ticked = true;
    };
  }
  events.stillRunning = [&](const programming::RecordedBurn& sofar) {
    clearSeconds();
    for (const std::string& notice : sofar.recordNotices) {
      WriteError(notice + "\n");
    }
    WriteError(programming::StillRunningLine(sofar.outcome.wait) + std::string(kWaitingForTheEnd) +
               "\n");
  };
  platform::SystemProcessRunner runner;
  request.programFolder = programFolder;
  request.searchPath = searchPath;
  const programming::RecordedBurn burn = programming::BurnAndRecord(runner, request, events);
  holdOff.reset();
  clearSeconds();
  const programming::BurnOutcome& outcome = burn.outcome;
  for (const std::string& line : record::RecoveryLines(burn.recovery)) {
    WriteError(line + "\n");
  }
  // No success, nor any other outcome, stands for a burn whose evidence is not all there.
  const int exitCode = burn.fullyRecorded() ? ExitCodeOf(outcome) : kExitNotRecorded;
  if (outcome.refused()) {
    WriteError(outcome.detail + "\n");
    return exitCode;
  }
  if (!burn.imageError.empty()) {
    WriteError(burn.imageError + "\n");
  }
  WriteOut(programming::BurnResultLine(outcome, hexPath) + "\n");
  for (const std::string& line : programming::FailureLines(outcome)) {
    WriteError(line + "\n");
  }
  ReportRecord(burn);
  return exitCode;
}

}  // namespace q73::cli
