#include "app/main_window.h"

#include <mutex>
#include <thread>

#include "app/texts.h"
#include "conversion/memory_sections.h"
#include "conversion/parameter_conversion.h"
#include "conversion/parameter_import.h"
#include "conversion/parameter_records.h"
#include "conversion/six_memories.h"
#include "conversion/texts.h"
#include "platform/paths.h"
#include "platform/sha256.h"
#include "platform/system_error.h"
#include "platform/system_identity.h"
#include "programming/burn_checks.h"
#include "programming/flash_tool.h"
#include "programming/followed_burn.h"
#include "programming/recorded_burn.h"
#include "record/device_history.h"
#include "record/production_report.h"
#include "record/record_days.h"
#include "record/record_file.h"
#include "record/record_journal.h"
#include "record/record_location.h"
#include "record/report_html.h"
#include "record/texts.h"

namespace q73::app {

namespace {

// The names of the parameter files a record's 参数文件 holds: "a.txt、b.txt".
std::string ParameterFileNames(const std::string& parameterFiles) {
  std::string names;
  for (const std::string& file : conversion::ParameterFilesIn(parameterFiles)) {
    names +=
        (names.empty() ? "" : std::string(conversion::kNameSeparator)) + platform::FileNameOf(file);
  }
  return names;
}

// Burn clears a log that holds more than this many lines before it adds its own.
constexpr int kLogLinesBeforeClear = 10;

// Where text may wrap: GTIN stays with its number.
constexpr std::string_view kNoBreakSpace = "\xC2\xA0";

programming::DeviceSerial DeviceOf(const std::string& serial, const std::string& gtin,
                                   const std::string& lot) {
  return {serial, gtin, lot, "", ""};
}

// After a burn's log lines: the device, when the burn names one.
std::string DeviceSuffix(const std::string& serial, const std::string& gtin,
                         const std::string& lot) {
  return serial.empty() ? std::string()
                        : DeviceLogText(programming::DescribeDevice(DeviceOf(serial, gtin, lot)));
}
std::string DeviceSuffix(const programming::BurnRequest& request) {
  return DeviceSuffix(request.serial, request.gtin, request.lot);
}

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
  std::vector<std::string> problems;  // The record did not verify: what.
};

// The lot of this station's last burn that names one, from the record's tail; how far back it
// looks is bounded, so a record without lots costs little.
std::string LastLotInRecord(const std::string& recordPath) {
  std::string lot;
  size_t looked = 0;
  record::ForEachRecordBackward(recordPath, [&](const record::BurnRecord& burn) {
    lot = burn.lot;
    return lot.empty() && ++looked < 1000;
  });
  return lot;
}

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
      window.Tell(std::string(kErrorOccurred) + ":" + failedInside, "", MessageIcon::kError);
    });
  });
}

std::optional<std::string> MainWindow::ChooseFile(std::string_view proposedName,
                                                  std::string_view filterLabel,
                                                  std::string_view filterPattern) {
  // The dialog opens in the current directory; without one there is nothing to show.
  const std::optional<std::string> directory = platform::CurrentDirectory();
  if (!directory) {
    Tell(std::string(kErrorOccurred), "", MessageIcon::kNone);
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
    ReadyForNextScan();
    return;
  }
  // Only a file that is there: a name typed into the dialog is no HEX file to burn.
  if (!platform::IsExistingFile(*chosen)) {
    Tell(std::string(conversion::kNoSuchFile) + *chosen, "", MessageIcon::kWarning);
    return;
  }
  SelectHexFile(*chosen);
  ReadyForNextScan();
}

void MainWindow::Tell(const std::string& text, const std::string& caption, MessageIcon icon) {
  view_.ShowMessage(text, caption, icon);
  ReadyForNextScan();
}

bool MainWindow::Ask(const std::string& text) {
  const bool yes = view_.Confirm(text);
  ReadyForNextScan();
  return yes;
}

