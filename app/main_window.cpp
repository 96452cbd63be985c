#include "app/main_window.h"

#include <mutex>
#include <thread>

#include "app/texts.h"
#include "conversion/memory_sections.h"
#include "conversion/parameter_conversion.h"
#include "conversion/parameter_import.h"
#include "conversion/six_memories.h"
#include "conversion/texts.h"
#include "platform/paths.h"
#include "platform/sha256.h"
#include "platform/system_error.h"
#include "programming/burn_checks.h"
#include "programming/flash_tool.h"
#include "programming/followed_burn.h"
#include "programming/recorded_burn.h"
#include "record/device_history.h"
#include "record/record_days.h"
#include "record/record_file.h"
#include "record/record_journal.h"
#include "record/record_location.h"
#include "record/texts.h"

namespace q73::app {

namespace {

// Burn clears a log that holds more than this many lines before it adds its own.
constexpr int kLogLinesBeforeClear = 10;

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

// What a review on the worker thread brings back.
struct ReviewDone {
  std::string error;  // Nothing to show: why.
  std::optional<ParameterReview> review;
};

}  // namespace

// The way back from the worker threads to the window's thread. Once the window closes it
// takes nothing more, so a late thread never touches a window that is gone.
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
  for (std::thread* thread : {&startThread_, &worker_}) {
    if (thread->joinable()) {
      thread->join();
    }
  }
}

template <typename Result>
void MainWindow::RunInBackground(std::function<Result()> work,
                                 std::function<void(MainWindow&, Result)> done) {
  if (worker_.joinable()) {
    worker_.join();  // The last work has ended: its thread posted that as its last act.
  }
  worker_ = std::thread([mailbox = mailbox_, work = std::move(work), done = std::move(done)] {
    std::shared_ptr<Result> result;
    std::string failedInside;
    try {
      result = std::make_shared<Result>(work());
    } catch (const std::exception& error) {
      failedInside = error.what();
    } catch (...) {
      failedInside = programming::kUnknownError;
    }
    // Whatever escaped the work: the window still learns that it ended, and why.
    mailbox->Post([result, failedInside, done](MainWindow& window) {
      if (result) {
        done(window, std::move(*result));
        return;
      }
      window.BecomeIdle();
      window.view_.ShowWorking(false);
      window.view_.ShowMessage(std::string(kErrorOccurred) + ":" + failedInside, "",
                               MessageIcon::kError);
    });
  });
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
  if (path != selectedHexPath_) {
    view_.HideBurnOutcome();  // The outcome shown was another file's.
  }
  selectedHexPath_ = path;
  view_.ShowHexPath(path);
}

std::string MainWindow::TemplatePath() const {
  return facts_.programFolder + std::string(conversion::kTemplateFileName);
}

