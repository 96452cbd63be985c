// q73fit verify-record: whether the record's chain still holds, line by line, whether a chain
// noted earlier is still in it, and whether attempts wait in journals to go into it. It only
// reads: nothing is put into the record first.
#include <optional>

#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/record_files.h"
#include "platform/console.h"
#include "programming/texts.h"
#include "record/record_chain.h"
#include "record/record_file.h"
#include "record/record_journal.h"
#include "record/texts.h"

namespace q73::cli {

int RunVerifyRecord(const Arguments& arguments) {
  const std::string head = arguments.Value("--head").value_or("");
  const bool everyStation = arguments.Has("--all");
  const RecordFiles files = RecordFilesToRead(everyStation, /*withPending=*/false);
  if (!files.ok) {
    return kExitFailed;
  }
  // First what is not in the record yet: an attempt left in its journal makes the record
  // incomplete; one under way is only told.
  bool journalsWaiting = false;
  for (const record::WaitingJournal& journal :
       record::WaitingJournals(files.location.recordPath(), everyStation)) {
    if (journal.underWay) {
      platform::WriteOut(record::UnderWayText(journal.attempt.startTime, journal.attempt.hexPath) +
                         "\n");
    } else {
      platform::WriteError(record::JournalWaitingText(journal.attempt.startTime,
                                                      journal.attempt.hexPath, journal.path) +
                           "\n");
      journalsWaiting = true;
    }
  }
  const std::vector<std::string>& paths = files.paths;
  if (paths.empty()) {
    platform::WriteError(std::string(record::kNoRecordYet) + files.location.recordPath() + "\n");
    return kExitFailed;
  }
  bool intact = true;
  bool headFound = false;
  for (const std::string& path : paths) {
    const record::ChainCheck check = record::CheckRecordChain(path, head);
    // Each file's own verdict; a noted chain is one station's, so only its absence from all of
    // them counts.
    const std::string text = record::ChainCheckText(check);
    (check.intact() ? platform::WriteOut : platform::WriteError)(
        (paths.size() > 1 ? path + ":" : std::string()) + text + "\n");
    intact = intact && check.intact();
    headFound = headFound || check.headFound;
  }
  if (!head.empty() && !headFound) {
    platform::WriteError(record::HeadMissingText(head) + "\n");
  }
  return intact && (head.empty() || headFound) && !journalsWaiting ? kExitOk : kExitFailed;
}

}  // namespace q73::cli