void MainWindow::ReadyForNextScan() {
  if (serialRule_ == programming::SerialRule::kOff) {
    return;
  }
  newSerialText_ = true;
  if (activity_ != Activity::kIdle) {
    return;  // The field takes nothing meanwhile; this is done again at the end.
  }
  if (keysLost_) {
    keysLost_ = false;
    view_.ShowSerialParts(std::string(kKeysLostMeanwhile), true);
  }
  view_.FocusSerial();
}

void MainWindow::SerialCharacter(const std::string& character, bool focusInField) {
  if (serialRule_ == programming::SerialRule::kOff) {
    return;
  }
  if (activity_ != Activity::kIdle) {
    keysLost_ = true;  // The field belongs to the device being burnt.
    return;
  }
  if (newSerialText_) {
    newSerialText_ = false;
    // The field takes the character into an empty text itself; from elsewhere it comes here.
    view_.SetSerialText(focusInField ? std::string() : character);
  } else if (!focusInField) {
    view_.SetSerialText(view_.SerialText() + character);
  }
}

programming::SerialReading MainWindow::ShowSerialReading() {
  const std::string text = view_.SerialText();
  const programming::SerialReading reading = programming::ReadDeviceSerial(text, labelRules_);
  view_.ShowSerialParts(
      reading.device ? programming::DescribeDevice(*reading.device, kNoBreakSpace) : reading.error,
      !reading.error.empty());
  lastRead_ = SerialRead{text, reading.device};
  if (reading.device && !reading.device->lot.empty()) {
    lastLot_ = reading.device->lot;
  }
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
    Tell(std::string(kSerialUnreadable) + reading.error, "", MessageIcon::kWarning);
    return false;
  }
  if (serialRule_ == programming::SerialRule::kRequired) {
    view_.ShowSerialParts(std::string(kSerialMissing), true);
    Tell(std::string(kSerialRequired), "", MessageIcon::kWarning);
    return false;
  }
  return true;
}

void MainWindow::SerialEnter() {
  if (activity_ != Activity::kIdle || serialRule_ == programming::SerialRule::kOff) {
    return;
  }
  // The second Enter of a scan (or a foot pedal): the device shown beside the field.
  if (lastRead_ && lastRead_->device && lastRead_->text == view_.SerialText()) {
    Burn();
    return;
  }
  ShowSerialReading();
  ReadyForNextScan();
}

