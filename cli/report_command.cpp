// q73fit report: the production record of a lot or a period, over every station's record in
// the record folder, each record's chain checked first.
#include <chrono>

#include "cli/command_paths.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/record_files.h"
#include "cli/texts.h"
#include "platform/console.h"
#include "platform/paths.h"
#include "platform/sha256.h"
#include "platform/system_identity.h"
#include "programming/settings.h"
#include "record/record_days.h"
#include "record/texts.h"
#include "report/production_report.h"
#include "report/report_csv.h"
#include "report/report_html.h"
#include "report/report_json.h"
#include "report/texts.h"

namespace q73::cli {

using platform::WriteError;
using platform::WriteOut;

namespace {

// Gives back the usage exit code, so that a check in RunReport can report and leave in one
// statement.
int Usage(const std::string& what) {
  WriteError("q73fit: " + what + "\n");
  return kExitUsage;
}

// A template because the HTML report and the CSV report are handed over as different types, and
// both go through the same writing and error text.
template <typename Bytes>
bool WriteReport(const std::string& path, const Bytes& bytes) {
  std::string error;
  if (!report::WriteReportFile(path, bytes, error)) {
    WriteError(std::string(kReportNotWritten) + path + "\n" + error + "\n");
    return false;
  }
  return true;
}

}  // namespace

// Checks the options, makes one report from the records, then writes it in each form asked for. A
// report that is not verified is still written, but the command ends with kExitFailed.
int RunReport(const Arguments& arguments) {
  report::ReportChoice choice;
  const std::initializer_list<std::pair<const char*, std::string*>> given = {
      {"--lot", &choice.lot},
      {"--gtin", &choice.gtin},
      {"--from", &choice.from},
      {"--to", &choice.to}};
  for (const auto& [option, into] : given) {
    *into = arguments.Value(option).value_or("");
    // An absent option leaves its field empty, meaning no restriction. One given with an empty
    // value is refused, or --lot "" would silently widen the report to all lots.
    if (arguments.Has(option) && into->empty()) {
      return Usage(EmptyValueText(option));
    }
  }
  for (const char* option : {"--from", "--to"}) {
    const std::string date = arguments.Value(option).value_or("");
    if (!date.empty() && !report::IsReportDate(date)) {
      return Usage(NotADateText(option, date));
    }
  }
  // Comparing the texts is enough, because dates written YYYY-MM-DD sort as text in calendar
  // order: "2026-01-31" is before "2026-02-01". The check above has to come first for this to
  // hold.
  if (!choice.from.empty() && !choice.to.empty() && choice.from > choice.to) {
    return Usage(std::string(kFromAfterTo));
  }
  choice.stations = arguments.Values("--station");
  for (const std::string& station : choice.stations) {
    if (station.empty()) {
      return Usage(EmptyValueText("--station"));
    }
  }
  // Stations do not count as a choice here: --station alone still gives today's burns, at those
  // stations.
  if (choice.lot.empty() && choice.gtin.empty() && choice.from.empty() && choice.to.empty()) {
    choice.from = choice.to = record::Today();  // Without a choice: today's.
  }
  choice.paths = programming::ReadSettings(platform::ProgramFolder().value_or("")).recordPaths;
  const bool json = arguments.Has("--json");
  std::optional<std::string> htmlPath = arguments.Value("--html");
  std::optional<std::string> csvPath = arguments.Value("--csv");

  const RecordFiles files = RecordFilesToRead(/*everyStation=*/true, /*withPending=*/true);
  // False only when there is no folder at all. A folder that comes with a problem was reported on
  // stderr and is used.
  if (!files.ok) {
    return kExitFailed;
  }
  // Never into the record folder, nor under a record's name: a report there would be read as a
  // station's record, or replace one.
  for (std::optional<std::string>* path : {&htmlPath, &csvPath}) {
    if (*path) {
      **path = FullPath(**path);
      if (const std::string problem = report::ReportPathProblem(**path, files.location.folder);
          !problem.empty()) {
        return Usage(problem);
      }
    }
  }
  const report::ReportMaker maker{platform::LocalIsoTime(std::chrono::system_clock::now()),
                                  platform::UserName(), platform::ComputerName(),
                                  std::string(kVersion)};
  const report::ProductionReport report =
      report::MakeProductionReport(files.location.folder, choice, maker);
  // Lines still waiting count as something to report, so this is not reached when they are all
  // there is.
  if (report.records.empty() && report.waiting.empty()) {
    WriteError(std::string(record::kNoRecordYet) + files.location.recordPath() + "\n");
    return kExitFailed;
  }
  // Called from two places: at once when nothing was chosen, and otherwise last, after the files
  // and the JSON are out.
  auto tellProblems = [&] {
    if (!report.Verified()) {
      WriteError(std::string(report::kReportNotVerified) + "\n");
      for (const std::string& problem : report.problems) {
        WriteError("  " + problem + "\n");
      }
    }
  };
  // An empty selection writes no file. The problems are still told, since a damaged record may be
  // why nothing was found.
  if (report.Empty()) {
    WriteError(NothingChosenText(report::ChoiceText(choice)) + "\n");
    tellProblems();
    return kExitFailed;
  }
  // The default HTML file is made only when no form was asked for; --json alone leaves no file
  // behind.
  if (!htmlPath && !csvPath && !json) {
    const std::optional<std::string> documents = platform::DocumentsFolder();
    if (!documents) {
      WriteError(std::string(kNoDocumentsFolder) + "\n");
      return kExitFailed;
    }
    platform::CreateFolders(*documents);
    htmlPath = report::UnusedPath(*documents, report::ReportFileName(choice, ".html"));
    // A failure here and not a usage error, as the user did not name this path.
    if (const std::string problem = report::ReportPathProblem(*htmlPath, files.location.folder);
        !problem.empty()) {
      WriteError(problem + "\n");
      return kExitFailed;
    }
  }
  // With JSON on stdout, where the files went is told on stderr; with each, its SHA-256, to be
  // noted beside the stations' heads.
  const auto tell = json ? WriteError : WriteOut;
  auto written = [&](std::string_view what, const std::string& path, const auto& bytes) {
    if (!WriteReport(path, bytes)) {
      return false;
    }
    // The digest is computed from the same bytes that were handed to the writer, not by reading
    // the file back.
    tell(std::string(what) + path + "\n" + std::string(report::kReportSha256) +
         platform::Sha256OfBytes(bytes).value_or("") + "\n");
    return true;
  };
  if (htmlPath && !written(kReportWritten, *htmlPath, report::ReportHtmlPieces(report))) {
    return kExitFailed;
  }
  // The HTML file is already in place by now and stays there if the CSV cannot be written; the
  // JSON is then not output.
  if (csvPath && !written(kReportCsvWritten, *csvPath, report::ReportCsv(report))) {
    return kExitFailed;
  }
  if (json) {
    std::string out;
    report::AppendReportJson(report, out);
    WriteOut(out + "\n");
  }
  tellProblems();
  // Lets a script notice an unverified report from the exit code, even though the files were
  // written.
  return report.Verified() ? kExitOk : kExitFailed;
}

}  // namespace q73::cli
