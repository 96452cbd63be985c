#include "app/main_window.h"

#include <mutex>
#include <thread>

#include "app/texts.h"
#include "conversion/memory_sections.h"
#include "conversion/parameter_import.h"
#include "conversion/six_memories.h"
#include "conversion/texts.h"
#include "platform/paths.h"
#include "platform/sha256.h"
#include "platform/system_error.h"
#include "platform/system_identity.h"
#include "programming/flash_tool.h"
#include "programming/record_days.h"
#include "programming/record_file.h"
#include "programming/record_location.h"
#include "programming/recorded_burn.h"

namespace q73::app {

namespace {

// Burn clears a log that holds more than this many lines before it adds its own.
constexpr int kLogLinesBeforeClear = 10;

std::string FileNameOf(const std::string& path) {
  const size_t separator = path.find_last_of("\\/");
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

}  // namespace

// The way back from the burn and watch threads to the window's thread. Once the window
// closes it takes nothing more, so a late thread never touches a window that is gone.
class MainWindow::Mailbox : public std::enable_shared_from_this<Mailbox> {
 public:
  Mailbox(MainWindow& window, MainWindowView& view) : window_(&window), view_(&view) {}

  // From any thread: runs task with the window on the window's thread, if it is still open.
  void Post(std::function<void(MainWindow&)> task) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (view_ == nullptr) {
      return;
    }
    view_->Post([this, keep = shared_from_this(), task = std::move(task)] {
      // The window's thread is the only one that closes the mailbox, so no lock here.
      if (window_ != nullptr) {
        task(*window_);
      }
    });
  }

  // On the window's thread, as the window ends.
  void Close() {
    const std::lock_guard<std::mutex> lock(mutex_);
    window_ = nullptr;
    view_ = nullptr;
  }

