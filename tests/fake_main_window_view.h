// A MainWindowView for tests without a window: it records what the window would show,
// answers the open dialog and yes/no questions from queues, and keeps what other threads
// post for the window's thread until the test runs it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/main_window_view.h"

namespace q73::test {

class FakeMainWindowView : public app::MainWindowView {
 public:
  struct Message {
    std::string text;
    std::string caption;  // As shown: the application name when none was given.
    app::MessageIcon icon;
    bool operator==(const Message&) const = default;
    friend void PrintTo(const Message& message, std::ostream* out) {
      *out << "[" << message.caption << "] " << message.text;
    }
  };

  // The script: what the open dialog answers, in order; nothing = cancelled.
  std::deque<std::optional<std::string>> fileDialogAnswers;
  // The answers to questions in the window, each given (through answer) once the window's
  // thread runs again; empty: no. With holdQuestions, a question waits for the test.
  std::deque<bool> confirmAnswers;
  bool holdQuestions = false;
  std::function<void(bool)> answer;
  // What the report's dialog answers: the fields as the user left them; nothing = cancelled.
  // The dialog refuses (and keeps open) what ReportRequestProblem refuses, as the real one does.
  std::deque<std::optional<app::ReportRequest>> reportAnswers;
  std::vector<app::ReportRequest> reportDialogs;  // As each opened.

  // What the window showed.
  std::vector<std::string> log;
  std::string hexPath;
  std::vector<Message> messages;
  std::vector<std::string> questions;
  std::vector<app::OpenFileRequest> fileDialogs;
  bool commandsEnabled = true;
  // The progress area: "" (hidden), "burning a.hex", "still running: <text>",
  // "succeeded a.hex" or "failed a.hex".
  std::string progressArea;
  std::string todayCounts;
  std::vector<std::string> opened;  // Files opened with the system's program.
  std::vector<app::ParameterReview> reviews;
  bool openSucceeds = true;
  // The serial-number row: shown or not, what the field holds (the test types into it), what
  // is shown beside it, and where the focus went: into the field (with its text selected or
  // the caret at its end) or elsewhere (the test moves it, as a click would).
  bool serialRowShown = false;
  std::string serialText;
  std::string serialParts;
  bool serialPartsIsError = false;
  bool focusInField = false;
  bool serialSelected = false;
  std::string recordNote;         // Shown with the outcome.
  std::string burntDevice;        // Shown with the outcome.
  app::BurnOutcomeShown outcome;  // The last outcome shown.
  std::string settingsWarning;    // An amber notice: "headline | detail".
  std::string refusal;            // A red notice in the window: "headline | detail".
  std::string nextDevice;         // Under the field; empty: none.
  bool nextDeviceIsError = false;
  std::string question;  // In the window now; empty: none.
  std::vector<app::Sound> sounds;
  long long burnStartedSecondsAgo = 0;

