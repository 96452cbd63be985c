/*
 * Chooses the folder a record is written to and the second place its lines wait in when that
 * folder cannot be used. LocateRecord settles the folder once and keeps the reason for a detour in
 * problem, which RecordLocationLine puts into words. FallbackRecordPath works the other way round:
 * from a record's path it finds where lines meant for it may be waiting.
 */
#include "record/record_location.h"

#include "conversion/parameter_import.h"
#include "platform/paths.h"
#include "platform/system_error.h"
#include "record/record_file.h"
#include "record/texts.h"

namespace q73::record {

namespace {

std::string WithSeparator(std::string folder) {
  if (!folder.empty() && folder.back() != platform::kPathSeparator && folder.back() != '/') {
    // A slash at the end counts as well, so a setting written as data/ does not get a second
    // separator.
    folder.push_back(platform::kPathSeparator);
  }
  return folder;
}

}  // namespace

std::string RecordLocation::recordPath() const {
  return folder.empty() ? std::string() : RecordPath(folder);
}

RecordLocation LocateRecord(const std::string& programFolder,
                            const RecordFolderSetting& folderSetting) {
  RecordLocation location;
  const std::optional<std::string>& setting = folderSetting.folder;
  const std::string userFolder = conversion::UserDataFolder().value_or("");
  if (!folderSetting.unusable.empty()) {
    location.problem = folderSetting.unusable;
    location.folder = FallbackFolder();
    return location;
  }
  if (!setting) {
    location.folder = userFolder;
    return location;
  }
  // Relative to the program, not to whatever the current folder is.
  const std::string folder =
      WithSeparator(platform::IsAbsolutePath(*setting) ? *setting : programFolder + *setting);
  // The folder is made here already, as making it is the test of the setting. programFolder has to
  // end with a separator, since a relative setting is appended to it directly.
  unsigned long error = 0;
  if (platform::CreateFolders(folder, &error)) {
    location.folder = folder;
    return location;
  }
  location.problem =
      std::string(kRecordFolderUnusable) + *setting + "(" + platform::SystemErrorText(error) + ")";
  location.folder = FallbackFolder();
  return location;
}

std::string FallbackFolder() {
  const std::optional<std::string> userFolder = conversion::UserDataFolder();
  return userFolder ? *userFolder + "fallback" + platform::kPathSeparator : std::string();
}

std::string FallbackRecordPath(const std::string& recordPath) {
  const std::string folder = FallbackFolder();
  if (folder.empty()) {
    return {};
  }
  // Only this computer's record takes its lines kept there.
  const std::string fallback = RecordPath(folder);
  // Empty when recordPath is itself the fallback record, which would otherwise be its own source,
  // and when the file names differ: on computer vm, burns-vm-2.csv gets nothing from the
  // fallback's burns-vm.csv.
  return fallback == recordPath ||
                 platform::FileNameOf(fallback) != platform::FileNameOf(recordPath)
             ? std::string()
             : fallback;
}

std::string RecordLocationLine(const RecordLocation& location) {
  if (location.folder.empty()) {
    return std::string(kRecordAt) + std::string(kNoUserDataFolder);
  }
  std::string line = std::string(kRecordAt) + location.recordPath();
  if (!location.problem.empty()) {
    line += "(" + location.problem + std::string(kRecordGoesToUserFolder) + ")";
  }
  return line;
}

}  // namespace q73::record