 private:
  std::mutex mutex_;
  MainWindow* window_;
  MainWindowView* view_;
};

MainWindow::MainWindow(MainWindowView& view, MainWindowFacts facts,
                       std::shared_ptr<platform::ProcessRunner> runner)
    : view_(view),
      facts_(std::move(facts)),
      runner_(std::move(runner)),
      mailbox_(std::make_shared<Mailbox>(*this, view)) {}

MainWindow::~MainWindow() {
  mailbox_->Close();
  for (std::thread* thread : {&startThread_, &burnThread_}) {
    if (thread->joinable()) {
      thread->join();
    }
  }
}

std::optional<std::string> MainWindow::ChooseFile(std::string_view proposedName,
                                                  std::string_view filterLabel,
                                                  std::string_view filterPattern) {
  // The dialog opens in the current directory; without one there is nothing to show.
  const std::optional<std::string> directory = platform::CurrentDirectory();
  if (!directory) {
    view_.ShowMessage(std::string(kErrorOccurred), "", MessageIcon::kNone);
    return std::nullopt;
  }
  return view_.ChooseFileToOpen({*directory, std::string(proposedName), std::string(filterLabel),
                                 std::string(filterPattern)});
}

void MainWindow::SelectHexFile(const std::string& path) {
  selectedHexPath_ = path;
  view_.ShowHexPath(path);
}

void MainWindow::BrowseForHexFile() {
  if (burning_) {
    return;  // The command is disabled meanwhile; a late click changes nothing.
  }
  const auto chosen = ChooseFile(kHexProposedName, kHexFilterLabel, kHexFilterPattern);
  if (!chosen) {
    return;
  }
  // Only a file that is there: a name typed into the dialog is no HEX file to burn.
  if (!platform::IsExistingFile(*chosen)) {
    view_.ShowMessage(std::string(conversion::kNoSuchFile) + *chosen, "", MessageIcon::kWarning);
    return;
  }
  SelectHexFile(*chosen);
}

void MainWindow::Burn() {
  if (burning_) {
    return;
  }
  if (selectedHexPath_.empty()) {
    view_.ShowMessage(std::string(kSelectHexFirst), "", MessageIcon::kNone);
    return;
  }
  // A file gone since it was chosen: nothing to burn, nothing to record.
  if (!platform::IsExistingFile(selectedHexPath_)) {
    view_.AddLogLine(std::string(conversion::kNoSuchFile) + selectedHexPath_);
    view_.ShowMessage(std::string(conversion::kNoSuchFile) + selectedHexPath_, "",
                      MessageIcon::kWarning);
    return;
  }
  programming::BurnRequest request;
  // A burn that is probably wrong asks first, with No the default.
  if (const std::string doubt = DoubtAbout(selectedHexPath_); !doubt.empty()) {
    if (!view_.Confirm(doubt + std::string(kBurnAnyway))) {
      return;
    }
    request.note = std::string(kConfirmedNote) + doubt;
  }
  if (view_.LogLineCount() > kLogLinesBeforeClear) {
    view_.ClearLog();
  }
  request.hexPath = selectedHexPath_;
  const ImportFacts* import = ImportOf(request.hexPath);
  request.parameterFile = import != nullptr ? import->parameterFile : "";
  request.programFolder = facts_.programFolder;
  request.searchPath = facts_.searchPath;
  request.wait = facts_.toolWait;
  view_.AddLogLine(std::string(programming::kBurnStarted) + request.hexPath);
  view_.ShowBurnStarted(FileNameOf(request.hexPath));
  burning_ = true;
  burnStarted_ = std::chrono::steady_clock::now();
  if (burnThread_.joinable()) {
    burnThread_.join();  // The last burn has ended: its thread posted that as its last act.
  }
  burnThread_ = std::thread([runner = runner_, mailbox = mailbox_, request] {
    std::shared_ptr<programming::RecordedBurn> burn;
    std::optional<programming::DayCounts> today;  // Nothing when the record cannot be read.
    std::string failedInside;
    try {
      programming::BurnEvents events;
      events.stillRunning = [&mailbox](const programming::RecordedBurn& sofar) {
        mailbox->Post([sofar](MainWindow& window) { window.ShowStillRunning(sofar); });
      };
      // The record is written before the window learns the outcome.
      burn = std::make_shared<programming::RecordedBurn>(
          programming::BurnAndRecord(*runner, request, events));
      today = programming::CountDay(burn->recordPath, programming::Today());
    } catch (const std::exception& error) {
      failedInside = error.what();
    } catch (...) {
      failedInside = programming::kUnknownError;
    }
    // Whatever escaped the burn itself: the window still learns that it ended, and why.
    if (!burn) {
      burn = std::make_shared<programming::RecordedBurn>();
      burn->outcome.kind = programming::BurnOutcome::Kind::kInternalError;
      burn->outcome.detail = failedInside;
      burn->record.hexPath = request.hexPath;
    }
    mailbox->Post(
        [burn, today](MainWindow& window) { window.FinishBurn(std::move(*burn), today); });
  });
}

const ImportFacts* MainWindow::ImportOf(const std::string& hexPath) const {
  return import_ && import_->hexPath == hexPath ? &*import_ : nullptr;
}

std::string MainWindow::TemplatePath() const {
  return facts_.programFolder + std::string(conversion::kTemplateFileName);
}

std::string MainWindow::DoubtAbout(const std::string& hexPath) {
  const std::optional<std::string> burnt = platform::Sha256OfFile(hexPath);
  if (burnt && burnt == platform::Sha256OfFile(TemplatePath())) {
    return std::string(kBlankTemplate);
  }
  if (const ImportFacts* import = ImportOf(hexPath);
      import != nullptr && !import->rejected.empty()) {
    return SectionNames(import->rejected) + std::string(kKeptTemplateValues);
  }
  return {};
}

void MainWindow::LogRecordState(const programming::RecordedBurn& burn) {
  if (burn.recordable() && !burn.recorded) {
    view_.AddLogLine(std::string(programming::kRecordFailed) + burn.recordPath + " (" +
                     burn.recordError + ")");
  } else if (burn.pending) {
    view_.AddLogLine(std::string(programming::kRecordKeptBeside) +
                     programming::PendingPath(burn.recordPath));
  }
}

void MainWindow::ShowStillRunning(const programming::RecordedBurn& sofar) {
  const std::string line = programming::StillRunningLine(sofar.outcome.wait);
  view_.AddLogLine(line);
  LogRecordState(sofar);
  view_.ShowBurnStillRunning(line);
}

void MainWindow::FinishBurn(programming::RecordedBurn burn,
                            std::optional<programming::DayCounts> today) {
  burning_ = false;
  using Kind = programming::BurnOutcome::Kind;
  const programming::BurnOutcome& outcome = burn.outcome;
  if (outcome.kind == Kind::kAnotherProgrammer || outcome.kind == Kind::kHexFileUnavailable) {
    // Nothing was started: no outcome to show, nothing recorded.
    view_.AddLogLine(outcome.detail.substr(0, outcome.detail.find('\n')));
    view_.ShowBurnNotStarted();
    view_.ShowMessage(outcome.detail, "", MessageIcon::kWarning);
    return;
  }
  const std::string& hexPath = burn.record.hexPath;
  view_.AddLogLine(programming::BurnResultLine(outcome, hexPath));
  for (const std::string& line : programming::FailureLines(outcome)) {
    view_.AddLogLine(line);
  }
  LogRecordState(burn);
  if (!burn.imageError.empty()) {
    view_.AddLogLine(burn.imageError);
  }
  view_.ShowBurnEnded(outcome.succeeded(), FileNameOf(hexPath),
                      FileNameOf(burn.record.parameterFile),
                      today ? TodayCountsText(today->succeeded, today->failed) : "");
  if (!burn.recorded) {
    view_.ShowMessage(std::string(programming::kRecordFailed) + burn.recordPath + "\n" +
                          burn.recordError + std::string(kRecordFailedAdvice),
                      "", MessageIcon::kWarning);
  }
  const std::string tool(programming::kFlashToolName);
  if (outcome.kind == Kind::kToolNotFound) {
    view_.ShowMessage(programming::MissingToolMessage(outcome, facts_.programFolder), tool,
                      MessageIcon::kError);
  } else if (outcome.kind == Kind::kLaunchFailed) {
    // As the shell would when it cannot start a program: its own words for why.
    view_.ShowMessage(tool + "\n\n" + platform::SystemErrorText(outcome.launchError), tool,
                      MessageIcon::kError);
  }
}

void MainWindow::OpenBurnRecord() {
  const std::string path = programming::LocateRecord(facts_.programFolder).recordPath();
  if (path.empty() || (!platform::IsExistingFile(path) &&
                       !platform::IsExistingFile(programming::PendingPath(path)))) {
    view_.ShowMessage(std::string(programming::kNoRecordYet) + path, "", MessageIcon::kNone);
    return;
  }
  // A copy: the program that shows it may hold it as long as it likes.
  std::string error;
  const std::optional<std::string> copy = programming::CopyRecordForViewing(path, error);
  if (!copy || !view_.OpenWithSystem(*copy)) {
    view_.ShowMessage(std::string(kCannotOpenRecord) + path + (copy ? "" : "\n" + error), "",
                      MessageIcon::kWarning);
  }
}

void MainWindow::Start() {
  // Where the record goes, told once: finding out may touch a network folder, so not on the
  // window's thread.
  startThread_ = std::thread([mailbox = mailbox_, programFolder = facts_.programFolder] {
    std::string line;
    try {
      line = programming::RecordLocationLine(programming::LocateRecord(programFolder));
    } catch (const std::exception& error) {
      line = std::string(programming::kRecordAt) + error.what();
    }
    mailbox->Post([line](MainWindow& window) { window.view_.AddLogLine(line); });
  });
}

bool MainWindow::MayClose() {
  if (!burning_) {
    return true;
  }
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::steady_clock::now() - burnStarted_)
                           .count();
  view_.ShowMessage(std::string(kToolStillWrites) + programming::SecondsText(seconds) +
                        std::string(kCloseOnceItEnds),
                    "", MessageIcon::kWarning);
  return false;
}

