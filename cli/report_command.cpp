// q73fit report: the production record of a lot or a period, over every station's record in
// the record folder, each record's chain checked first.
#include <chrono>

#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/record_files.h"
#include "cli/report_json.h"
#include "cli/texts.h"
#include "platform/console.h"
#include "platform/paths.h"
#include "platform/system_identity.h"
#include "programming/settings.h"
#include "record/production_report.h"
#include "record/record_days.h"
#include "record/report_csv.h"
#include "record/report_html.h"
#include "record/texts.h"

namespace q73::cli {

using platform::WriteError;
using platform::WriteOut;

namespace {

int Usage(const std::string& what) {
  WriteError("q73fit: " + what + "\n");
  return kExitUsage;
}

bool WriteReport(const std::string& path, const std::string& bytes) {
  std::string error;
  if (!record::WriteReportFile(path, bytes, error)) {
    WriteError(std::string(kReportNotWritten) + path + "\n" + error + "\n");
    return false;
  }
  return true;
}

}  // namespace

int RunReport(const Arguments& arguments) {
  record::ReportChoice choice;
  const std::initializer_list<std::pair<const char*, std::string*>> given = {
      {"--lot", &choice.lot},
      {"--gtin", &choice.gtin},
      {"--from", &choice.from},
      {"--to", &choice.to}};
  for (const auto& [option, into] : given) {
    *into = arguments.Value(option).value_or("");
    if (arguments.Has(option) && into->empty()) {
      return Usage(EmptyValueText(option));
    }
  }
  for (const char* option : {"--from", "--to"}) {
    const std::string date = arguments.Value(option).value_or("");
    if (!date.empty() && !record::IsReportDate(date)) {
      return Usage(NotADateText(option, date));
    }
  }
  if (!choice.from.empty() && !choice.to.empty() && choice.from > choice.to) {
    return Usage(std::string(kFromAfterTo));
  }
  choice.stations = arguments.Values("--station");
  for (const std::string& station : choice.stations) {
    if (station.empty()) {
      return Usage(EmptyValueText("--station"));
    }
  }
  if (choice.lot.empty() && choice.gtin.empty() && choice.from.empty() && choice.to.empty()) {
    choice.from = choice.to = record::Today();  // Without a choice: today's.
  }
  choice.paths = programming::ReadSettings(platform::ProgramFolder().value_or("")).recordPaths;
  const bool json = arguments.Has("--json");
  std::optional<std::string> htmlPath = arguments.Value("--html");
  const std::optional<std::string> csvPath = arguments.Value("--csv");

  const RecordFiles files = RecordFilesToRead(/*everyStation=*/true, /*withPending=*/true);
  if (!files.ok) {
    return kExitFailed;
  }
  const record::ReportMaker maker{platform::LocalIsoTime(std::chrono::system_clock::now()),
                                  platform::UserName(), platform::ComputerName(),
                                  std::string(kVersion)};
  const record::ProductionReport report =
      record::MakeProductionReport(files.location.folder, choice, maker);
  if (report.records.empty() && report.waiting.empty()) {
    WriteError(std::string(record::kNoRecordYet) + files.location.recordPath() + "\n");
    return kExitFailed;
  }
  auto tellProblems = [&] {
    if (!report.Verified()) {
      WriteError(std::string(record::kReportNotVerified) + "\n");
      for (const std::string& problem : report.problems) {
        WriteError("  " + problem + "\n");
      }
    }
  };
  if (report.Empty()) {
    WriteError(NothingChosenText(record::ChoiceText(choice)) + "\n");
    tellProblems();
    return kExitFailed;
  }
  if (!htmlPath && !csvPath && !json) {
    const std::optional<std::string> documents = platform::DocumentsFolder();
    if (!documents) {
      WriteError(std::string(kNoDocumentsFolder) + "\n");
      return kExitFailed;
    }
    platform::CreateFolders(*documents);
    htmlPath = record::UnusedPath(*documents, record::ReportFileName(choice, ".html"));
  }
  // With JSON on stdout, where the files went is told on stderr.
  const auto tell = json ? WriteError : WriteOut;
  if (htmlPath) {
    if (!WriteReport(*htmlPath, record::ReportHtml(report))) {
      return kExitFailed;
    }
    tell(std::string(kReportWritten) + *htmlPath + "\n");
  }
  if (csvPath) {
    if (!WriteReport(*csvPath, record::ReportCsv(report))) {
      return kExitFailed;
    }
    tell(std::string(kReportCsvWritten) + *csvPath + "\n");
  }
  if (json) {
    std::string out;
    AppendReportJson(report, out);
    WriteOut(out + "\n");
  }
  tellProblems();
  return report.Verified() ? kExitOk : kExitFailed;
}

}  // namespace q73::cli
