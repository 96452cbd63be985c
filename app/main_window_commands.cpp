// The main window's commands that the menu and 浏览... start: choosing a HEX file, an import, the
// review, the production report and the record opened for viewing.
#include <chrono>

#include "app/main_window.h"
#include "app/main_window_mailbox.h"
#include "app/texts.h"
#include "conversion/memory_sections.h"
#include "conversion/parameter_conversion.h"
#include "conversion/parameter_import.h"
#include "conversion/parameter_records.h"
#include "conversion/six_memories.h"
#include "conversion/texts.h"
#include "platform/paths.h"
#include "platform/sha256.h"
#include "platform/system_identity.h"
#include "record/device_history.h"
#include "record/record_days.h"
#include "record/record_file.h"
#include "record/texts.h"
#include "report/production_report.h"
#include "report/report_html.h"
#include "report/texts.h"

namespace q73::app {

namespace {

// A section the import rejected, with what its box says: made on the worker thread, as the
// value list may be megabytes long.
struct Rejected {
  int section = 0;
  std::string text;
};

// What an import on the worker thread brings back.
struct ImportDone {
  std::string chosen;
  std::string output;
  conversion::ImportResult result;
  std::vector<Rejected> rejections;
};

// What a report on the worker thread brings back.
struct ReportDone {
  std::string error;  // No report: why.
  std::string path;
  std::string sha256;                 // Of the report written, for the paper beside the heads.
  std::vector<std::string> problems;  // The record did not verify: what.
};

// What a review on the worker thread brings back.
struct ReviewDone {
  std::string error;  // Nothing to show: why.
  std::optional<ParameterReview> review;
};

}  // namespace

void MainWindow::BrowseForHexFile() {
  if (activity_ != Activity::kIdle) {
    return;  // The command is disabled meanwhile; a late click changes nothing.
  }
  const auto chosen = ChooseFile(kHexProposedName, kHexFilterLabel, kHexFilterPattern);
  if (!chosen) {
    scanPath_.Ready();
    return;
  }
  // Only a file that is there: a name typed into the dialog is no HEX file to burn.
  if (!platform::IsExistingFile(*chosen)) {
    Tell(std::string(conversion::kNoSuchFile) + *chosen, "", MessageIcon::kWarning);
    return;
  }
  SelectHexFile(*chosen);
  scanPath_.Ready();
}

void MainWindow::OpenBurnRecord() {
  const std::string path = programming::LocateRecord(facts_.programFolder).recordPath();
  if (path.empty() ||
      (!platform::IsExistingFile(path) && !platform::IsExistingFile(record::PendingPath(path)))) {
    Tell(std::string(record::kNoRecordYet) + path, "", MessageIcon::kNone);
    return;
  }
  // A copy: the program that shows it may hold it as long as it likes.
  std::string error;
  const std::optional<std::string> copy = record::CopyRecordForViewing(path, error);
  if (!copy || !view_.OpenWithSystem(*copy)) {
    Tell(std::string(kCannotOpenRecord) + path + (copy ? "" : "\n" + error), "",
         MessageIcon::kWarning);
  }
}

void MainWindow::ImportParameterText() {
  if (activity_ != Activity::kIdle) {
    return;
  }
  const std::optional<std::string> chosen =
      ChooseFile(kParameterProposedName, kParameterFilterLabel, kParameterFilterPattern);
  if (!chosen) {
    scanPath_.Ready();
    return;
  }
  view_.HideBurnOutcome();
  BecomeBusy(Activity::kWorking);
  // A file of any size is read off the window's thread; the window answers meanwhile.
  RunInBackground<ImportDone>(
      [chosen = *chosen, programFolder = facts_.programFolder, templatePath = TemplatePath(),
       kept = recordPaths_] {
        ImportDone done;
        done.chosen = chosen;
        done.output = conversion::DefaultOutputPath(programFolder);
        done.result = conversion::ImportParameterFile(
            {chosen, templatePath, done.output, kept},
            [&](const conversion::SectionRejection& rejection) {
              done.rejections.push_back(
                  {rejection.section,
                   conversion::RejectionText(rejection.valueList) +
                       WrongCountText(conversion::MemoryName(rejection.section),
                                      conversion::GroupedNumber(
                                          conversion::CountValues(rejection.valueList)))});
            });
        return done;
      },
      [](MainWindow& window, ImportDone done) {
        MainWindowView& view = window.view_;
        // The field back first, then the scan path: a scan begun during the import goes on in
        // it, and nothing after this may start a new text under it.
        view.ShowWorking(false);
        window.BecomeIdle();
        for (const Rejected& rejection : done.rejections) {
          window.Tell(rejection.text, std::string(conversion::kWrongFormatCaption),
                      MessageIcon::kNone);
        }
        if (!done.result.ok) {
          // Whatever was selected before belongs to another import: it must not be burnt by
          // mistake for this one.
          window.SelectHexFile("");
          window.import_.reset();
          view.AddLogLine(std::string(kImportFailed) +
                          conversion::KeptPath(done.chosen, window.recordPaths_));
          window.Tell(done.result.error, "", MessageIcon::kWarning);
          return;
        }
        view.AddLogLine(std::string(conversion::kHexFileGenerated) + done.output);
        view.AddLogLine(std::string(kParameterFileLine) +
                        conversion::KeptPath(done.chosen, window.recordPaths_));
        window.import_ = done.result.facts;
        for (const Rejected& rejection : done.rejections) {
          view.AddLogLine(conversion::MemoryName(rejection.section) +
                          std::string(kSectionKeptTemplate));
        }
        for (const std::string& line : conversion::OddValueLines(done.result.facts.oddValues)) {
          view.AddLogLine(line);
        }
        if (const std::string line = conversion::NotBurntLine(done.result.oddValuesNotBurnt);
            !line.empty()) {
          view.AddLogLine(line);
        }
        window.SelectHexFile(done.output);
      });
}

void MainWindow::ReviewParameters() {
  if (activity_ != Activity::kIdle) {
    return;
  }
  if (selectedHexPath_.empty()) {
    Tell(std::string(kSelectHexFirst), "", MessageIcon::kNone);
    return;
  }
  std::optional<programming::DeviceSerial> device;
  if (scanPath_.active()) {
    device = programming::ReadDeviceSerial(view_.SerialText()).device;
  }
  BecomeBusy(Activity::kWorking);
  RunInBackground<ReviewDone>(
      [hexPath = selectedHexPath_, templatePath = TemplatePath(), import = import_, device,
       programFolder = facts_.programFolder] {
        ReviewDone done;
        const conversion::HexContent content = conversion::ReadHexContent(hexPath);
        if (!content.ok) {
          done.error = platform::IsExistingFile(hexPath)
                           ? std::string(kNotValidHex) + hexPath + "\n" + content.error
                           : std::string(conversion::kNoSuchFile) + hexPath;
          return done;
        }
        const std::string sha256 = platform::Sha256OfFile(hexPath).value_or("");
        // What an import found of these very bytes, and nothing of other bytes.
        std::optional<conversion::ImportFacts> facts =
            import && import->sha256 == sha256 ? import : conversion::ImportFactsOf(sha256);
        std::vector<DeviceState> devices;
        if (device) {
          devices = record::WhatDevicesHold(programming::LocateRecord(programFolder).folder,
                                            device->serial, device->gtin);
        }
        done.review = ReviewOf(hexPath, sha256, content, conversion::ReadHexContent(templatePath),
                               facts ? &*facts : nullptr, devices);
        return done;
      },
      [](MainWindow& window, ReviewDone done) {
        window.view_.ShowWorking(false);
        window.BecomeIdle();
        if (!done.review) {
          window.Tell(done.error, "", MessageIcon::kWarning);
          return;
        }
        window.view_.ShowReview(*done.review);
        window.scanPath_.Ready();
      });
}

void MainWindow::MakeProductionReport() {
  if (activity_ != Activity::kIdle) {
    return;
  }
  const std::optional<ReportRequest> request =
      view_.AskForReport(InitialReportRequest(scanPath_.lastLot(), record::Today()));
  if (!request) {
    return;
  }
  if (const std::string problem = ReportRequestProblem(*request); !problem.empty()) {
    view_.ShowMessage(problem, "", MessageIcon::kWarning);
    return;
  }
  report::ReportChoice choice = ChoiceOf(*request, platform::ComputerName());
  choice.paths = recordPaths_;
  BecomeBusy(Activity::kWorking);
  // Every station's record may be years long and lie on a network folder: off this thread.
  RunInBackground<ReportDone>(
      [choice, programFolder = facts_.programFolder] {
        ReportDone done;
        const record::RecordLocation location = programming::LocateRecord(programFolder);
        if (location.folder.empty()) {
          done.error = std::string(record::kNoUserDataFolder);
          return done;
        }
        const report::ReportMaker maker{platform::LocalIsoTime(std::chrono::system_clock::now()),
                                        platform::UserName(), platform::ComputerName(),
                                        std::string(kProgramVersion)};
        const report::ProductionReport made =
            report::MakeProductionReport(location.folder, choice, maker);
        if (made.records.empty() && made.waiting.empty()) {
          done.error = std::string(record::kNoRecordYet) + location.recordPath();
          return done;
        }
        if (made.Empty()) {
          done.error = std::string(kReportNothingChosen) + report::ChoiceText(choice);
          done.problems = made.problems;
          return done;
        }
        const std::optional<std::string> documents = platform::DocumentsFolder();
        if (!documents) {
          done.error = std::string(kNoDocumentsFolder);
          return done;
        }
        platform::CreateFolders(*documents);
        const std::string path =
            report::UnusedPath(*documents, report::ReportFileName(choice, ".html"));
        if (std::string problem = report::ReportPathProblem(path, location.folder);
            !problem.empty()) {
          done.error = std::move(problem);
          return done;
        }
        std::string error;
        const std::vector<std::string> html = report::ReportHtmlPieces(made);
        if (!report::WriteReportFile(path, html, error)) {
          done.error = std::string(kReportNotWritten) + path + "\n" + error;
          return done;
        }
        done.path = path;
        done.sha256 = platform::Sha256OfBytes(html).value_or("");
        done.problems = made.problems;
        return done;
      },
      [](MainWindow& window, ReportDone done) {
        window.BecomeIdle();
        MainWindowView& view = window.view_;
        view.ShowWorking(false);
        if (!done.error.empty()) {
          view.AddLogLine(done.error.substr(0, done.error.find('\n')));
          std::string text = done.error;
          if (!done.problems.empty()) {
            text += "\n\n" + std::string(report::kReportNotVerified);
          }
          for (const std::string& problem : done.problems) {
            text += "\n" + problem;
          }
          view.ShowMessage(text, "", MessageIcon::kWarning);
          return;
        }
        view.AddLogLine(std::string(report::kReportSha256) + done.sha256);
        view.AddLogLine(std::string(kReportLogLine) + done.path);
        if (!done.problems.empty()) {
          // Said before the browser shows it, and in the log for the day's evidence.
          std::string text(report::kReportNotVerified);
          view.AddLogLine(text);
          for (const std::string& problem : done.problems) {
            view.AddLogLine(problem);
            text += "\n" + problem;
          }
          view.ShowMessage(text, "", MessageIcon::kWarning);
        }
        if (!view.OpenWithSystem(done.path)) {
          view.ShowMessage(std::string(kReportCannotOpen) + done.path, "", MessageIcon::kWarning);
        }
      });
}

}  // namespace q73::app
