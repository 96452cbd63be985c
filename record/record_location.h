// Where the burn record goes: the folder that record_folder in Q73_Fit.ini names (relative
// to the program's folder), else the user's own data folder for the program. A setting
// that cannot be used (the folder cannot be made) is not silently dropped: the location
// says why, and the record goes meanwhile into the fallback folder in the user's data folder,
// from which the next append that can write into the record's folder moves it there.
#pragma once

#include <optional>
#include <string>

namespace q73::record {

struct RecordLocation {
  std::string folder;   // Ends with a separator; empty when no folder can be told.
  std::string problem;  // When the setting could not be used: why.
  std::string recordPath() const;
};

// What the settings say of the record's folder.
struct RecordFolderSetting {
  std::optional<std::string> folder;  // As written; relative to the program's folder.
  // When the settings file cannot be used at all: why, for the user; the folder is then ignored.
  std::string unusable;
};

RecordLocation LocateRecord(const std::string& programFolder, const RecordFolderSetting& setting);

// fallback in the user's data folder, ending with a separator: where lines go that belong in a
// record folder that takes nothing now. Empty when the system gives no user data folder.
std::string FallbackFolder();
// This computer's record in the fallback folder, when recordPath is this computer's record
// elsewhere: lines kept there belong in recordPath. Empty otherwise.
std::string FallbackRecordPath(const std::string& recordPath);

// For the log at start-up: "烧录记录:" and the record's path, and the problem if any.
std::string RecordLocationLine(const RecordLocation& location);

}  // namespace q73::record
