// q73fit import and q73fit records: a Sonavia parameter file into the template, or only the
// records it would give.
#include <optional>

#include "cli/command_paths.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "conversion/memory_sections.h"
#include "conversion/parameter_conversion.h"
#include "conversion/parameter_import.h"
#include "conversion/parameter_text_file.h"
#include "conversion/texts.h"
#include "platform/console.h"
#include "platform/paths.h"
#include "programming/settings.h"

namespace q73::cli {

namespace {

using platform::WriteError;
using platform::WriteOut;

// RunImport hands this to ImportParameterFile as its callback and LoadRecords calls it directly,
// so both commands word a rejection alike.
void ReportRejection(const conversion::SectionRejection& rejection) {
  WriteError(conversion::SectionKey(rejection.section) + " " +
             std::string(conversion::kWrongFormatCaption) + ": " +
             conversion::RejectionText(rejection.valueList) + "\n");
}

// Odd values that reach the device, a line per section; those among 97 to 100 in one line.
void ReportOddValues(const std::vector<conversion::OddValue>& oddValues,
                     const std::vector<conversion::OddValue>& oddValuesNotBurnt) {
  for (const std::string& line : conversion::OddValueLines(oddValues)) {
    WriteError(line + "\n");
  }
  // The line is empty when there is nothing to tell, and no blank line is printed then.
  if (const std::string line = conversion::NotBurntLine(oddValuesNotBurnt); !line.empty()) {
    WriteError(line + "\n");
  }
}

// The records of a parameter file, with each rejected section reported on stderr.
std::optional<conversion::ParameterRecordList> LoadRecords(const std::string& parameterFile) {
  // Only a list that is not ok ends the command. Rejected sections and odd values are reported,
  // and the list is still returned with them, so that RunRecords can choose its exit code.
  conversion::ParameterRecordList list = conversion::ReadParameterRecords(parameterFile);
  if (!list.ok) {
    WriteError(list.error + "\n");
    return std::nullopt;
  }
  for (const conversion::SectionRejection& rejection : list.rejections) {
    ReportRejection(rejection);
  }
  ReportOddValues(list.oddValues, list.oddValuesNotBurnt);
  return list;
}

}  // namespace

// Settles the three file paths, lets ImportParameterFile do the work, then reports. Rejections
// come through the callback, odd values from the result.
int RunImport(const Arguments& arguments) {
  conversion::ImportFiles files;
  files.parameterFile = arguments[0];
  const std::optional<std::string> templateFile = arguments.Value("--template");
  const std::optional<std::string> outputFile = arguments.Value("--output");
  // A path given as an option goes through FullPath; without the option, the template is the one
  // beside the program.
  files.templateFile =
      templateFile ? FullPath(*templateFile) : BesideThisProgram(conversion::kTemplateFileName);
  files.outputFile = outputFile
                         ? FullPath(*outputFile)
                         : conversion::DefaultOutputPath(platform::ProgramFolder().value_or(""));
  files.kept = programming::ReadSettings(platform::ProgramFolder().value_or("")).recordPaths;
  const conversion::ImportResult imported = conversion::ImportParameterFile(files, ReportRejection);
  if (!imported.ok) {
    WriteError(imported.error + "\n");
    return kExitFailed;
  }
  ReportOddValues(imported.facts.oddValues, imported.oddValuesNotBurnt);
  WriteOut(std::string(conversion::kHexFileGenerated) + files.outputFile + "\n");
  // The HEX file has been written in either case. One rejected section or one odd value that
  // reaches the device is enough for kExitRejected; values that are not burnt are reported but do
  // not count.
  return imported.rejectedSections == 0 && imported.facts.oddValues.empty() ? kExitOk
                                                                            : kExitRejected;
}

// Records go to stdout and complaints to stderr, so redirected output holds records only. The
// records are printed even when sections were rejected, and the exit code tells of it.
int RunRecords(const Arguments& arguments) {
  const std::optional<conversion::ParameterRecordList> list = LoadRecords(arguments[0]);
  if (!list) {
    return kExitFailed;
  }
  std::string text;
  for (const std::string& record : list->records) {
    text += record + "\n";
  }
  WriteOut(text);
  return list->rejections.empty() && list->oddValues.empty() ? kExitOk : kExitRejected;
}

}  // namespace q73::cli
