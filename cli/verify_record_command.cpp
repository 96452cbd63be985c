// q73fit verify-record: whether the record's chain still holds, line by line, and whether a
// chain noted earlier is still in it.
#include <optional>

#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "programming/record_chain.h"
#include "programming/record_file.h"
#include "programming/record_location.h"
#include "programming/texts.h"

namespace q73::cli {

int RunVerifyRecord(const Arguments& arguments) {
  const std::string head = arguments.Value("--head").value_or("");
  const programming::RecordLocation location =
      programming::LocateRecord(platform::ProgramFolder().value_or(""));
  if (!location.problem.empty()) {
    platform::WriteError(programming::RecordLocationLine(location) + "\n");
  }
  if (location.folder.empty()) {
    platform::WriteError(std::string(programming::kNoUserDataFolder) + "\n");
    return kExitFailed;
  }
  std::vector<std::string> paths = arguments.Has("--all")
                                       ? programming::RecordsInFolder(location.folder)
                                       : std::vector{location.recordPath()};
  std::erase_if(paths, [](const std::string& path) { return !platform::IsExistingFile(path); });
  if (paths.empty()) {
    platform::WriteError(std::string(programming::kNoRecordYet) + location.recordPath() + "\n");
    return kExitFailed;
  }
  bool intact = true;
  bool headFound = false;
  for (const std::string& path : paths) {
    const programming::ChainCheck check = programming::CheckRecordChain(path, head);
    // Each file's own verdict; a noted chain is one station's, so only its absence from all of
    // them counts.
    const std::string text = programming::ChainCheckText(check);
    (check.intact() ? platform::WriteOut : platform::WriteError)(
        (paths.size() > 1 ? path + ":" : std::string()) + text + "\n");
    intact = intact && check.intact();
    headFound = headFound || check.headFound;
  }
  if (!head.empty() && !headFound) {
    platform::WriteError(programming::HeadMissingText(head) + "\n");
  }
  return intact && (head.empty() || headFound) ? kExitOk : kExitFailed;
}

}  // namespace q73::cli