void MainWindow::Burn() {
  if (activity_ != Activity::kIdle) {
    return;
  }
  if (selectedHexPath_.empty()) {
    view_.HideBurnOutcome();
    Tell(std::string(kSelectHexFirst), "", MessageIcon::kNone);
    return;
  }
  // A file gone since it was chosen: nothing to burn, nothing to record.
  if (!platform::IsExistingFile(selectedHexPath_)) {
    view_.HideBurnOutcome();
    view_.AddLogLine(std::string(conversion::kNoSuchFile) + selectedHexPath_);
    Tell(std::string(conversion::kNoSuchFile) + selectedHexPath_, "", MessageIcon::kWarning);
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
    Tell(check.error, "", MessageIcon::kWarning);
    return;
  }
  // A burn that is probably wrong asks first, with No the default.
  if (!check.doubts.empty() && !Ask(programming::BurnQuestion(check))) {
    view_.HideBurnOutcome();
    return;
  }
  // What was looked at is what is burnt.
  programming::BurnRequest request = programming::BurnOfChecked(selectedHexPath_, check, device);
  request.programFolder = facts_.programFolder;
  request.searchPath = facts_.searchPath;
  request.wait = facts_.toolWait;
  view_.ShowBurnStarted(platform::FileNameOf(request.hexPath));
  activity_ = Activity::kBurning;
  burnStarted_ = std::chrono::steady_clock::now();
  // "烧录:" once the tool starts, not for a burn refused before.
  const std::string startLine = std::string(programming::kBurnStarted) +
                                conversion::KeptPath(request.hexPath, recordPaths_) +
                                DeviceSuffix(request);
  using Burnt = std::pair<programming::RecordedBurn, std::optional<record::DayCounts>>;
  RunInBackground<Burnt>(
      [runner = runner_, mailbox = mailbox_, request, startLine] {
        programming::BurnEvents events;
        events.started = [&mailbox, &startLine] {
          mailbox->Post([startLine](MainWindow& window) {
            if (window.view_.LogLineCount() > kLogLinesBeforeClear) {
              window.view_.ClearLog();
            }
            window.view_.AddLogLine(startLine);
          });
        };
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
    Tell(outcome.detail, "", MessageIcon::kWarning);
    return;
  }
  const std::string& hexPath = burn.record.hexPath;
  const programming::DeviceSerial device =
      DeviceOf(burn.record.serial, burn.record.gtin, burn.record.lot);
  view_.AddLogLine(programming::BurnResultLine(outcome, hexPath) +
                   DeviceSuffix(device.serial, device.gtin, device.lot));
  for (const std::string& line : programming::FailureLines(outcome)) {
    view_.AddLogLine(line);
  }
  LogRecordState(burn);
  if (!burn.imageError.empty()) {
    view_.AddLogLine(burn.imageError);
  }
  // What the record misses, else where it went when not where it should.
  std::string recordNote;
  if (!burn.recorded) {
    recordNote = std::string(record::kRecordFailed) + burn.recordPath;
  } else if (!burn.recovery.error.empty()) {
    recordNote = std::string(record::kRecoveryFailedText) + burn.recovery.error;
  } else if (!burn.recordProblem.empty()) {
    recordNote = std::string(record::kRecordWentElsewhere) + burn.recordPath;
  }
  const std::string deviceText =
      device.serial.empty() ? std::string() : programming::DescribeDevice(device, kNoBreakSpace);
  view_.ShowBurnEnded(outcome.succeeded(), burn.fullyRecorded(), platform::FileNameOf(hexPath),
                      ParameterFileNames(burn.record.parameterFile), recordNote,
                      today ? TodayCountsText(today->succeeded, today->failed) : "", deviceText);
  // The field named the device: the next device, once this one is burnt and its line is in the
  // record; else the same one stays for another try. The last stays in sight.
  if (outcome.succeeded() && burn.fullyRecorded() && !device.serial.empty()) {
    view_.SetSerialText("");
    view_.ShowSerialParts(LastDeviceText(device.serial, true), false);
    lastRead_.reset();
  }
  if (!burn.recorded) {
    Tell(std::string(record::kRecordFailed) + burn.recordPath + "\n" + burn.recordError +
             std::string(kRecordFailedAdvice),
         "", MessageIcon::kWarning);
  }
  const std::string tool(programming::kFlashToolName);
  if (outcome.kind == programming::BurnOutcome::Kind::kToolNotFound) {
    Tell(programming::MissingToolMessage(outcome, facts_.programFolder), tool, MessageIcon::kError);
  } else if (outcome.kind == programming::BurnOutcome::Kind::kLaunchFailed) {
    // As the shell would when it cannot start a program: its own words for why.
    Tell(tool + "\n\n" + platform::SystemErrorText(outcome.launchError), tool, MessageIcon::kError);
  }
  ReadyForNextScan();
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

void MainWindow::Start() {
  // The ini beside the program: read here, as the window's rows depend on it.
  const programming::Settings settings = programming::ReadSettings(facts_.programFolder);
  serialRule_ = settings.serial;  // The default when the file cannot be used.
  labelRules_ = programming::LabelRulesOf(settings);
  recordPaths_ = settings.recordPaths;
  view_.ShowSerialRow(serialRule_ != programming::SerialRule::kOff);
  std::vector<std::string> mistakes;
  ShowSettingsMistakes(settings, mistakes);
  ReadyForNextScan();
  // Where the record goes, told once, and what an ended program left unrecorded put in:
  // finding out may touch a network folder, so not on the window's thread.
  startThread_ =
      std::thread([mailbox = mailbox_, programFolder = facts_.programFolder, settings, mistakes] {
        std::vector<std::string> lines;
        std::vector<record::RunningAttempt> stillRunning;
        std::string recordPath;
        std::string lot;
        try {
          const record::RecordLocation location = programming::LocateRecord(programFolder);
          lines.push_back(record::RecordLocationLine(location));
          lines.push_back(!settings.approvedTools ? std::string(programming::kAnyTool)
                          : settings.approvedTools->empty()
                              ? std::string(programming::kFlashToolLine) +
                                    std::string(programming::kNoToolApproved)
                              : programming::ApprovedToolsText(settings.approvedTools->size()));
          for (const std::string& value : settings.malformed) {
            lines.push_back(std::string(programming::kSettingsMalformed) + value);
          }
          lines.insert(lines.end(), mistakes.begin(), mistakes.end());
          recordPath = location.recordPath();
          if (!recordPath.empty()) {
            const record::Recovery recovery = record::RecoverUnfinishedAttempts(recordPath);
            for (std::string& line : record::RecoveryLines(recovery)) {
              lines.push_back(std::move(line));
            }
            stillRunning = recovery.stillRunning;
            lot = LastLotInRecord(recordPath);
          }
        } catch (const std::exception& error) {
          lines.push_back(std::string(record::kRecordAt) + error.what());
        }
        mailbox->Post([lines, stillRunning, recordPath, lot](MainWindow& window) {
          for (const std::string& line : lines) {
            window.view_.AddLogLine(line);
          }
          if (window.lastLot_.empty()) {  // A device scanned meanwhile is newer.
            window.lastLot_ = lot;
          }
          window.toFollow_.insert(window.toFollow_.end(), stillRunning.begin(), stillRunning.end());
          window.followRecordPath_ = recordPath;
          window.FollowPreviousBurn();
        });
      });
}

void MainWindow::ShowSettingsMistakes(const programming::Settings& settings,
                                      std::vector<std::string>& logLines) {
  std::string detail;
  const auto add = [&](const std::string& line, std::string_view brief) {
    logLines.push_back(line);
    detail += (detail.empty() ? "" : std::string(programming::kListSeparator)) + std::string(brief);
  };
  if (settings.unreadableSerial) {
    add(programming::SerialRuleUnreadableText(*settings.unreadableSerial),
        SerialRuleUnreadableBrief(*settings.unreadableSerial));
  }
  if (!labelRules_.patternProblem.empty()) {
    add(labelRules_.patternProblem, kPatternBrokenBrief);
  }
  if (settings.approvedTools && settings.approvedTools->empty()) {
    add(std::string(programming::kNoToolApproved), kNoToolApprovedBrief);
  }
  if (!detail.empty()) {
    view_.ShowSettingsWarning(std::string(kSettingsNeedMending), detail);
  }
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
  const programming::DeviceSerial device = DeviceOf(end.serial, end.gtin, end.lot);
  const std::string deviceSuffix = DeviceSuffix(end.serial, end.gtin, end.lot);
  if (followed.succeeded()) {
    view_.AddLogLine(std::string(programming::kBurnFinished) + end.hexPath + deviceSuffix);
  } else if (end.outcome == record::kOutcomeUnfinished) {
    view_.AddLogLine(std::string(record::kEndNotSeenNote) + deviceSuffix);
  } else if (end.exitCode) {
    view_.AddLogLine(std::string(programming::kBurnFailed) + deviceSuffix);
    view_.AddLogLine(std::string(programming::kReason) + programming::ToolReturned(*end.exitCode));
  }
  // As any burn's: what the tool did, and in the colour of a failure when its end is not in the
  // record.
  view_.ShowBurnEnded(
      record::IsSuccess(end), followed.recorded(), platform::FileNameOf(end.hexPath),
      ParameterFileNames(end.parameterFile),
      followed.recorded() ? "" : std::string(record::kRecordFailed) + followRecordPath_,
      today ? TodayCountsText(today->succeeded, today->failed) : "",
      device.serial.empty() ? std::string() : programming::DescribeDevice(device, kNoBreakSpace));
  if (!followed.recorded()) {
    Tell(std::string(record::kRecordFailed) + followRecordPath_ + "\n" + followed.recovery.error +
             std::string(kRecordFailedAdvice),
         "", MessageIcon::kWarning);
  }
  ReadyForNextScan();
}

bool MainWindow::MayClose() {
  if (activity_ != Activity::kBurning) {
    return true;
  }
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::steady_clock::now() - burnStarted_)
                           .count();
  Tell(std::string(kToolStillWrites) + programming::SecondsText(seconds) +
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
    ReadyForNextScan();
    return;
  }
  view_.HideBurnOutcome();
  activity_ = Activity::kWorking;
  view_.ShowWorking(true);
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
        window.BecomeIdle();
        MainWindowView& view = window.view_;
        view.ShowWorking(false);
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
        window.ReadyForNextScan();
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
        window.BecomeIdle();
        window.view_.ShowWorking(false);
        if (!done.review) {
          window.Tell(done.error, "", MessageIcon::kWarning);
          return;
        }
        window.view_.ShowReview(*done.review);
        window.ReadyForNextScan();
      });
}

}  // namespace q73::app

