#include "app/main_window.h"

#include "app/texts.h"
#include "conversion/memory_sections.h"
#include "conversion/parameter_import.h"
#include "conversion/texts.h"
#include "platform/paths.h"
#include "platform/system_error.h"
#include "programming/flash_tool.h"

namespace q73::app {

namespace {

// Burn clears a log that holds more than this many lines before it adds its own.
constexpr int kLogLinesBeforeClear = 10;
constexpr unsigned long kFileNotFound = 2;  // ERROR_FILE_NOT_FOUND and ENOENT alike.

}  // namespace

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
  selectedHexPath_ = path;
  view_.ShowHexPath(path);
}

void MainWindow::BrowseForHexFile() {
  if (const auto chosen = ChooseFile(kHexProposedName, kHexFilterLabel, kHexFilterPattern)) {
    SelectHexFile(*chosen);
  }
}

void MainWindow::Burn() {
  if (selectedHexPath_.empty()) {
    view_.ShowMessage(std::string(kSelectHexFirst), "", MessageIcon::kNone);
    return;
  }
  if (view_.LogLineCount() > kLogLinesBeforeClear) {
    view_.ClearLog();
  }
  view_.AddLogLine(std::string(programming::kBurnStarted) + selectedHexPath_);
  const std::optional<std::string> tool =
      programming::FindFlashTool(facts_.programFolder, facts_.searchPath);
  const programming::BurnOutcome outcome =
      programming::BurnHexFile(runner_, tool, selectedHexPath_);
  using Kind = programming::BurnOutcome::Kind;
  if (outcome.kind == Kind::kToolNotFound || outcome.kind == Kind::kLaunchFailed) {
    // As the shell would when it cannot start a program: its own words for why.
    const unsigned long error =
        outcome.kind == Kind::kToolNotFound ? kFileNotFound : outcome.launchError;
    const std::string name(programming::kFlashToolName);
    view_.ShowMessage(name + "\n\n" + platform::SystemErrorText(error), name, MessageIcon::kError);
  }
  view_.AddLogLine(programming::BurnResultLine(outcome, selectedHexPath_));
}

void MainWindow::ImportParameterText() {
  const std::optional<std::string> chosen =
      ChooseFile(kParameterProposedName, kParameterFilterLabel, kParameterFilterPattern);
  if (!chosen) {
    return;
  }
  const std::string output = conversion::DefaultOutputPath(facts_.programFolder);
  const conversion::ImportResult imported = conversion::ImportParameterFile(
      {*chosen, facts_.programFolder + std::string(conversion::kTemplateFileName), output},
      [&](const conversion::SectionRejection& rejection) {
        view_.ShowMessage(rejection.valueList, std::string(conversion::kWrongFormatCaption),
                          MessageIcon::kNone);
      });
  if (!imported.ok) {
    view_.ShowMessage(imported.error, "", MessageIcon::kWarning);
    return;
  }
  view_.AddLogLine(std::string(conversion::kHexFileGenerated) + output);
  SelectHexFile(output);
}

}  // namespace q73::app