void MainWindow::ImportParameterText() {
  if (burning_) {
    return;
  }
  const std::optional<std::string> chosen =
      ChooseFile(kParameterProposedName, kParameterFilterLabel, kParameterFilterPattern);
  if (!chosen) {
    return;
  }
  view_.HideBurnOutcome();
  const std::string output = conversion::DefaultOutputPath(facts_.programFolder);
  std::vector<int> rejected;
  const conversion::ImportResult imported = conversion::ImportParameterFile(
      {*chosen, TemplatePath(), output}, [&](const conversion::SectionRejection& rejection) {
        view_.ShowMessage(rejection.valueList, std::string(conversion::kWrongFormatCaption),
                          MessageIcon::kNone);
        rejected.push_back(rejection.section);
      });
  if (!imported.ok) {
    // Whatever was selected before belongs to another import: it must not be burnt by
    // mistake for this one.
    SelectHexFile("");
    import_.reset();
    view_.AddLogLine(std::string(kImportFailed) + *chosen);
    view_.ShowMessage(imported.error, "", MessageIcon::kWarning);
    return;
  }
  view_.AddLogLine(std::string(conversion::kHexFileGenerated) + output);
  view_.AddLogLine(std::string(kParameterFileLine) + *chosen);
  import_ = ImportFacts{output, *chosen, platform::LocalIsoTime(std::chrono::system_clock::now()),
                        rejected};
  for (const int section : rejected) {
    view_.AddLogLine(conversion::MemoryName(section) + std::string(kSectionKeptTemplate));
  }
  SelectHexFile(output);
}

void MainWindow::ReviewParameters() {
  if (selectedHexPath_.empty()) {
    view_.ShowMessage(std::string(kSelectHexFirst), "", MessageIcon::kNone);
    return;
  }
  const conversion::HexContent content = conversion::ReadHexContent(selectedHexPath_);
  if (!content.ok) {
    std::string text = platform::IsExistingFile(selectedHexPath_)
                           ? std::string(kNotValidHex) + selectedHexPath_ + "\n" + content.error
                           : std::string(conversion::kNoSuchFile) + selectedHexPath_;
    view_.ShowMessage(text, "", MessageIcon::kWarning);
    return;
  }
  view_.ShowReview(ReviewOf(selectedHexPath_, platform::Sha256OfFile(selectedHexPath_).value_or(""),
                            content, conversion::ReadHexContent(TemplatePath()),
                            ImportOf(selectedHexPath_)));
}

}  // namespace q73::app