namespace q73::app {

void MainWindow::MakeProductionReport() {
  if (activity_ != Activity::kIdle) {
    return;
  }
  const std::optional<ReportRequest> request =
      view_.AskForReport(InitialReportRequest(lastLot_, record::Today()));
  if (!request) {
    return;
  }
  if (const std::string problem = ReportRequestProblem(*request); !problem.empty()) {
    view_.ShowMessage(problem, "", MessageIcon::kWarning);
    return;
  }
  record::ReportChoice choice = ChoiceOf(*request, platform::ComputerName());
  choice.paths = recordPaths_;
  activity_ = Activity::kWorking;
  view_.ShowWorking(true);
  // Every station's record may be years long and lie on a network folder: off this thread.
  RunInBackground<ReportDone>(
      [choice, programFolder = facts_.programFolder] {
        ReportDone done;
        const record::RecordLocation location = programming::LocateRecord(programFolder);
        if (location.folder.empty()) {
          done.error = std::string(record::kNoUserDataFolder);
          return done;
        }
        const record::ReportMaker maker{platform::LocalIsoTime(std::chrono::system_clock::now()),
                                        platform::UserName(), platform::ComputerName(),
                                        std::string(kProgramVersion)};
        const record::ProductionReport report =
            record::MakeProductionReport(location.folder, choice, maker);
        if (report.records.empty() && report.waiting.empty()) {
          done.error = std::string(record::kNoRecordYet) + location.recordPath();
          return done;
        }
        if (report.Empty()) {
          done.error = std::string(kReportNothingChosen) + record::ChoiceText(choice);
          done.problems = report.problems;
          return done;
        }
        const std::optional<std::string> documents = platform::DocumentsFolder();
        if (!documents) {
          done.error = std::string(kNoDocumentsFolder);
          return done;
        }
        platform::CreateFolders(*documents);
        const std::string path =
            record::UnusedPath(*documents, record::ReportFileName(choice, ".html"));
        std::string error;
        if (!record::WriteReportFile(path, record::ReportHtml(report), error)) {
          done.error = std::string(kReportNotWritten) + path + "\n" + error;
          return done;
        }
        done.path = path;
        done.problems = report.problems;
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
            text += "\n\n" + std::string(record::kReportNotVerified);
          }
          for (const std::string& problem : done.problems) {
            text += "\n" + problem;
          }
          view.ShowMessage(text, "", MessageIcon::kWarning);
          return;
        }
        view.AddLogLine(std::string(kReportLogLine) + done.path);
        if (!done.problems.empty()) {
          // Said before the browser shows it, and in the log for the day's evidence.
          std::string text(record::kReportNotVerified);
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
