/*
 * Finds the record files a reading command should open: it locates the record folder, lists one
 * station's path or all of them, and drops those with nothing to read.
 */
#include "cli/record_files.h"

#include "platform/console.h"
#include "platform/paths.h"
#include "programming/settings.h"
#include "programming/texts.h"
#include "record/record_file.h"
#include "record/texts.h"

namespace q73::cli {

RecordFiles RecordFilesToRead(bool everyStation, bool withPending) {
  RecordFiles files;
  files.location = programming::LocateRecord(platform::ProgramFolder().value_or(""));
  if (!files.location.problem.empty()) {
    platform::WriteError(record::RecordLocationLine(files.location) + "\n");
  }
  if (files.location.folder.empty()) {
    platform::WriteError(std::string(record::kNoUserDataFolder) + "\n");
    return files;
  }
  files.paths = everyStation ? record::RecordsInFolder(files.location.folder)
                             : std::vector{files.location.recordPath()};
  // With withPending, a path stays although its file is missing if its pending file exists, so
  // callers must not assume that each path can be opened.
  std::erase_if(files.paths, [&](const std::string& path) {
    return !platform::IsExistingFile(path) &&
           !(withPending && platform::IsExistingFile(record::PendingPath(path)));
  });
  files.ok = true;
  return files;
}

}  // namespace q73::cli
