// q73fit: the command-line front end, for automation and for systems without the window.
#include <string>
#include <vector>

#include "cli/command_table.h"
#include "cli/exit_codes.h"
#include "cli/texts.h"
#include "platform/console.h"
#include "platform/paths.h"
#include "programming/settings.h"
#include "programming/texts.h"
#include "record/record_format.h"
#include "record/record_journal.h"
#include "record/record_location.h"

#ifdef _WIN32
#include "platform/system_library_win32.h"
#include "platform/utf16_win32.h"
#endif

namespace {

using namespace q73::cli;
using q73::platform::WriteError;
using q73::platform::WriteOut;

int UsageError(const std::string& what, const std::string& usage) {
  WriteError("q73fit: " + what + "\n" + usage + "\n");
  return kExitUsage;
}

// Attempts that a program ended during a burn left unrecorded go into the record at every
// start, so that the record is whole before anything reads or adds to it. False when one could
// not go in.
bool RecordWhatWasLeftUnfinished() {
  const std::string recordPath =
      q73::programming::LocateRecord(q73::platform::ProgramFolder().value_or("")).recordPath();
  if (recordPath.empty()) {
    return true;
  }
  const q73::record::Recovery recovery = q73::record::RecoverUnfinishedAttempts(recordPath);
  for (const std::string& line : q73::record::RecoveryLines(recovery)) {
    WriteError(line + "\n");
  }
  return recovery.error.empty();
}

int RunCommand(const std::vector<std::string>& words) {
  const std::vector<CommandSpec>& commands = CommandTable();
  if (words.empty()) {
    return UsageError(std::string(kNoCommand), ProgramHelp(commands));
  }
  if (words[0] == "--help" || words[0] == "-h" || words[0] == "help") {
    WriteOut(ProgramHelp(commands));
    return kExitOk;
  }
  if (words[0] == "--version") {
    WriteOut(std::string(kVersion) + "\n");
    return kExitOk;
  }
  // A command of two words ("lot open") before one of the first word alone ("lot").
  const CommandSpec* found = nullptr;
  size_t named = 1;
  for (const CommandSpec& command : commands) {
    if (words.size() > 1 && command.name == words[0] + " " + words[1]) {
      found = &command;
      named = 2;
      break;
    }
    if (found == nullptr && command.name == words[0]) {
      found = &command;
    }
  }
  if (found != nullptr) {
    const CommandSpec& command = *found;
    const ParsedCommandLine parsed =
        ParseArguments(command, std::vector<std::string>(words.begin() + named, words.end()));
    if (parsed.help) {
      WriteOut(CommandHelp(command));
      return kExitOk;
    }
    if (!parsed.error.empty()) {
      return UsageError(parsed.error, UsageLine(command));
    }
    // Whatever the command did, the record misses what it should hold when an attempt left
    // unrecorded could not go in.
    const bool recorded = command.leavesRecordAlone || RecordWhatWasLeftUnfinished();
    const int exitCode = command.run(parsed.arguments);
    return recorded || exitCode == kExitUsage ? exitCode : kExitNotRecorded;
  }
  return UsageError(std::string(kUnknownCommand) + words[0], ProgramHelp(commands));
}

// Whatever escapes a command is a failure that says what, never a crash or another code; output
// that did not get where it was sent (a full disk) is no success either.
int Run(const std::vector<std::string>& words) {
  try {
    const int exitCode = RunCommand(words);
    if (q73::platform::OutputFailed() && exitCode == kExitOk) {
      WriteError(std::string(kOutputFailed) + "\n");
      return kExitFailed;
    }
    return exitCode;
  } catch (const std::exception& error) {
    WriteError(std::string(kInternalError) + error.what() + "\n");
  } catch (...) {
    WriteError(std::string(kInternalError) + "\n");
  }
  return kExitFailed;
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
  q73::platform::LoadLibrariesFromSystemOnly();  // Before anything loads one.
  std::vector<std::string> words = q73::platform::Utf8Arguments(argc, argv);
  if (!words.empty()) {
    words.erase(words.begin());  // The program itself.
  }
  return Run(words);
}
#else
int main(int argc, char** argv) {
  return Run(std::vector<std::string>(argv + 1, argv + argc));
}
#endif
