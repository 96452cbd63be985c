// q73fit: the command-line front end, for automation and for systems without the window.
#include <CLI/CLI.hpp>

#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/texts.h"
#include "platform/console.h"

#ifdef _WIN32
#include "platform/utf16_win32.h"
#endif

namespace {

int RunCommand(int argc, char** argv) {
  using namespace q73::cli;
  CLI::App app{"q73fit: parameter import and burning for the Q73 hearing aid", "q73fit"};
  app.set_version_flag("--version", "q73fit 1.0.0.1");
  app.require_subcommand(1);

  ImportOptions import;
  CLI::App* importCommand = app.add_subcommand(
      "import", "Convert a Sonavia parameter text file into dst_q73_parameters.hex");
  importCommand->add_option("PARAMS", import.parameterFile, "Parameter text file")->required();
  importCommand->add_option("--template", import.templateFile,
                            "Template HEX file (default: q73_parameters.hex beside q73fit)");
  importCommand->add_option("--output", import.outputFile,
                            "Output HEX file (default: dst_q73_parameters.hex beside q73fit)");

  std::string recordsFile;
  CLI::App* recordsCommand = app.add_subcommand(
      "records", "Print the parameter records an import would use; nothing is written");
  recordsCommand->add_option("PARAMS", recordsFile, "Parameter text file")->required();

  std::string burnFile;
  bool dryRun = false;
  CLI::App* burnCommand =
      app.add_subcommand("burn", "Program a HEX file into the device with flashloader.exe");
  burnCommand->add_option("HEX", burnFile, "HEX file to burn")->required();
  burnCommand->add_flag("--dry-run", dryRun,
                        "Print the tool that would run and its parameters; run nothing");

  std::string checkFile;
  CLI::App* checkCommand = app.add_subcommand("check", "Check that a file is valid Intel HEX");
  checkCommand->add_option("HEX", checkFile, "HEX file to check")->required();

  std::string showFile;
  bool showJson = false;
  CLI::App* showCommand = app.add_subcommand(
      "show", "Print the six memories of a HEX file (or of a burnt image, by its SHA-256)");
  showCommand->add_option("HEX", showFile, "HEX file, or the SHA-256 of a burnt image")->required();
  showCommand->add_flag("--json", showJson, "One JSON object instead of a table");

  std::string diffFirst, diffSecond;
  bool diffJson = false;
  CLI::App* diffCommand = app.add_subcommand(
      "diff", "Print the bytes in which the six memories of two HEX files differ");
  diffCommand->add_option("A", diffFirst, "HEX file, or the SHA-256 of a burnt image")->required();
  diffCommand->add_option("B", diffSecond, "HEX file, or the SHA-256 of a burnt image")->required();
  diffCommand->add_flag("--json", diffJson, "A JSON array instead of lines");

  HistoryOptions history;
  CLI::App* historyCommand =
      app.add_subcommand("history", "Print this computer's burn record: every burn attempt");
  historyCommand->add_flag("--today", history.todayOnly, "Only today's attempts");
  historyCommand->add_flag("--json", history.json, "One JSON object per line instead of a table");
  historyCommand->add_flag("--all", history.allComputers,
                           "Every computer's record in the record folder, in time order");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // Help and version are "errors" to CLI11 that exit with 0.
    const int code = app.exit(error);
    return code == 0 ? kExitOk : kExitUsage;
  }

  if (*importCommand)
    return RunImport(import);
  if (*recordsCommand)
    return RunRecords(recordsFile);
  if (*burnCommand)
    return RunBurn(burnFile, dryRun);
  if (*checkCommand)
    return RunCheck(checkFile);
  if (*showCommand)
    return RunShow(showFile, showJson);
  if (*diffCommand)
    return RunDiff(diffFirst, diffSecond, diffJson);
  if (*historyCommand)
    return RunHistory(history);
  return kExitUsage;
}

// Whatever escapes a command is a failure that says what, never a crash or another code.
int Run(int argc, char** argv) {
  try {
    return RunCommand(argc, argv);
  } catch (const std::exception& error) {
    q73::platform::WriteError(std::string(q73::cli::kInternalError) + error.what() + "\n");
  } catch (...) {
    q73::platform::WriteError(std::string(q73::cli::kInternalError) + "\n");
  }
  return q73::cli::kExitFailed;
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** wideArgv) {
  std::vector<std::string> arguments = q73::platform::Utf8Arguments(argc, wideArgv);
  std::vector<char*> argv;
  for (std::string& argument : arguments) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);
  return Run(argc, argv.data());
}
#else
int main(int argc, char** argv) {
  return Run(argc, argv);
}
#endif
