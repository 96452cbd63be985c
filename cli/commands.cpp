#include "cli/commands.h"

#include <optional>

#include "cli/exit_codes.h"
#include "conversion/intel_hex_reader.h"
#include "conversion/memory_sections.h"
#include "conversion/parameter_conversion.h"
#include "conversion/parameter_import.h"
#include "conversion/parameter_text_file.h"
#include "conversion/texts.h"
#include "platform/console.h"
#include "platform/paths.h"
#include "programming/flash_tool.h"

namespace q73::cli {

namespace {

using platform::WriteError;
using platform::WriteOut;

std::string BesideThisProgram(std::string_view fileName) {
  return platform::ProgramFolder().value_or("") + std::string(fileName);
}

// The path as the user should see it in a log line: absolute.
std::string FullPath(const std::string& path) {
  if (platform::IsAbsolutePath(path)) {
    return path;
  }
  std::string directory = platform::CurrentDirectory().value_or("");
  if (!directory.empty() && directory.back() != platform::kPathSeparator) {
    directory.push_back(platform::kPathSeparator);
  }
  return directory + path;
}

void ReportRejection(const conversion::SectionRejection& rejection) {
  WriteError(conversion::SectionKey(rejection.section) + " " +
             std::string(conversion::kWrongFormatCaption) + ": " + rejection.valueList + "\n");
}

// The records of a parameter file, with each rejected section reported on stderr.
std::optional<conversion::ParameterRecordList> LoadRecords(const std::string& parameterFile) {
  const conversion::ParameterText text = conversion::ReadParameterTextFile(parameterFile);
  if (!text.ok) {
    WriteError(text.error + "\n");
    return std::nullopt;
  }
  conversion::ParameterRecordList list = conversion::CollectParameterRecords(text.text);
  if (!list.ok) {
    WriteError(list.error + "\n");
    return std::nullopt;
  }
  for (const conversion::SectionRejection& rejection : list.rejections) {
    ReportRejection(rejection);
  }
  return list;
}

}  // namespace

int RunImport(const ImportOptions& options) {
  conversion::ImportFiles files;
  files.parameterFile = options.parameterFile;
  files.templateFile = options.templateFile.empty()
                           ? BesideThisProgram(conversion::kTemplateFileName)
                           : FullPath(options.templateFile);
  files.outputFile = options.outputFile.empty()
                         ? conversion::DefaultOutputPath(platform::ProgramFolder().value_or(""))
                         : FullPath(options.outputFile);
  const conversion::ImportResult imported = conversion::ImportParameterFile(files, ReportRejection);
  if (!imported.ok) {
    WriteError(imported.error + "\n");
    return kExitFailed;
  }
  WriteOut(std::string(conversion::kHexFileGenerated) + files.outputFile + "\n");
  return imported.rejectedSections == 0 ? kExitOk : kExitRejected;
}

int RunRecords(const std::string& parameterFile) {
  const std::optional<conversion::ParameterRecordList> list = LoadRecords(parameterFile);
  if (!list) {
    return kExitFailed;
  }
  std::string text;
  for (const std::string& record : list->records) {
    text += record + "\n";
  }
  WriteOut(text);
  return list->rejections.empty() ? kExitOk : kExitRejected;
}

int RunBurn(const std::string& hexFile, bool dryRun) {
  const std::string hexPath = FullPath(hexFile);
  const programming::FlashToolSearch tool = programming::FindFlashTool(
      platform::ProgramFolder().value_or(""), platform::EnvironmentVariable("PATH").value_or(""));
  if (dryRun) {
    WriteOut((tool.path ? *tool.path : "找不到 " + std::string(programming::kFlashToolName)) +
             "\n" + programming::ComposeToolParameters(hexPath) + "\n");
    return tool.path ? kExitOk : kExitToolMissing;
  }
  WriteOut(std::string(programming::kBurnStarted) + hexPath + "\n");
  platform::SystemProcessRunner runner;
  programming::BurnTicker ticker;
  if (platform::ErrorIsTerminal()) {
    ticker = [](int seconds) {
      WriteError("\r" + std::string(programming::kFlashToolName) + " 已运行 " +
                 std::to_string(seconds) + " 秒");
    };
  }
  const programming::BurnOutcome outcome =
      programming::BurnHexFile(runner, tool, hexPath, programming::kFlashToolWait, ticker);
  if (ticker && outcome.kind != programming::BurnOutcome::Kind::kToolNotFound &&
      outcome.kind != programming::BurnOutcome::Kind::kLaunchFailed) {
    WriteError("\r" + std::string(40, ' ') + "\r");  // The seconds line goes.
  }
  WriteOut(programming::BurnResultLine(outcome, hexPath) + "\n");
  for (const std::string& line : programming::FailureLines(outcome)) {
    WriteError(line + "\n");
  }
  using Kind = programming::BurnOutcome::Kind;
  switch (outcome.kind) {
    case Kind::kSucceeded:
      return kExitOk;
    case Kind::kToolNotFound:
    case Kind::kLaunchFailed:
      return kExitToolMissing;
    default:
      return kExitFailed;
  }
}

int RunCheck(const std::string& hexFile) {
  const conversion::HexImage image = conversion::ReadIntelHexFile(hexFile);
  std::string report;
  for (const conversion::HexProblem& problem : image.problems) {
    report += hexFile + ":" + std::to_string(problem.line) + ": " + problem.message + "\n";
  }
  WriteError(report);
  return image.valid() ? kExitOk : kExitFailed;
}

}  // namespace q73::cli
