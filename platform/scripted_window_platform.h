// A WindowPlatform driven by a script, for tests without a window: file dialogs answer
// with queued paths or are cancelled, message boxes and modal dialogs are recorded.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "platform/window_platform.h"

namespace q73::platform {

// A test sets the script fields, runs the code under test against the WindowPlatform interface,
// then reads the recorded fields. All of them are public and read at the moment of each call, so a
// test may also change the script between calls.
class ScriptedWindowPlatform : public WindowPlatform {
 public:
  struct MessageBoxRecord {
    std::string text;
    std::string caption;  // As shown: the application name when none was given.
    MessageIcon icon;
    bool operator==(const MessageBoxRecord&) const = default;
  };
  struct MenuItem {
    unsigned command;  // 0 for a separator.
    std::string text;
    bool operator==(const MenuItem&) const = default;
  };

  // The runner is kept by reference, not owned, so it must outlive this object.
  explicit ScriptedWindowPlatform(ProcessRunner& runner) : runner_(runner) {}

  // The script.
  std::string executablePath = "C:\\Tools\\Q73_Fit.exe";
  std::optional<std::string> currentDirectory = "C:\\Work";
  std::string searchPath;
  // One answer is taken from the front for each dialog, and an empty queue cancels too: with one
  // path queued, the first call returns it and the second returns nothing.
  std::deque<std::optional<std::string>> fileDialogAnswers;  // nothing = cancelled
  // When false, both append calls return false and systemMenu stays as it was.
  bool hasSystemMenu = true;
  std::map<unsigned, std::string> strings = {{101, "关于 Q73_Fit(&A)..."}};
  bool minimised = false;
  ClientSize clientSize{300, 200};
  ClientSize iconSize{32, 32};

  // What happened.
  std::map<int, std::vector<std::string>> lists;
  // By control id. A test may fill in a text beforehand, as if the user had typed it, since
  // GetControlText reads the same map.
  std::map<int, std::string> texts;
  std::vector<MenuItem> systemMenu;
  std::vector<MessageBoxRecord> messageBoxes;
  std::vector<OpenFileRequest> fileDialogs;
  std::vector<int> modalDialogs;
  std::vector<IconHandle> windowIcons;
  struct Painted {
    IconHandle icon;
    int x, y;
  };
  std::vector<Painted> paintedIcons;
  int defaultHandlings = 0;
  // Nothing until EndDialog is called; a later call replaces the earlier result.
  std::optional<int> endedWith;

  std::string ApplicationName() const { return FileStem(executablePath); }

  void AddListLine(int id, const std::string& line) override { lists[id].push_back(line); }
  // Asking about an unknown id adds an empty list for it, which shows when a test compares the
  // whole map.
  int CountListLines(int id) override { return static_cast<int>(lists[id].size()); }
  void ClearList(int id) override { lists[id].clear(); }
  void SetControlText(int id, const std::string& text) override { texts[id] = text; }
  std::string GetControlText(int id) override { return texts[id]; }

  bool AppendSystemMenuSeparator() override { return AppendMenu({0, ""}); }
  bool AppendSystemMenuItem(unsigned command, const std::string& text) override {
    return AppendMenu({command, text});
  }
  // An id without an entry yields an empty string.
  std::string LoadResourceString(unsigned id) override { return strings[id]; }

  // The address of a member serves as a handle that is not null and differs between live
  // instances, so tests can compare it with the recorded icons.
  IconHandle LoadApplicationIcon() override { return &icon_; }
  void SetWindowIcons(IconHandle icon) override { windowIcons.push_back(icon); }
  bool IsMinimised() override { return minimised; }
  ClientSize GetClientSize() override { return clientSize; }
  ClientSize GetIconSize() override { return iconSize; }
  void PaintMinimisedIcon(IconHandle icon, int x, int y) override {
    paintedIcons.push_back({icon, x, y});
  }
  void UseDefaultHandling() override { ++defaultHandlings; }

  void ShowMessageBox(const std::string& text, const std::string& caption,
                      MessageIcon icon) override {
    messageBoxes.push_back({text, caption.empty() ? ApplicationName() : caption, icon});
  }
  std::optional<std::string> ChooseFileToOpen(const OpenFileRequest& request) override {
    // Recorded before the answer is looked up, so cancelled dialogs are counted as well.
    fileDialogs.push_back(request);
    if (fileDialogAnswers.empty()) {
      return std::nullopt;
    }
    // Taken out before the pop, which destroys the front element.
    std::optional<std::string> answer = fileDialogAnswers.front();
    fileDialogAnswers.pop_front();
    return answer;
  }
  // Returns 1 at once, without waiting for EndDialog or looking at endedWith.
  int RunModalDialog(int templateId) override {
    modalDialogs.push_back(templateId);
    return 1;
  }
  void EndDialog(int result) override { endedWith = result; }

  std::string ExecutablePath() override { return executablePath; }
  std::optional<std::string> CurrentDirectory() override { return currentDirectory; }
  std::string ProgramSearchPath() override { return searchPath; }
  ProcessRunner& Runner() override { return runner_; }

 private:
  // Separators and items both come through here, so they are kept in one list in the order they
  // were appended.
  bool AppendMenu(MenuItem item) {
    if (!hasSystemMenu) {
      return false;
    }
    systemMenu.push_back(std::move(item));
    return true;
  }

  ProcessRunner& runner_;
  // Only its address matters; the value is never read.
  int icon_ = 0;
};

}  // namespace q73::platform
