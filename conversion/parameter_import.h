// The import: a parameter text file in, the patched template out.
//
//   ImportParameterFile({params, templateFile, output}, [](const SectionRejection& r) {...});
//
// Rejected sections (not exactly 100 values) are reported through the callback, in order,
// before anything is written; their template lines stay as they are. The output is written
// whole or not at all. A file in which no section key occurs is refused. What the import
// found is kept with the SHA-256 of what it wrote (import_facts.h).
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "conversion/import_facts.h"
#include "conversion/parameter_conversion.h"

namespace q73::conversion {

struct ImportFiles {
  std::string parameterFile;
  std::string templateFile;
  std::string outputFile;
  RecordPaths kept = RecordPaths::kWhole;  // How what is kept for later burns names the files.
};

struct ImportResult {
  bool ok = false;
  std::string error;  // When not ok: the message for the user; nothing was written.
  int rejectedSections = 0;
  // What was written, and what in it was wrong: also kept for whoever burns those bytes.
  ImportFacts facts;
  // Odd values among 97 to 100: only told, as they reach no device.
  std::vector<OddValue> oddValuesNotBurnt;
};

// The user's own data folder for the program, ending with a separator (not made here):
// %LOCALAPPDATA%\Q73_Fit\ on Windows, $XDG_DATA_HOME/q73fit/ elsewhere. Nothing if the
// system cannot tell.
std::optional<std::string> UserDataFolder();

// Where an import without a chosen output writes dst_q73_parameters.hex: beside the program
// when its folder takes a new file (found by trying), otherwise in the user's own data folder
// for the program, made when needed. When neither takes it, beside the program, where the
// import then fails with the system's reason.
std::string DefaultOutputPath(const std::string& programFolder);

// A parameter text file's records as the import takes them; when not ok, error says why for
// the user, naming the file where it is not a parameter file.
ParameterRecordList ReadParameterRecords(const std::string& parameterFile);

ImportResult ImportParameterFile(const ImportFiles& files,
                                 const std::function<void(const SectionRejection&)>& onRejected);

}  // namespace q73::conversion
