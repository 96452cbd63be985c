#include "app/main_window.h"

#include <mutex>
#include <thread>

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
#include "platform/system_error.h"
#include "platform/system_identity.h"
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

}  // namespace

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

void MainWindow::Tell(const std::string& text, const std::string& caption, MessageIcon icon) {
  view_.ShowMessage(text, caption, icon);
  scanPath_.Ready();
}

void MainWindow::Refuse(const std::string& text, MessageIcon icon) {
  if (!scanPath_.active()) {
    Tell(text, "", icon);
    return;
  }
  const size_t lineEnd = text.find('\n');
  view_.ShowNotice(NoticeKind::kRefusal, text.substr(0, lineEnd),
                   lineEnd == std::string::npos ? "" : text.substr(lineEnd + 1));
  Play(Sound::kRefused);
  scanPath_.Ready();
}

void MainWindow::Play(Sound sound) {
  if (sounds_) {
    view_.PlayTone(sound);
  }
}

void MainWindow::BecomeBusy(Activity activity) {
  activity_ = activity;
  scanPath_.Hold();
  if (activity == Activity::kWorking) {
    view_.ShowWorking(true);
  }
}

bool MainWindow::SerialCharacter(const std::string& character, bool focusInField) {
  return scanPath_.Character(character, focusInField);
}

void MainWindow::SerialEnter() {
  switch (scanPath_.Enter()) {
    case ScanPath::EnterMeans::kBurn:
      Burn();  // The second Enter of a scan (or the first after the next device came in).
      break;
    case ScanPath::EnterMeans::kRead:
      if (!scanPath_.Read().error.empty()) {
        Play(Sound::kRefused);
      }
      scanPath_.Ready();
      break;
    case ScanPath::EnterMeans::kLost:
      Play(Sound::kRefused);
      break;
    case ScanPath::EnterMeans::kNothing:
      break;
  }
}

void MainWindow::SerialLost(bool enter) {
  scanPath_.Lost(enter);
}

void MainWindow::StartKey() {
  if (activity_ != Activity::kIdle) {
    return;  // A burn, work or a question: the pedal answers nothing.
  }
  if (scanPath_.StartKey()) {
    Burn();
  } else if (scanPath_.active()) {
    Play(Sound::kRefused);
  }
}

bool MainWindow::DeviceFromField(std::optional<programming::DeviceSerial>& device) {
  device.reset();
  if (!scanPath_.active()) {
    return true;
  }
  const programming::SerialReading reading = scanPath_.Read();
  if (reading.device) {
    device = reading.device;
    return true;
  }
  if (!reading.error.empty()) {
    Refuse(std::string(kSerialUnreadable) + reading.error);
    return false;
  }
  if (serialRule_ == programming::SerialRule::kRequired) {
    view_.ShowSerialParts(std::string(kSerialMissing), true);
    Refuse(std::string(kSerialRequired));
    return false;
  }
  return true;
}

void MainWindow::Burn() {
  if (activity_ != Activity::kIdle) {
    return;
  }
  if (selectedHexPath_.empty()) {
    view_.HideBurnOutcome();
    Refuse(std::string(kSelectHexFirst), MessageIcon::kNone);
    return;
  }
  // A file gone since it was chosen: nothing to burn, nothing to record.
  if (!platform::IsExistingFile(selectedHexPath_)) {
    view_.HideBurnOutcome();
    view_.AddLogLine(std::string(conversion::kNoSuchFile) + selectedHexPath_);
    Refuse(std::string(conversion::kNoSuchFile) + selectedHexPath_);
    return;
  }
  std::optional<programming::DeviceSerial> device;
  if (!DeviceFromField(device)) {
    return;
  }
  // The look before the burn reads the file, the template and the record: off this thread.
  programming::BurnCheckRequest request;
  request.hexPath = selectedHexPath_;
  request.templatePath = TemplatePath();
  request.knownImport = import_;
  request.device = device;
  // The work first, the window's drawing after: under Wine each change to a control is a trip
  // to the display, and the look need not wait for them.
  request.lot = pinnedLot_;
  RunInBackground<programming::BurnCheck>(
      [request, programFolder = facts_.programFolder]() mutable {
        const record::RecordLocation location = programming::LocateRecord(programFolder);
        request.recordFolder = location.folder;
        request.recordFolderProblem = location.problem;
        return programming::CheckBeforeBurn(request);
      },
      [device](MainWindow& window, programming::BurnCheck check) {
        window.BurnChecked(check, device);
      });
  BecomeBusy(Activity::kWorking);
}

