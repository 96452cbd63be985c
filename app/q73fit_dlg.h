// The main window: the selected HEX path, the message log, and the commands Burn, Browse
// and import, written once over WindowPlatform so the same logic runs in the Windows
// program and in the tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/window_messages.h"
#include "platform/window_platform.h"

namespace q73::app {

// Where the minimised window draws its icon: centred, halves truncated toward zero.
int CentredIconOffset(int clientExtent, int iconExtent);

class CQ73FitDlg {
 public:
  explicit CQ73FitDlg(platform::WindowPlatform& window);
  virtual ~CQ73FitDlg() = default;

  // Routes a message through the command table and the defaults; false when the platform
  // should handle it itself.
  bool OnMessage(const WindowMessage& message, std::intptr_t& result);
  bool OnInitDialog();
  // false: the field into the controls; true: the controls into the field.
  void UpdateData(bool saveAndValidate);

  void OnSysCommand(unsigned id, std::intptr_t parameter);
  void OnPaint();
  platform::IconHandle OnQueryDragIcon() const { return icon_; }
  void OnBurn();
  void OnBrowseHexFile();
  void OnImportParameterText();
  bool ConvertParameterText(const std::string& parameterText);

  const std::string& selectedHexPath() const { return selectedHexPath_; }
  const std::string& executableDirectory() const { return executableDirectory_; }

 private:
  struct MessageMapEntry {
    unsigned message;
    unsigned code;
    unsigned id;
    std::intptr_t (*handler)(CQ73FitDlg& dialog, const WindowMessage& message);
  };
  static const MessageMapEntry kMessageMap[];

  class MessageLog {
   public:
    void Bind(platform::WindowPlatform* window, int id) {
      window_ = window;
      id_ = id;
    }
    bool bound() const { return window_ != nullptr; }
    void AddString(const std::string& line) { window_->AddListLine(id_, line); }
    int GetCount() { return window_->CountListLines(id_); }
    void ResetContent() { window_->ClearList(id_); }

   private:
    platform::WindowPlatform* window_ = nullptr;
    int id_ = 0;
  };

  void DoDataExchange(bool saveAndValidate);
  std::optional<std::string> ChooseFile(const std::string& proposedName,
                                        const std::string& filterLabel,
                                        const std::string& filterPattern);
  void BurnHexFile();
  bool OnDefaultCommand(unsigned id);
  void ShowBox(const std::string& text, const std::string& caption = "");
  void ShowWarning(const std::string& text);

  platform::WindowPlatform& window_;
  platform::IconHandle icon_;
  MessageLog messageLog_;
  std::string executableDirectory_;
  std::string selectedHexPath_;
};

}  // namespace q73::app
