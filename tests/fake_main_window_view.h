// A MainWindowView for tests without a window: it records what the window would show, and
// answers the open dialog from a queue of paths (an empty queue cancels it).
#pragma once

#include <deque>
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

  // What the window showed.
  std::vector<std::string> log;
  std::string hexPath;
  std::vector<Message> messages;
  std::vector<app::OpenFileRequest> fileDialogs;

  void AddLogLine(const std::string& line) override { log.push_back(line); }
  int LogLineCount() override { return static_cast<int>(log.size()); }
  void ClearLog() override { log.clear(); }
  void ShowHexPath(const std::string& path) override { hexPath = path; }
  void ShowMessage(const std::string& text, const std::string& caption,
                   app::MessageIcon icon) override {
    messages.push_back({text, caption.empty() ? "Q73_Fit" : caption, icon});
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
};

}  // namespace q73::test
