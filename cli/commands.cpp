#include "cli/commands.h"

#include <optional>

#include "cli/exit_codes.h"
#include "conversion/intel_hex_reader.h"
#include "conversion/memory_sections.h"
#include "conversion/messages.h"
#include "conversion/parameter_conversion.h"
#include "conversion/parameter_text_file.h"
#include "conversion/template_patch.h"
#include "platform/console.h"
#include "platform/paths.h"
#include "programming/flash_tool.h"

namespace q73::cli {

namespace {

using platform::WriteError;
using platform::WriteOut;

std::string BesideThisProgram(const char* fileName) {
  return platform::DirectoryOf(platform::ExecutablePath()) + fileName;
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
    WriteError(conversion::SectionKey(rejection.section) + " " +
               std::string(conversion::kWrongFormatCaption) + ": " + rejection.valueList + "\n");
  }
  return list;
}

}  // namespace

int RunImport(const ImportOptions& options) {
  const std::optional<conversion::ParameterRecordList> list = LoadRecords(options.parameterFile);
  if (!list) {
    return kExitFailed;
  }
  const std::string templateFile = options.templateFile.empty()
                                       ? BesideThisProgram("q73_parameters.hex")
                                       : FullPath(options.templateFile);
  const std::string outputFile = options.outputFile.empty()
                                     ? BesideThisProgram("dst_q73_parameters.hex")
                                     : FullPath(options.outputFile);
  const conversion::PatchResult patched =
      conversion::PatchTemplateFile(templateFile, outputFile, list->records);
  if (!patched.ok) {
    WriteError(patched.error + "\n");
    return kExitFailed;
  }
  WriteOut(std::string(conversion::kHexFileGenerated) + outputFile + "\n");
  return list->rejections.empty() ? kExitOk : kExitRejected;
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
  const std::optional<std::string> tool = programming::FindFlashToolForThisProgram();
  if (dryRun) {
    WriteOut((tool ? *tool : "找不到 flashloader.exe") + "\n" +
             programming::ComposeToolParameters(hexPath) + "\n");
    return tool ? kExitOk : kExitToolMissing;
  }
  WriteOut(std::string(programming::kBurnStarted) + hexPath + "\n");
  platform::SystemProcessRunner runner;
  const programming::BurnOutcome outcome = programming::BurnHexFile(runner, tool, hexPath);
  WriteOut(programming::BurnResultLine(outcome, hexPath) + "\n");
  if (!outcome.succeeded()) {
    WriteError(programming::DescribeBurnOutcome(outcome) + "\n");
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
