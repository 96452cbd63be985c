/*
 * Routes window messages to the commands that select, generate and burn a HEX file, reaching the
 * screen only through WindowPlatform. Browse and a successful import both end by setting
 * selectedHexPath_, which is the file OnBurn then uses. OnInitDialog has to run first: its data
 * exchange binds the message log, and it sets the directory in which the template, the output and
 * the flash tool are looked for. Failures are shown in a box, and the start and result of a burn
 * go to the log.
 */
#include "app/q73fit_dlg.h"

#include "app/about_dlg.h"
#include "app/resource.h"
#include "conversion/memory_sections.h"
#include "conversion/messages.h"
#include "conversion/parameter_conversion.h"
#include "conversion/parameter_text_file.h"
#include "conversion/template_patch.h"
#include "platform/paths.h"
#include "programming/flash_tool.h"

namespace q73::app {

namespace {

constexpr char kErrorOccurred[] = "出错了";
constexpr char kSelectHexFirst[] = "先选择Hex 文件";
constexpr char kTemplateFileName[] = "q73_parameters.hex";
constexpr char kOutputFileName[] = "dst_q73_parameters.hex";
constexpr int kLogLinesBeforeClear = 10;
constexpr unsigned long kFileNotFound = 2;  // ERROR_FILE_NOT_FOUND and ENOENT alike.

}  // namespace

// The added 1 rounds an odd gap up: client 37 and icon 32 give 6 / 2 = 3, while client 36 gives 5
// / 2 = 2. A client one or two pixels smaller than the icon gives 0.
int CentredIconOffset(int clientExtent, int iconExtent) {
  return (clientExtent - iconExtent + 1) / 2;  // C++ division truncates toward zero.
}

// Searched from the top, and the first match wins. Code and id are compared for kWmCommand only,
// so the zeros in the other entries match nothing and are ignored.
const CQ73FitDlg::MessageMapEntry CQ73FitDlg::kMessageMap[] = {
    {kWmSysCommand, 0, 0,
     [](CQ73FitDlg& d, const WindowMessage& m) -> std::intptr_t {
       d.OnSysCommand(static_cast<unsigned>(m.wParam), m.lParam);
       return 0;
     }},
    {kWmPaint, 0, 0,
     [](CQ73FitDlg& d, const WindowMessage&) -> std::intptr_t {
       d.OnPaint();
       return 0;
     }},
    {kWmQueryDragIcon, 0, 0,
     [](CQ73FitDlg& d, const WindowMessage&) -> std::intptr_t {
       return reinterpret_cast<std::intptr_t>(d.OnQueryDragIcon());
     }},
    {kWmCommand, kBnClicked, IDC_BURN,
     [](CQ73FitDlg& d, const WindowMessage&) -> std::intptr_t {
       d.OnBurn();
       return 0;
     }},
    {kWmCommand, kBnClicked, IDC_BROWSE,
     [](CQ73FitDlg& d, const WindowMessage&) -> std::intptr_t {
       d.OnBrowseHexFile();
       return 0;
     }},
    {kWmCommand, 0, ID_IMPORT_PARAMETER_TEXT,
     [](CQ73FitDlg& d, const WindowMessage&) -> std::intptr_t {
       d.OnImportParameterText();
       return 0;
     }},
    // Selecting a log line does nothing.
    {kWmCommand, kLbnSelChange, IDC_MESSAGE_LOG,
     [](CQ73FitDlg&, const WindowMessage&) -> std::intptr_t { return 0; }},
};

CQ73FitDlg::CQ73FitDlg(platform::WindowPlatform& window)
    : window_(window), icon_(window.LoadApplicationIcon()) {}

bool CQ73FitDlg::OnMessage(const WindowMessage& message, std::intptr_t& result) {
  // A command carries its notification code in the high word of wParam and the control or menu id
  // in the low word.
  const unsigned code = static_cast<unsigned>((message.wParam >> 16) & 0xFFFF);
  const unsigned id = static_cast<unsigned>(message.wParam & 0xFFFF);
  for (const MessageMapEntry& entry : kMessageMap) {
    if (entry.message != message.message) {
      continue;
    }
    if (message.message == kWmCommand && (entry.code != code || entry.id != id)) {
      continue;
    }
    result = entry.handler(*this, message);
    return true;
  }
  // Commands the table does not list get a default only with code 0; everything else is reported
  // as unhandled.
  return message.message == kWmCommand && code == 0 && OnDefaultCommand(id);
}

bool CQ73FitDlg::OnDefaultCommand(unsigned id) {
  switch (id) {
    case kIdOk:
      UpdateData(true);
      window_.EndDialog(kIdOk);
      return true;
    case kIdCancel:
    case ID_APP_EXIT:  // Exit closes the main window, which cancels the dialog.
      window_.EndDialog(kIdCancel);
      return true;
    default:
      return false;
  }
}

void CQ73FitDlg::DoDataExchange(bool saveAndValidate) {
  // The log calls through its window pointer without a check, so a first exchange must come before
  // any line is added or counted.
  if (!messageLog_.bound()) {
    messageLog_.Bind(&window_, IDC_MESSAGE_LOG);
  }
  if (saveAndValidate) {
    selectedHexPath_ = window_.GetControlText(IDC_HEX_PATH);
  } else {
    window_.SetControlText(IDC_HEX_PATH, selectedHexPath_);
  }
}

void CQ73FitDlg::UpdateData(bool saveAndValidate) {
  DoDataExchange(saveAndValidate);
}

bool CQ73FitDlg::OnInitDialog() {
  // Binds the log as a side effect, besides writing the still empty path to its control.
  UpdateData(false);

  const std::string aboutText = window_.LoadResourceString(IDS_ABOUTBOX);
  if (!aboutText.empty() && window_.AppendSystemMenuSeparator()) {
    window_.AppendSystemMenuItem(IDM_ABOUTBOX, aboutText);
  }
  window_.SetWindowIcons(icon_);
  selectedHexPath_.clear();
  // The template and output names are appended to this directly, so it must end with a path
  // separator.
  executableDirectory_ = platform::DirectoryOf(window_.ExecutablePath());
  return true;
}

void CQ73FitDlg::OnSysCommand(unsigned id, std::intptr_t) {
  // The system uses the low four bits of a system command id for itself, so they are masked off
  // before comparing: 0x0013 becomes 0x0010, which is IDM_ABOUTBOX.
  if ((id & 0xFFF0) == IDM_ABOUTBOX) {
    CAboutDlg about(window_);
    about.DoModal();
    return;
  }
  window_.UseDefaultHandling();
}

void CQ73FitDlg::OnPaint() {
  // Only the minimised window draws its icon here; in any other state painting is left to the
  // system.
  if (!window_.IsMinimised()) {
    window_.UseDefaultHandling();
    return;
  }
  const platform::ClientSize client = window_.GetClientSize();
  const platform::ClientSize iconSize = window_.GetIconSize();
  window_.PaintMinimisedIcon(icon_, CentredIconOffset(client.width, iconSize.width),
                             CentredIconOffset(client.height, iconSize.height));
}

void CQ73FitDlg::ShowBox(const std::string& text, const std::string& caption) {
  window_.ShowMessageBox(text, caption, platform::MessageIcon::kNone);
}

void CQ73FitDlg::ShowWarning(const std::string& text) {
  window_.ShowMessageBox(text, "", platform::MessageIcon::kWarning);
}

std::optional<std::string> CQ73FitDlg::ChooseFile(const std::string& proposedName,
                                                  const std::string& filterLabel,
                                                  const std::string& filterPattern) {
  // The dialog opens in the current directory; without one there is nothing to show.
  const std::optional<std::string> directory = window_.CurrentDirectory();
  if (!directory) {
    ShowBox(kErrorOccurred);
    return std::nullopt;
  }
  return window_.ChooseFileToOpen({*directory, proposedName, filterLabel, filterPattern});
}

void CQ73FitDlg::OnBrowseHexFile() {
  const std::optional<std::string> chosen =
      ChooseFile("q73_parameters.hex", "文件 (*.hex)", "*.hex");
  if (!chosen) {
    return;
  }
  // The field is set first and then pushed to the control; UpdateData(true) here would replace the
  // choice with the control's old text.
  selectedHexPath_ = *chosen;
  UpdateData(false);
}

void CQ73FitDlg::OnBurn() {
  if (selectedHexPath_.empty()) {
    ShowBox(kSelectHexFirst);
    return;
  }
  // Checked before the new burn logs anything, so its own lines stay together. Ten lines are kept
  // and eleven are cleared; with two lines a burn and nothing else logged, the seventh burn finds
  // twelve and starts afresh.
  if (messageLog_.GetCount() > kLogLinesBeforeClear) {
    messageLog_.ResetContent();
  }
  BurnHexFile();
}

void CQ73FitDlg::BurnHexFile() {
  messageLog_.AddString(std::string(programming::kBurnStarted) + selectedHexPath_);
  const std::optional<std::string> tool =
      programming::FindFlashTool(executableDirectory_, window_.ProgramSearchPath());
  const programming::BurnOutcome outcome =
      programming::BurnHexFile(window_.Runner(), tool, selectedHexPath_);
  using Kind = programming::BurnOutcome::Kind;
  // In both cases the tool never ran. A tool that was not found has no launch error of its own, so
  // the file-not-found code supplies the system's wording.
  if (outcome.kind == Kind::kToolNotFound || outcome.kind == Kind::kLaunchFailed) {
    // As the shell would when it cannot start a program: its own words for why.
    const unsigned long error =
        outcome.kind == Kind::kToolNotFound ? kFileNotFound : outcome.launchError;
    window_.ShowMessageBox(
        std::string(programming::kFlashToolName) + "\n\n" + platform::SystemErrorText(error),
        std::string(programming::kFlashToolName), platform::MessageIcon::kError);
  }
  // Logged for every outcome, also after the error box, so each start line gets its result line.
  messageLog_.AddString(programming::BurnResultLine(outcome, selectedHexPath_));
}

void CQ73FitDlg::OnImportParameterText() {
  const std::optional<std::string> chosen =
      ChooseFile("Q72parameters.txt", "文件 (*.txt)", "*.txt");
  if (!chosen) {
    return;
  }
  const conversion::ParameterText text = conversion::ReadParameterTextFile(*chosen);
  if (!text.ok) {
    ShowWarning(text.error);
    return;
  }
  ConvertParameterText(text.text);
}

// Collects the records from the text, patches them into the template beside the executable and
// selects the generated file. It returns false after a warning when collecting or patching fails;
// the selected path then stays as it was.
bool CQ73FitDlg::ConvertParameterText(const std::string& parameterText) {
  const conversion::ParameterRecordList list = conversion::CollectParameterRecords(parameterText);
  if (!list.ok) {
    ShowWarning(list.error);
    return false;
  }
  // A rejected section does not stop the conversion: each one gets its own box, and the records
  // that were collected are still patched in.
  for (const conversion::SectionRejection& rejection : list.rejections) {
    ShowBox(rejection.valueList, std::string(conversion::kWrongFormatCaption));
  }
  const std::string templatePath = executableDirectory_ + kTemplateFileName;
  const std::string outputPath = executableDirectory_ + kOutputFileName;
  const conversion::PatchResult patched =
      conversion::PatchTemplateFile(templatePath, outputPath, list.records);
  if (!patched.ok) {
    ShowWarning(patched.error);
    return false;
  }
  messageLog_.AddString(std::string(conversion::kHexFileGenerated) + outputPath);
  // The new file becomes the selection, so Burn takes it without a Browse in between.
  selectedHexPath_ = outputPath;
  UpdateData(false);
  return true;
}

}  // namespace q73::app
