// What an import found, kept with the SHA-256 of the bytes it wrote: whoever burns those bytes
// later, the window or q73fit, in this run or another, knows the parameter file they came from
// and what in it was wrong (sections that kept the template's values, values that are not
// bytes), whatever the file is called by then.
//
// One small file per content, imports/<sha256>.txt in the user's data folder; the oldest go
// once there are many. Different parameter files can give the same bytes (they differ only in
// values 97 to 100, which reach no record, or in how a value is written): the file keeps every
// one of them, the latest import's findings in full.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/parameter_conversion.h"

namespace q73::conversion {

// A parameter file that an import turned into bytes, and when.
struct ImportedFile {
  std::string parameterFile;
  std::string when;  // Local ISO 8601.
  bool operator==(const ImportedFile&) const = default;
};

struct ImportFacts {
  std::string sha256;  // Of the output as written.
  std::string outputFile;
  std::string parameterFile;
  std::string when;                 // Local ISO 8601.
  std::vector<int> rejected;        // Sections that kept the template's values.
  std::vector<OddValue> oddValues;  // Among the values that reach the device.
  // Earlier imports of other parameter files that gave these same bytes, the latest first.
  std::vector<ImportedFile> earlier;
  bool operator==(const ImportFacts&) const = default;
};

// The parameter files the facts know for their bytes, the latest import first, one text:
// "D:\a.txt; D:\b.txt".
std::string ParameterFilesText(const ImportFacts& facts);
std::vector<std::string> ParameterFilesIn(std::string_view text);

// How the record, the window's log, the imports kept for later burns and the reports keep the
// paths of the parameter file and of the HEX file (record_paths in Q73_Fit.ini): whole, or the
// file's name alone, as a folder's name is often a patient's.
enum class RecordPaths { kWhole, kName };
std::string KeptPath(std::string_view path, RecordPaths kept);
// The same for each of a list of parameter files ("D:\a.txt; D:\b.txt").
std::string KeptPaths(std::string_view files, RecordPaths kept);

// Kept for later, with the parameter files of earlier imports of the same bytes that are kept
// already; false when it could not be.
bool KeepImportFacts(const ImportFacts& facts);
// What the import that wrote these bytes found; nothing when no import is known to have.
std::optional<ImportFacts> ImportFactsOf(const std::string& sha256);

}  // namespace q73::conversion