void MainWindow::BurnChecked(const programming::BurnCheck& check,
                             std::optional<programming::DeviceSerial> device) {
  // The commands stay off straight into a burn; they come back for a refusal or a question.
  const std::string& refusal = !check.error.empty() ? check.error : check.lotRefusal;
  if (!refusal.empty()) {
    view_.ShowWorking(false);
    BecomeIdle(false);
    view_.HideBurnOutcome();
    const std::string line = check.error.empty() ? std::string(programming::kNotBurnt) + refusal
                                                 : refusal.substr(0, refusal.find('\n'));
    view_.AddLogLine(line);
    Refuse(check.error.empty() ? line : refusal);
    return;
  }
  // A burn that is probably wrong, or a device burnt successfully just before, asks first in
  // the window, where no scan can answer it.
  std::string question;
  if (check.succeededBefore && device) {
    question = RepeatQuestion(check.succeededBefore->serial, check.succeededBefore->when,
                              check.succeededBefore->computer);
  }
  if (!check.doubts.empty()) {
    question += (question.empty() ? "" : "\n") + programming::BurnQuestion(check);
  }
  if (question.empty()) {
    StartBurn(check, device, false);
    return;
  }
  view_.ShowWorking(false);
  activity_ = Activity::kAsking;
  asked_ = Asked{std::make_unique<programming::BurnCheck>(check), device};
  view_.ShowQuestion(question);
  Play(Sound::kRefused);
}

void MainWindow::Answer(bool yes) {
  if (activity_ != Activity::kAsking || !asked_) {
    return;  // A late click: the question is gone.
  }
  const Asked asked = std::move(*asked_);
  asked_.reset();
  view_.HideQuestion();
  if (!yes) {
    BecomeIdle(true);  // A scan typed meanwhile is the device meant.
    view_.HideBurnOutcome();
    return;
  }
  StartBurn(*asked.check, asked.device, true);
}

