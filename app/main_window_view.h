// What the main window's logic needs of the window on the screen: the log, the path field,
// the device's serial-number field and the next device beside it, message boxes, questions in
// the window, the open dialog, the progress area, sounds, and a way back onto the window's
// thread. The Windows program implements it with real controls; the tests with a fake.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/parameter_review.h"
#include "app/report_request.h"
#include "app/tones.h"

namespace q73::app {

enum class MessageIcon { kNone, kWarning, kError };

// What the outcome area shows once a burn has ended.
struct BurnOutcomeShown {
  bool succeeded = false;
  // When not all of the burn's evidence is in the record, the area says so in the colour of a
  // failure, whatever the tool did, and recordNote says what is missing.
  bool fullyRecorded = true;
  std::string serial;             // The device, in large type after the outcome; empty: none named.
  std::string fileName;           // The file burnt, with what follows in normal type below.
  std::string parameterFileName;  // The parameter file it was imported from; empty: none.
  // Where the record went when not where it should, or what it misses; first below.
  std::string recordNote;
  std::string todayCounts;  // Beside the outcome; empty: none.
  std::string device;       // The device's parts.
  std::string advice;       // After a failure: how to try again.
  bool operator==(const BurnOutcomeShown&) const = default;
};

// A notice in the outcome area: amber for what needs someone (Q73_Fit.ini to mend), red for a
// burn refused or left unfinished.
enum class NoticeKind { kWarning, kRefusal };

struct OpenFileRequest {
  std::string initialFolder;
  std::string proposedName;   // Filled in as the file name.
  std::string filterLabel;    // "文件 (*.hex)"
  std::string filterPattern;  // "*.hex"
};

class MainWindowView {
 public:
  virtual ~MainWindowView() = default;

  virtual void AddLogLine(const std::string& line) = 0;
  virtual int LogLineCount() = 0;
  virtual void ClearLog() = 0;
  virtual void ShowHexPath(const std::string& path) = 0;

  // The device's serial-number row: shown or not (the window as it was without it).
  virtual void ShowSerialRow(bool shown) = 0;
  // What the field holds, as typed or scanned.
  virtual std::string SerialText() = 0;
  // The field's text replaced, the keyboard focus in the field and the caret at its end, so
  // that the next character typed follows.
  virtual void SetSerialText(const std::string& text) = 0;
  // The keyboard focus in the field with its text selected.
  virtual void FocusSerial() = 0;
  // Beside the field: the parts read from it, or in red why it cannot be read; empty: nothing.
  virtual void ShowSerialParts(const std::string& text, bool isError) = 0;
  // Under the field, apart from it: the next device scanned while the field was held (red when
  // it cannot be read or its scan was not whole); empty: nothing.
  virtual void ShowNextDevice(const std::string& text, bool isError) = 0;

  // A modal box owned by the window; an empty caption means the application name.
  virtual void ShowMessage(const std::string& text, const std::string& caption,
                           MessageIcon icon) = 0;
  // A question in the window, with two buttons that only a click or a key no scanner sends
  // answers (F1 yes, Escape no; no default button): the answer reaches MainWindow::Answer. The
  // commands are off meanwhile. Typed characters go on to the logic as ever.
  virtual void ShowQuestion(const std::string& text) = 0;
  virtual void HideQuestion() = 0;
  // The full path of the chosen existing file, or nothing when the dialog was cancelled or
  // failed. The dialog leaves the current directory as it was.
  virtual std::optional<std::string> ChooseFileToOpen(const OpenFileRequest& request) = 0;

  // Work off the window's thread (an import, the look before a burn, a review): the commands
  // are disabled and the cursor shows work going on, until it is done.
  virtual void ShowWorking(bool working) = 0;
  // A burn of fileName (of the device serial, when named) has started secondsAgo: the commands
  // are disabled, the progress area shows a moving bar and the seconds that pass since then,
  // the cursor and the taskbar show work going on.
  virtual void ShowBurnStarted(const std::string& fileName, const std::string& serial,
                               long long secondsAgo) = 0;
  // The wait has run out and the tool still runs: the progress area says so in amber, the
  // seconds go on counting, and the commands stay disabled. The window may not close or let
  // a log-off or shut-down pass until the burn has ended.
  virtual void ShowBurnStillRunning(const std::string& text) = 0;
  // The burn has ended: the commands are enabled again, and the progress area shows the
  // outcome at a glance, the device in large type, until the selection changes or the next burn
  // or import.
  virtual void ShowBurnEnded(const BurnOutcomeShown& outcome) = 0;
  // The burn did not start after all: the commands are enabled again, the area is empty.
  virtual void ShowBurnNotStarted() = 0;
  // The progress area is hidden again.
  virtual void HideBurnOutcome() = 0;
  // The progress area shows a notice (headline, and below it detail) until the next burn,
  // import or another file: Q73_Fit.ini to mend at start-up, a burn refused, a burn that an
  // ended program left unfinished.
  virtual void ShowNotice(NoticeKind kind, const std::string& headline,
                          const std::string& detail) = 0;

  // A sound, played while the window goes on; nothing where the system has no sound.
  virtual void PlayTone(Sound sound) = 0;

  // A modal look at what a HEX file holds for the six memories.
  virtual void ShowReview(const ParameterReview& review) = 0;

  // The modal dialog of 文件 > 生产记录报告..., opened with initial; what the user chose, or
  // nothing when cancelled. It takes only what ReportRequestProblem accepts.
  virtual std::optional<ReportRequest> AskForReport(const ReportRequest& initial) = 0;

  // Opens a file with the system's program for its type; false if that failed.
  virtual bool OpenWithSystem(const std::string& path) = 0;

  // Runs task on the window's thread, after what it is doing now; callable from any thread.
  virtual void Post(std::function<void()> task) = 0;
};

}  // namespace q73::app
