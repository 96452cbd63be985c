/*
 * Builds the wording of the outcome area from values passed in, leaving out the parts that are
 * empty.
 */
#include "app/outcome_text.h"

#include "app/texts.h"

namespace q73::app {

std::string BurningText(std::string_view device) {
  std::string text(kBurning);
  return text.append(" ").append(device);
}

std::string OutcomeText(std::string_view verdict, std::string_view serial,
                        std::string_view fileName) {
  std::string text(verdict);
  if (serial.empty()) {
    return text.append(":").append(fileName);
  }
  return text.append(" ").append(serial);
}

std::string OutcomeDetailText(const BurnOutcomeShown& shown) {
  std::string lines;
  // The newline goes before a line, and only once there is text, so a skipped empty part leaves no
  // blank line.
  const auto add = [&lines](const std::string& line) {
    if (!line.empty()) {
      lines += (lines.empty() ? "" : "\n") + line;
    }
  };
  add(shown.recordNote);
  if (!shown.device.empty()) {
    add(std::string(kOutcomeDevice) + shown.device);
  }
  std::string files;
  // Without a serial, OutcomeText has already put the file name in the large line; files then
  // holds just the parameter file, with no separator before it.
  if (!shown.serial.empty()) {
    files = std::string(kOutcomeFile) + shown.fileName;
  }
  if (!shown.parameterFileName.empty()) {
    files += (files.empty() ? "" : std::string(kNoteSeparator)) + std::string(kParameterFileLine) +
             shown.parameterFileName;
  }
  add(files);
  add(shown.advice);
  return lines;
}

}  // namespace q73::app