void MainWindow::StartBurn(const programming::BurnCheck& check,
                           const std::optional<programming::DeviceSerial>& device, bool confirmed) {
  // What was looked at is what is burnt.
  programming::BurnRequest request = programming::BurnOfChecked(selectedHexPath_, check, device);
  if (confirmed && check.succeededBefore) {
    request.note = (check.doubts.empty() ? std::string(programming::kConfirmedNote)
                                         : programming::ConfirmedNote(check)) +
                   std::string(programming::kSameBytesAgain);
    programming::AddLotNote(request, check);
  }
  request.programFolder = facts_.programFolder;
  request.searchPath = facts_.searchPath;
  request.wait = facts_.toolWait;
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
  // Shown while the tool is being started: the burn does not wait for the drawing.
  view_.ShowBurnStarted(platform::FileNameOf(request.hexPath), request.serial, 0);
  BecomeBusy(Activity::kBurning);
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

std::string MainWindow::RetryAdvice() const {
  return scanPath_.active() ? RetryByKeyText(programming::StartKeyName(startKey_))
                            : std::string(kRetryByButton);
}

void MainWindow::FinishBurn(programming::RecordedBurn burn,
                            std::optional<record::DayCounts> today) {
  for (const std::string& line : record::RecoveryLines(burn.recovery)) {
    view_.AddLogLine(line);
  }
  const programming::BurnOutcome& outcome = burn.outcome;
  if (outcome.refused()) {
    // Nothing was started: no outcome to show, nothing recorded; the device stays.
    BecomeIdle(false);
    LogRecordState(burn);
    view_.AddLogLine(outcome.detail.substr(0, outcome.detail.find('\n')));
    view_.ShowBurnNotStarted();
    Refuse(outcome.detail);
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
  const bool good = outcome.succeeded() && burn.fullyRecorded();
  BurnOutcomeShown shown;
  if (!outcome.succeeded()) {
    shown.advice = RetryAdvice();
    view_.AddLogLine(shown.advice);
  }
  LogRecordState(burn);
  if (!burn.imageError.empty()) {
    view_.AddLogLine(burn.imageError);
  }
  // What the record misses, else where it went when not where it should.
  if (!burn.recorded) {
    shown.recordNote = std::string(record::kRecordFailed) + burn.recordPath;
  } else if (!burn.recovery.error.empty()) {
    shown.recordNote = std::string(record::kRecoveryFailedText) + burn.recovery.error;
  } else if (!burn.recordProblem.empty()) {
    shown.recordNote = std::string(record::kRecordWentElsewhere) + burn.recordPath;
  }
  shown.succeeded = outcome.succeeded();
  shown.fullyRecorded = burn.fullyRecorded();
  shown.serial = device.serial;
  shown.fileName = platform::FileNameOf(hexPath);
  shown.parameterFileName = ParameterFileNames(burn.record.parameterFile);
  shown.todayCounts = today ? TodayCountsText(today->succeeded, today->failed) : "";
  shown.device =
      device.serial.empty() ? std::string() : programming::DescribeDevice(device, kNoBreakSpace);
  view_.ShowBurnEnded(shown);
  Play(good ? Sound::kSuccess : Sound::kFailure);
  // The field named the device: the next device, once this one is burnt and its line is in the
  // record; else the same one stays for another try, and a device scanned meanwhile waits.
  if (good && !device.serial.empty()) {
    scanPath_.Burnt(device.serial);
  }
  BecomeIdle(good);
  // Said where they cannot be missed: in a box without the scan path, in the log with it (the
  // outcome area says the rest).
  struct More {
    std::string text;
    std::string caption;
    MessageIcon icon;
  };
  std::vector<More> more;
  if (!burn.recorded) {
    more.push_back({std::string(record::kRecordFailed) + burn.recordPath + "\n" + burn.recordError +
                        std::string(kRecordFailedAdvice),
                    "", MessageIcon::kWarning});
  }
  const std::string tool(programming::kFlashToolName);
  if (outcome.kind == programming::BurnOutcome::Kind::kToolNotFound) {
    more.push_back({programming::MissingToolMessage(outcome, facts_.programFolder), tool,
                    MessageIcon::kError});
  } else if (outcome.kind == programming::BurnOutcome::Kind::kLaunchFailed) {
    // As the shell would when it cannot start a program: its own words for why.
    more.push_back({tool + "\n\n" + platform::SystemErrorText(outcome.launchError), tool,
                    MessageIcon::kError});
  }
  for (const More& said : more) {
    if (!scanPath_.active()) {
      Tell(said.text, said.caption, said.icon);
      continue;
    }
    for (size_t at = 0; at < said.text.size();) {
      const size_t end = std::min(said.text.find('\n', at), said.text.size());
      if (end > at) {
        view_.AddLogLine(said.text.substr(at, end - at));
      }
      at = end + 1;
    }
  }
}

void MainWindow::Start() {
  // The ini beside the program: read here, as the window's rows depend on it.
  const programming::Settings settings = programming::ReadSettings(facts_.programFolder);
  serialRule_ = settings.serial;  // The default when the file cannot be used.
  const programming::LabelRules rules = programming::LabelRulesOf(settings);
  patternProblem_ = rules.patternProblem;
  startKey_ = settings.startKey;
  sounds_ = settings.sounds;
  recordPaths_ = settings.recordPaths;
  pinnedLot_ = settings.lot;
  view_.ShowSerialRow(serialRule_ != programming::SerialRule::kOff);
  scanPath_.Start(serialRule_ != programming::SerialRule::kOff, rules);
  std::vector<std::string> mistakes;
  ShowSettingsMistakes(settings, mistakes);
  // Where the record goes, told once, and what an ended program left unrecorded put in:
  // finding out may touch a network folder, so not on the window's thread.
  startThread_ =
      std::thread([mailbox = mailbox_, programFolder = facts_.programFolder, settings, mistakes] {
        std::vector<std::string> lines;
        std::vector<record::RunningAttempt> stillRunning;
        std::string recordPath;
        std::string lot;
        std::vector<record::BurnRecord> unfinished;
        try {
          const record::RecordLocation location = programming::LocateRecord(programFolder);
          lines.push_back(record::RecordLocationLine(location));
          lines.push_back(!settings.approvedTools ? std::string(programming::kAnyTool)
                          : settings.approvedTools->empty()
                              ? std::string(programming::kFlashToolLine) +
                                    std::string(programming::kNoToolApproved)
                              : programming::ApprovedToolsText(settings.approvedTools->size()));
          lines.push_back(programming::LabelRulesText(settings));
          if (!settings.lot.empty()) {
            lines.push_back(programming::PinnedLotLine(settings.lot));
          }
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
            unfinished = recovery.recovered;
            lot = LastLotInRecord(recordPath);
          }
        } catch (const std::exception& error) {
          lines.push_back(std::string(record::kRecordAt) + error.what());
        }
        mailbox->Post([lines, stillRunning, recordPath, lot, unfinished](MainWindow& window) {
          for (const std::string& line : lines) {
            window.view_.AddLogLine(line);
          }
          window.scanPath_.RememberLot(lot);  // A device scanned meanwhile is newer.
          window.ShowUnfinished(unfinished);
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
  if (!patternProblem_.empty()) {
    add(patternProblem_, kPatternBrokenBrief);
  }
  if (settings.approvedTools && settings.approvedTools->empty()) {
    add(std::string(programming::kNoToolApproved), kNoToolApprovedBrief);
  }
  if (!detail.empty()) {
    view_.ShowNotice(NoticeKind::kWarning, std::string(kSettingsNeedMending), detail);
  }
}

void MainWindow::ShowUnfinished(const std::vector<record::BurnRecord>& recovered) {
  // The newest attempt whose end nobody saw: its device may hold part of the bytes.
  for (auto attempt = recovered.rbegin(); attempt != recovered.rend(); ++attempt) {
    if (attempt->outcome == record::kOutcomeUnfinished) {
      view_.ShowNotice(NoticeKind::kRefusal, UnfinishedBurnText(attempt->serial),
                       platform::FileNameOf(attempt->hexPath));
      Play(Sound::kFailure);
      return;
    }
  }
}

void MainWindow::BecomeIdle(bool nextComes) {
  activity_ = Activity::kIdle;
  scanPath_.Release(nextComes);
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
  // As a burn of its own that has outlived its wait: amber, the commands off, no closing; its
  // seconds from its real start.
  const int secondsAgo = programming::SecondsSinceStart(attempt.last);
  BecomeBusy(Activity::kBurning);
  burnStarted_ = std::chrono::steady_clock::now() - std::chrono::seconds(secondsAgo);
  view_.ShowBurnStarted(platform::FileNameOf(attempt.last.hexPath), attempt.last.serial,
                        secondsAgo);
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
  BecomeIdle(false);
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
  BurnOutcomeShown shown;
  shown.succeeded = record::IsSuccess(end);
  shown.fullyRecorded = followed.recorded();
  shown.serial = end.serial;
  shown.fileName = platform::FileNameOf(end.hexPath);
  shown.parameterFileName = ParameterFileNames(end.parameterFile);
  shown.recordNote =
      followed.recorded() ? "" : std::string(record::kRecordFailed) + followRecordPath_;
  shown.todayCounts = today ? TodayCountsText(today->succeeded, today->failed) : "";
  shown.device =
      device.serial.empty() ? std::string() : programming::DescribeDevice(device, kNoBreakSpace);
  shown.advice = shown.succeeded ? "" : std::string(kRescanAndBurnAgain);
  view_.ShowBurnEnded(shown);
  Play(shown.succeeded && shown.fullyRecorded ? Sound::kSuccess : Sound::kFailure);
  if (!followed.recorded()) {
    Tell(std::string(record::kRecordFailed) + followRecordPath_ + "\n" + followed.recovery.error +
             std::string(kRecordFailedAdvice),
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
  Tell(std::string(kToolStillWrites) + programming::SecondsText(seconds) +
           std::string(kCloseOnceItEnds),
       "", MessageIcon::kWarning);
  return false;
}

}  // namespace q73::app
