// The main window's logic: the selected HEX file, the device's serial number, and the
// commands Burn, Browse, import and review. It runs the same in the Windows program and in
// the tests, over a MainWindowView.
//
// All its methods run on the window's thread. Whatever may take time (an import, the look
// before a burn, a review, the burn itself) runs on a thread of its own and reports back
// through the view's Post, so the window answers all the while; meanwhile no other command
// runs. A burn follows its tool to the end, however long it takes; until then the window does
// not close.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/main_window_view.h"
#include "app/parameter_review.h"
#include "app/scan_path.h"
#include "conversion/import_facts.h"
#include "platform/process_runner.h"
#include "programming/device_serial.h"
#include "programming/flash_tool.h"
#include "programming/label_rules.h"
#include "programming/settings.h"

namespace q73::programming {
struct RecordedBurn;
struct BurnCheck;
struct FollowedBurn;
}  // namespace q73::programming
namespace q73::record {
struct BurnRecord;
struct DayCounts;
struct RunningAttempt;
}  // namespace q73::record

namespace q73::app {

struct MainWindowFacts {
  std::string programFolder;  // Ends with a separator; empty when the system cannot tell.
  std::string searchPath;     // PATH
  // How long a burn waits before it tells that the tool still runs.
  std::chrono::milliseconds toolWait = programming::kFlashToolWait;
};

class MainWindow {
 public:
  MainWindow(MainWindowView& view, MainWindowFacts facts,
             std::shared_ptr<platform::ProcessRunner> runner);
  // Reports nowhere after this; waits for work still under way to end.
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Looks at the selected HEX file and the device, asks when something is odd, and starts
  // flashloader.exe on the file; the outcome is logged when it ends.
  void Burn();
  // Lets the user choose the HEX file to burn.
  void BrowseForHexFile();
  // Converts a Sonavia parameter text file into dst_q73_parameters.hex, and selects it.
  void ImportParameterText();
  // A character typed while the serial-number row shows, by a keyboard or a scanner in
  // keyboard mode, with the focus in the field or on any other control of the window: as the
  // scan path (ScanPath) takes it. Whether the field, when it has the focus, takes it itself.
  bool SerialCharacter(const std::string& character, bool focusInField);
  // Enter anywhere in the window but on a button: a text read and not changed since is burnt;
  // any other is read, its parts or in red why not shown beside the field, the focus staying
  // in the field with the text selected. While the field is held it ends the next device's scan.
  void SerialEnter();
  // Characters (or, enter, the Enter after them) that a box took where the field could not.
  void SerialLost(bool enter);
  // The start key of Q73_Fit.ini (start_key=F2 … F12; 0: none), and its press: the device read
  // is burnt, as Enter on a read field burns it.
  int startKey() const { return startKey_; }
  void StartKey();
  // The answer to the question in the window: yes burns, no leaves the device unburnt.
  void Answer(bool yes);
  // Whether the window may close now: not while flashloader.exe runs, and the user is told
  // why.
  bool MayClose();
  // Whether a burn is under way, from the start until its tool has ended, or the tool of a
  // burn whose program ended before it is followed to its end.
  bool burning() const { return activity_ == Activity::kBurning; }
  // Opens a copy of this computer's burn record with the system's program for CSV files.
  void OpenBurnRecord();
  // Shows what the selected HEX file holds for the six memories.
  void ReviewParameters();
  // Asks for a lot and a period, writes the production report of every station's record as
  // HTML into the documents folder off the window's thread, logs where, and opens it with
  // the system's browser.
  void MakeProductionReport();
  // Once the window shows: the serial-number row as Q73_Fit.ini wants it, and the log tells
  // where the burn record goes and which flashloader.exe may run. A burn whose program ended
  // while its tool went on is followed to the tool's end, in amber, and its end recorded.
  void Start();

 private:
  class Mailbox;
  // kAsking: a question about the burn waits in the window.
  enum class Activity { kIdle, kWorking, kBurning, kAsking };

  std::optional<std::string> ChooseFile(std::string_view proposedName, std::string_view filterLabel,
                                        std::string_view filterPattern);
  void SelectHexFile(const std::string& path);
  // Runs work on the worker thread, then done with its result on the window's thread.
  template <typename Result>
  void RunInBackground(std::function<Result()> work, std::function<void(MainWindow&, Result)> done);
  // A box, and then the field ready for the next scan.
  void Tell(const std::string& text, const std::string& caption, MessageIcon icon);
  // A burn refused: with the serial-number row (the scan path) in the window, where no scan can
  // answer it, with its sound; without it, a box.
  void Refuse(const std::string& text, MessageIcon icon = MessageIcon::kWarning);
  void Play(Sound sound);
  // Work starts: the commands are off, and the field belongs to it.
  void BecomeBusy(Activity activity);
  // Q73_Fit.ini's mistakes, at start-up: in the progress area and the log.
  void ShowSettingsMistakes(const programming::Settings& settings,
                            std::vector<std::string>& logLines);
  // The serial-number field read: a device, nothing, or (when it cannot be read or one is
  // required and missing) a box and false.
  bool DeviceFromField(std::optional<programming::DeviceSerial>& device);
  void BurnChecked(const programming::BurnCheck& check,
                   std::optional<programming::DeviceSerial> device);
  void StartBurn(const programming::BurnCheck& check,
                 const std::optional<programming::DeviceSerial>& device, bool confirmed);
  void ShowStillRunning(const programming::RecordedBurn& sofar);
  void FinishBurn(programming::RecordedBurn burn, std::optional<record::DayCounts> today);
  // The work has ended: commands may run again, and a burn left to follow is followed. The
  // next device scanned meanwhile comes into the field when nextComes, else it waits apart (the
  // field keeps its device for another try).
  void BecomeIdle(bool nextComes = true);
  // A start-up that found attempts an ended program left unfinished: the newest named in red.
  void ShowUnfinished(const std::vector<record::BurnRecord>& recovered);
  // After a failure: how to try again, in the log and below the outcome.
  std::string RetryAdvice() const;
  void FollowPreviousBurn();
  void FinishFollowedBurn(programming::FollowedBurn followed,
                          std::optional<record::DayCounts> today);
  void LogRecordState(const programming::RecordedBurn& burn);
  std::string TemplatePath() const;

  MainWindowView& view_;
  const MainWindowFacts facts_;
  std::shared_ptr<platform::ProcessRunner> runner_;
  std::shared_ptr<Mailbox> mailbox_;
  std::string selectedHexPath_;
  // The last import of this run: what it wrote and what it found.
  std::optional<conversion::ImportFacts> import_;
  programming::SerialRule serialRule_ = programming::SerialRule::kOptional;
  programming::RecordPaths recordPaths_ = programming::RecordPaths::kWhole;
  std::string pinnedLot_;       // lot= in Q73_Fit.ini: the one lot this station burns.
  std::string patternProblem_;  // serial_pattern is no regular expression: why.
  ScanPath scanPath_{view_};
  int startKey_ = 0;
  bool sounds_ = true;
  // The burn a question in the window waits about.
  struct Asked {
    std::unique_ptr<programming::BurnCheck> check;
    std::optional<programming::DeviceSerial> device;
  };
  std::optional<Asked> asked_;
  Activity activity_ = Activity::kIdle;
  std::chrono::steady_clock::time_point burnStarted_;
  // Burns whose program ended while their tool ran on, to follow once the window is idle.
  std::vector<record::RunningAttempt> toFollow_;
  std::string followRecordPath_;
  std::thread startThread_;
  std::thread worker_;
};

}  // namespace q73::app