  void AddLogLine(const std::string& line) override { log.push_back(line); }
  int LogLineCount() override { return static_cast<int>(log.size()); }
  void ClearLog() override { log.clear(); }
  void ShowHexPath(const std::string& path) override { hexPath = path; }
  void ShowSerialRow(bool shown) override { serialRowShown = shown; }
  std::string SerialText() override { return serialText; }
  void SetSerialText(const std::string& text) override {
    serialText = text;
    focusInField = true;
    serialSelected = false;
  }
  void FocusSerial() override {
    focusInField = true;
    serialSelected = true;
  }
  void ShowSerialParts(const std::string& text, bool isError) override {
    serialParts = text;
    serialPartsIsError = isError;
  }
  void ShowNextDevice(const std::string& text, bool isError) override {
    nextDevice = text;
    nextDeviceIsError = isError;
  }
  // Keys as a keyboard or a scanner sends them to the focused control: each character, "\r"
  // for Enter (the window takes it wherever the focus is but on a button: the focus is never
  // on one here), kStartKey for the start key.
  static constexpr char kStartKey = '\x02';
  template <typename Window>
  void Type(Window& window, const std::string& keys) {
    for (const char c : keys) {
      if (c == '\r') {
        window.SerialEnter();
        continue;
      }
      if (c == kStartKey) {
        window.StartKey();
        continue;
      }
      const std::string character(1, c);
      const bool inField = focusInField;
      // The field takes it itself when told so: into the selection, or at the caret at the end.
      if (window.SerialCharacter(character, inField) && inField) {
        serialText = serialSelected ? character : serialText + character;
        serialSelected = false;
      }
    }
  }
  // The field is disabled meanwhile, which takes the focus from it.
  void ShowWorking(bool working) override {
    commandsEnabled = !working;
    focusInField = focusInField && !working;
  }
  // A box takes the focus; it goes back where the window puts it.
  void ShowMessage(const std::string& text, const std::string& caption,
                   app::MessageIcon icon) override {
    messages.push_back({text, caption.empty() ? "Q73_Fit" : caption, icon});
    focusInField = false;
  }
  void ShowQuestion(const std::string& text) override {
    questions.push_back(text);
    question = text;
    commandsEnabled = false;
    if (holdQuestions) {
      return;
    }
    const bool yes = !confirmAnswers.empty() && confirmAnswers.front();
    if (!confirmAnswers.empty()) {
      confirmAnswers.pop_front();
    }
    Post([this, yes] { answer(yes); });
  }
  void HideQuestion() override {
    question.clear();
    commandsEnabled = true;
  }
  std::optional<std::string> ChooseFileToOpen(const app::OpenFileRequest& request) override {
    fileDialogs.push_back(request);
    if (fileDialogAnswers.empty()) {
      return std::nullopt;
    }
    std::optional<std::string> answer = fileDialogAnswers.front();
    fileDialogAnswers.pop_front();
    return answer;
  }
  void ShowBurnStarted(const std::string& fileName, const std::string& serial,
                       long long secondsAgo) override {
    commandsEnabled = false;
    focusInField = false;
    progressArea = "burning " + fileName + (serial.empty() ? "" : " " + serial);
    burnStartedSecondsAgo = secondsAgo;
  }
  void ShowBurnStillRunning(const std::string& text) override {
    progressArea = "still running: " + text;
  }
  void ShowBurnNotStarted() override {
    commandsEnabled = true;
    progressArea.clear();
  }
  void ShowBurnEnded(const app::BurnOutcomeShown& shown) override {
    commandsEnabled = true;
    outcome = shown;
    progressArea = std::string(shown.succeeded ? "succeeded " : "failed ") +
                   (shown.fullyRecorded ? "" : "not recorded ") + shown.fileName;
    if (!shown.parameterFileName.empty()) {
      progressArea += " from " + shown.parameterFileName;
    }
    recordNote = shown.recordNote;
    todayCounts = shown.todayCounts;
    burntDevice = shown.device;
  }
  void ShowNotice(app::NoticeKind kind, const std::string& headline,
                  const std::string& detail) override {
    (kind == app::NoticeKind::kWarning ? settingsWarning : refusal) = headline + " | " + detail;
    if (kind == app::NoticeKind::kRefusal) {
      progressArea = "refused " + headline;
    }
  }
  void PlayTone(app::Sound sound) override { sounds.push_back(sound); }
  void ShowReview(const app::ParameterReview& review) override { reviews.push_back(review); }
  std::optional<app::ReportRequest> AskForReport(const app::ReportRequest& initial) override {
    reportDialogs.push_back(initial);
    while (!reportAnswers.empty()) {
      std::optional<app::ReportRequest> answer = reportAnswers.front();
      reportAnswers.pop_front();
      if (!answer || app::ReportRequestProblem(*answer).empty()) {
        return answer;
      }
      messages.push_back(
          {app::ReportRequestProblem(*answer), "生产记录报告", app::MessageIcon::kWarning});
    }
    return std::nullopt;
  }
  void HideBurnOutcome() override { progressArea.clear(); }
  bool OpenWithSystem(const std::string& path) override {
    opened.push_back(path);
    return openSucceeds;
  }

  void Post(std::function<void()> task) override {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      posted_.push_back(std::move(task));
    }
    arrived_.notify_all();
  }

  // Plays the window's thread until it has been idle for quiet: what keys set going (a read, the
  // look before a burn, a question) has happened.
  void RunPostedWhileBusy(std::chrono::milliseconds quiet = std::chrono::milliseconds(150)) {
    while (true) {
      std::unique_lock<std::mutex> lock(mutex_);
      if (!arrived_.wait_for(lock, quiet, [this] { return !posted_.empty(); })) {
        return;
      }
      std::function<void()> task = std::move(posted_.front());
      posted_.pop_front();
      lock.unlock();
      task();
    }
  }

  // Plays the window's thread: runs posted tasks as they come until done() holds; false if
  // it does not within the time given.
  bool RunPostedUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds within = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (!done()) {
      std::unique_lock<std::mutex> lock(mutex_);
      if (!arrived_.wait_until(lock, deadline, [this] { return !posted_.empty(); })) {
        return false;
      }
      std::function<void()> task = std::move(posted_.front());
      posted_.pop_front();
      lock.unlock();
      task();
    }
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<std::function<void()>> posted_;
};

}  // namespace q73::test
