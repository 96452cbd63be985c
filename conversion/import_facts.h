// What an import found, kept with the SHA-256 of the bytes it wrote: whoever burns those bytes
// later, the window or q73fit, in this run or another, knows the parameter file they came from
// and what in it was wrong (sections that kept the template's values, values that are not
// bytes), whatever the file is called by then.
//
// One small file per content, imports/<sha256>.txt in the user's data folder; the oldest go
// once there are many.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "conversion/parameter_conversion.h"

namespace q73::conversion {

struct ImportFacts {
  std::string sha256;  // Of the output as written.
  std::string outputFile;
  std::string parameterFile;
  std::string when;           // Local ISO 8601.
  std::vector<int> rejected;  // Sections that kept the template's values.
  std::vector<OddValue> oddValues;
  bool operator==(const ImportFacts&) const = default;
};

// Kept for later; false when it could not be.
bool KeepImportFacts(const ImportFacts& facts);
// What the import that wrote these bytes found; nothing when no import is known to have.
std::optional<ImportFacts> ImportFactsOf(const std::string& sha256);

}  // namespace q73::conversion
