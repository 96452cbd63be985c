// Patching the template HEX file with the parameter records.
//
// The template is copied line by line; a line whose first seven characters (the colon,
// byte count and address) equal those of a parameter record is replaced by that whole
// record. Every line is written with CR LF. Only the lower 64 KiB are patched: after an
// extended address record (type 02 or 04) with a non-zero value, lines are copied as they
// are until such a record brings the upper address back to zero, since the same seven
// characters then stand for another address.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "conversion/line_file.h"

namespace q73::conversion {

class TemplatePatcher {
 public:
  explicit TemplatePatcher(const std::vector<std::string>& records) : records_(records) {}

  // The line to write for a template line (without its line end).
  std::string_view PatchLine(std::string_view line);
  // How many lines a record replaced with other text so far.
  size_t linesChanged() const { return linesChanged_; }

 private:
  const std::vector<std::string>& records_;
  bool upperAddressIsZero_ = true;
  size_t linesChanged_ = 0;
};

// What a patch wrote: the SHA-256 of its bytes, and how many lines differ from the template's.
struct PatchSummary {
  std::string sha256;
  size_t linesChanged = 0;
};

// Writes outputPath from templatePath. The output appears whole or not at all: until the
// copy is complete and on disk, an existing output file stays as it was. summary, when given,
// tells what was written.
FileResult PatchTemplateFile(const std::string& templatePath, const std::string& outputPath,
                             const std::vector<std::string>& records,
                             PatchSummary* summary = nullptr);

}  // namespace q73::conversion