void MainWindow::BrowseForHexFile() {
  if (activity_ != Activity::kIdle) {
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

programming::SerialReading MainWindow::ShowSerialReading() {
  const programming::SerialReading reading = programming::ReadDeviceSerial(view_.SerialText());
  view_.ShowSerialParts(
      reading.device ? programming::DescribeDevice(*reading.device) : reading.error,
      !reading.error.empty());
  return reading;
}

bool MainWindow::DeviceFromField(std::optional<programming::DeviceSerial>& device) {
  device.reset();
  if (serialRule_ == programming::SerialRule::kOff) {
    return true;
  }
  const programming::SerialReading reading = ShowSerialReading();
  if (reading.device) {
    device = reading.device;
    return true;
  }
  if (!reading.error.empty()) {
    view_.ShowMessage(std::string(kSerialUnreadable) + reading.error, "", MessageIcon::kWarning);
    return false;
  }
  if (serialRule_ == programming::SerialRule::kRequired) {
    view_.ShowSerialParts(std::string(kSerialMissing), true);
    view_.ShowMessage(std::string(kSerialRequired), "", MessageIcon::kWarning);
    return false;
  }
  return true;
}

void MainWindow::ReadSerial() {
  if (activity_ != Activity::kIdle || serialRule_ == programming::SerialRule::kOff) {
    return;
  }
  if (ShowSerialReading().device) {
    view_.FocusBurn();
  }
}

void MainWindow::Burn() {
  if (activity_ != Activity::kIdle) {
    return;
  }
  if (selectedHexPath_.empty()) {
    view_.HideBurnOutcome();
    view_.ShowMessage(std::string(kSelectHexFirst), "", MessageIcon::kNone);
    return;
  }
  // A file gone since it was chosen: nothing to burn, nothing to record.
  if (!platform::IsExistingFile(selectedHexPath_)) {
    view_.HideBurnOutcome();
    view_.AddLogLine(std::string(conversion::kNoSuchFile) + selectedHexPath_);
    view_.ShowMessage(std::string(conversion::kNoSuchFile) + selectedHexPath_, "",
                      MessageIcon::kWarning);
    return;
  }
  std::optional<programming::DeviceSerial> device;
  if (!DeviceFromField(device)) {
    view_.HideBurnOutcome();
    return;
  }
  // The look before the burn reads the file, the template and the record: off this thread.
  programming::BurnCheckRequest request;
  request.hexPath = selectedHexPath_;
  request.templatePath = TemplatePath();
  request.knownImport = import_;
  request.device = device;
  activity_ = Activity::kWorking;
  view_.ShowWorking(true);
  RunInBackground<programming::BurnCheck>(
      [request, programFolder = facts_.programFolder]() mutable {
        request.recordFolder = programming::LocateRecord(programFolder).folder;
        return programming::CheckBeforeBurn(request);
      },
      [device](MainWindow& window, programming::BurnCheck check) {
        window.BecomeIdle();
        window.view_.ShowWorking(false);
        window.BurnChecked(check, device);
      });
}

void MainWindow::BurnChecked(const programming::BurnCheck& check,
                             std::optional<programming::DeviceSerial> device) {
  if (!check.error.empty()) {
    view_.HideBurnOutcome();
    view_.AddLogLine(check.error.substr(0, check.error.find('\n')));
    view_.ShowMessage(check.error, "", MessageIcon::kWarning);
    return;
  }
  // A burn that is probably wrong asks first, with No the default.
  if (!check.doubts.empty() && !view_.Confirm(programming::BurnQuestion(check))) {
    view_.HideBurnOutcome();
    return;
  }
  if (view_.LogLineCount() > kLogLinesBeforeClear) {
    view_.ClearLog();
  }
  // What was looked at is what is burnt.
  programming::BurnRequest request = programming::BurnOfChecked(selectedHexPath_, check, device);
  request.programFolder = facts_.programFolder;
  request.searchPath = facts_.searchPath;
  request.wait = facts_.toolWait;
  view_.AddLogLine(std::string(programming::kBurnStarted) + request.hexPath);
  view_.ShowBurnStarted(platform::FileNameOf(request.hexPath));
  activity_ = Activity::kBurning;
  burnStarted_ = std::chrono::steady_clock::now();
  using Burnt = std::pair<programming::RecordedBurn, std::optional<record::DayCounts>>;
  RunInBackground<Burnt>(
      [runner = runner_, mailbox = mailbox_, request] {
        programming::BurnEvents events;
        events.stillRunning = [&mailbox](const programming::RecordedBurn& sofar) {
          mailbox->Post([sofar](MainWindow& window) { window.ShowStillRunning(sofar); });
        };
        // The record is written before the window learns the outcome.
        Burnt burnt;
        burnt.first = programming::BurnAndRecord(*runner, request, events);
        try {
          burnt.second = record::CountDay(burnt.first.recordPath, record::Today());
        } catch (...) {
          // The counts are a help; the burn's outcome must reach the window whatever they do.
        }
        return burnt;
      },
      [](MainWindow& window, Burnt burnt) {
        window.FinishBurn(std::move(burnt.first), burnt.second);
      });
}

void MainWindow::LogRecordState(const programming::RecordedBurn& burn) {
  for (const std::string& line : burn.recordNotices) {
    view_.AddLogLine(line);
  }
  if (!burn.recordProblem.empty()) {
    view_.AddLogLine(std::string(record::kRecordWentElsewhere) + burn.recordPath + "(" +
                     burn.recordProblem + ")");
  }
  if (burn.recordable() && !burn.recorded) {
    view_.AddLogLine(std::string(record::kRecordFailed) + burn.recordPath + " (" +
                     burn.recordError + ")");
    if (!burn.journalPath.empty()) {
      view_.AddLogLine(std::string(record::kEndKeptInJournal) + burn.journalPath);
    }
  } else if (burn.pending) {
    view_.AddLogLine(std::string(record::kRecordKeptBeside) + record::PendingPath(burn.recordPath));
  }
}

void MainWindow::ShowStillRunning(const programming::RecordedBurn& sofar) {
  const std::string line = programming::StillRunningLine(sofar.outcome.wait);
  view_.AddLogLine(line);
  LogRecordState(sofar);
  view_.ShowBurnStillRunning(line);
}

void MainWindow::FinishBurn(programming::RecordedBurn burn,
                            std::optional<record::DayCounts> today) {
  BecomeIdle();
  for (const std::string& line : record::RecoveryLines(burn.recovery)) {
    view_.AddLogLine(line);
  }
  const programming::BurnOutcome& outcome = burn.outcome;
  if (outcome.refused()) {
    // Nothing was started: no outcome to show, nothing recorded.
    LogRecordState(burn);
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
  const std::string recordNote = !burn.recordProblem.empty()
                                     ? std::string(record::kRecordWentElsewhere) + burn.recordPath
                                     : "";
  view_.ShowBurnEnded(outcome.succeeded(), platform::FileNameOf(hexPath),
                      platform::FileNameOf(burn.record.parameterFile), recordNote,
                      today ? TodayCountsText(today->succeeded, today->failed) : "");
  if (outcome.succeeded() && !burn.record.serial.empty()) {  // The field named the device.
    view_.ClearSerial();  // The next device; after a failure the same one is tried again.
  }
  if (!burn.recorded) {
    view_.ShowMessage(std::string(record::kRecordFailed) + burn.recordPath + "\n" +
                          burn.recordError + std::string(kRecordFailedAdvice),
                      "", MessageIcon::kWarning);
  }
  const std::string tool(programming::kFlashToolName);
  if (outcome.kind == programming::BurnOutcome::Kind::kToolNotFound) {
    view_.ShowMessage(programming::MissingToolMessage(outcome, facts_.programFolder), tool,
                      MessageIcon::kError);
  } else if (outcome.kind == programming::BurnOutcome::Kind::kLaunchFailed) {
    // As the shell would when it cannot start a program: its own words for why.
    view_.ShowMessage(tool + "\n\n" + platform::SystemErrorText(outcome.launchError), tool,
                      MessageIcon::kError);
  }
}

void MainWindow::OpenBurnRecord() {
  const std::string path = programming::LocateRecord(facts_.programFolder).recordPath();
  if (path.empty() ||
      (!platform::IsExistingFile(path) && !platform::IsExistingFile(record::PendingPath(path)))) {
    view_.ShowMessage(std::string(record::kNoRecordYet) + path, "", MessageIcon::kNone);
    return;
  }
  // A copy: the program that shows it may hold it as long as it likes.
  std::string error;
  const std::optional<std::string> copy = record::CopyRecordForViewing(path, error);
  if (!copy || !view_.OpenWithSystem(*copy)) {
    view_.ShowMessage(std::string(kCannotOpenRecord) + path + (copy ? "" : "\n" + error), "",
                      MessageIcon::kWarning);
  }
}

void MainWindow::Start() {
  // The ini beside the program: read here, as the window's rows depend on it.
  const programming::Settings settings = programming::ReadSettings(facts_.programFolder);
  serialRule_ = settings.serial;  // The default when the file cannot be used.
  view_.ShowSerialRow(serialRule_ != programming::SerialRule::kOff);
  // Where the record goes, told once, and what an ended program left unrecorded put in:
  // finding out may touch a network folder, so not on the window's thread.
  startThread_ = std::thread([mailbox = mailbox_, programFolder = facts_.programFolder, settings] {
    std::vector<std::string> lines;
    std::vector<record::RunningAttempt> stillRunning;
    std::string recordPath;
    try {
      const record::RecordLocation location = programming::LocateRecord(programFolder);
      lines.push_back(record::RecordLocationLine(location));
      lines.push_back(settings.approvedTools
                          ? programming::ApprovedToolsText(settings.approvedTools->size())
                          : std::string(programming::kAnyTool));
      for (const std::string& value : settings.malformed) {
        lines.push_back(std::string(programming::kSettingsMalformed) + value);
      }
      recordPath = location.recordPath();
      if (!recordPath.empty()) {
        const record::Recovery recovery = record::RecoverUnfinishedAttempts(recordPath);
        for (std::string& line : record::RecoveryLines(recovery)) {
          lines.push_back(std::move(line));
        }
        stillRunning = recovery.stillRunning;
      }
    } catch (const std::exception& error) {
      lines.push_back(std::string(record::kRecordAt) + error.what());
    }
    mailbox->Post([lines, stillRunning, recordPath](MainWindow& window) {
      for (const std::string& line : lines) {
        window.view_.AddLogLine(line);
      }
      window.toFollow_.insert(window.toFollow_.end(), stillRunning.begin(), stillRunning.end());
      window.followRecordPath_ = recordPath;
      window.FollowPreviousBurn();
    });
  });
}

void MainWindow::BecomeIdle() {
  activity_ = Activity::kIdle;
  if (!toFollow_.empty()) {
    // After what the work that ended still shows.
    mailbox_->Post([](MainWindow& window) { window.FollowPreviousBurn(); });
  }
}

void MainWindow::FollowPreviousBurn() {
  if (activity_ != Activity::kIdle || toFollow_.empty()) {
    return;  // Once the window is idle again.
  }
  const record::RunningAttempt attempt = toFollow_.front();
  toFollow_.erase(toFollow_.begin());
  // As a burn of its own that has outlived its wait: amber, the commands off, no closing.
  activity_ = Activity::kBurning;
  burnStarted_ = std::chrono::steady_clock::now() -
                 std::chrono::seconds(programming::SecondsSinceStart(attempt.last));
  view_.ShowBurnStarted(platform::FileNameOf(attempt.last.hexPath));
  view_.ShowBurnStillRunning(std::string(record::kPreviousBurnStillRuns));
  using Followed = std::pair<programming::FollowedBurn, std::optional<record::DayCounts>>;
  RunInBackground<Followed>(
      [attempt, recordPath = followRecordPath_] {
        Followed followed;
        followed.first = programming::FollowToItsEnd(recordPath, attempt);
        try {
          followed.second = record::CountDay(recordPath, record::Today());
        } catch (...) {
          // The counts are a help; the end must reach the window whatever they do.
        }
        return followed;
      },
      [](MainWindow& window, Followed followed) {
        window.FinishFollowedBurn(std::move(followed.first), followed.second);
      });
}

void MainWindow::FinishFollowedBurn(programming::FollowedBurn followed,
                                    std::optional<record::DayCounts> today) {
  BecomeIdle();
  if (!followed.followed) {
    view_.ShowBurnNotStarted();  // Another program took it over: it tells the end.
    return;
  }
  for (const std::string& line : record::RecoveryLines(followed.recovery)) {
    view_.AddLogLine(line);
  }
  const record::BurnRecord& end = followed.end;
  if (followed.succeeded()) {
    view_.AddLogLine(std::string(programming::kBurnFinished) + end.hexPath);
  } else if (end.outcome == record::kOutcomeUnfinished) {
    view_.AddLogLine(std::string(record::kEndNotSeenNote));
  } else if (end.exitCode) {
    view_.AddLogLine(std::string(programming::kBurnFailed));
    view_.AddLogLine(std::string(programming::kReason) + programming::ToolReturned(*end.exitCode));
  }
  view_.ShowBurnEnded(followed.succeeded(), platform::FileNameOf(end.hexPath),
                      platform::FileNameOf(end.parameterFile), "",
                      today ? TodayCountsText(today->succeeded, today->failed) : "");
  if (!followed.recorded()) {
    view_.ShowMessage(std::string(record::kRecordFailed) + followRecordPath_ + "\n" +
                          followed.recovery.error + std::string(kRecordFailedAdvice),
                      "", MessageIcon::kWarning);
  }
}

bool MainWindow::MayClose() {
  if (activity_ != Activity::kBurning) {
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
  if (activity_ != Activity::kIdle) {
    return;
  }
  const std::optional<std::string> chosen =
      ChooseFile(kParameterProposedName, kParameterFilterLabel, kParameterFilterPattern);
  if (!chosen) {
    return;
  }
  view_.HideBurnOutcome();
  activity_ = Activity::kWorking;
  view_.ShowWorking(true);
  // A file of any size is read off the window's thread; the window answers meanwhile.
  RunInBackground<ImportDone>(
      [chosen = *chosen, programFolder = facts_.programFolder, templatePath = TemplatePath()] {
        ImportDone done;
        done.chosen = chosen;
        done.output = conversion::DefaultOutputPath(programFolder);
        done.result = conversion::ImportParameterFile(
            {chosen, templatePath, done.output},
            [&](const conversion::SectionRejection& rejection) {
              done.rejections.push_back(
                  {rejection.section, conversion::RejectionText(rejection.valueList)});
            });
        return done;
      },
      [](MainWindow& window, ImportDone done) {
        window.BecomeIdle();
        MainWindowView& view = window.view_;
        view.ShowWorking(false);
        for (const Rejected& rejection : done.rejections) {
          view.ShowMessage(rejection.text, std::string(conversion::kWrongFormatCaption),
                           MessageIcon::kNone);
        }
        if (!done.result.ok) {
          // Whatever was selected before belongs to another import: it must not be burnt by
          // mistake for this one.
          window.SelectHexFile("");
          window.import_.reset();
          view.AddLogLine(std::string(kImportFailed) + done.chosen);
          view.ShowMessage(done.result.error, "", MessageIcon::kWarning);
          return;
        }
        view.AddLogLine(std::string(conversion::kHexFileGenerated) + done.output);
        view.AddLogLine(std::string(kParameterFileLine) + done.chosen);
        window.import_ = done.result.facts;
        for (const Rejected& rejection : done.rejections) {
          view.AddLogLine(conversion::MemoryName(rejection.section) +
                          std::string(kSectionKeptTemplate));
        }
        for (const std::string& line : conversion::OddValueLines(done.result.facts.oddValues)) {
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
    view_.ShowMessage(std::string(kSelectHexFirst), "", MessageIcon::kNone);
    return;
  }
  std::optional<programming::DeviceSerial> device;
  if (serialRule_ != programming::SerialRule::kOff) {
    device = programming::ReadDeviceSerial(view_.SerialText()).device;
  }
  activity_ = Activity::kWorking;
  view_.ShowWorking(true);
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
        std::optional<DeviceState> state;
        if (device) {
          state = record::WhatDeviceHolds(programming::LocateRecord(programFolder).folder,
                                          device->serial);
        }
        done.review = ReviewOf(hexPath, sha256, content, conversion::ReadHexContent(templatePath),
                               facts ? &*facts : nullptr, state ? &*state : nullptr);
        return done;
      },
      [](MainWindow& window, ReviewDone done) {
        window.BecomeIdle();
        window.view_.ShowWorking(false);
        if (!done.review) {
          window.view_.ShowMessage(done.error, "", MessageIcon::kWarning);
          return;
        }
        window.view_.ShowReview(*done.review);
      });
}

}  // namespace q73::app
