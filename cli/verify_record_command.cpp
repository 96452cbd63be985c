// q73fit verify-record: whether the record still holds, as the production report checks it
// (record/folder_check.h): each station's chain line by line, that each file is a station's and
// its lines are, times that do not go back, a record not shorter than its writer left it, heads
// noted earlier still in their station's file, no attempt waiting in a journal and no line kept
// in the fallback folder. It only reads: nothing is put into the record first.
#include <chrono>
#include <map>
#include <optional>
#include <set>

#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/record_files.h"
#include "cli/texts.h"
#include "platform/console.h"
#include "platform/sha256.h"
#include "platform/system_identity.h"
#include "record/folder_check.h"
#include "record/record_chain.h"
#include "record/record_file.h"
#include "record/texts.h"

namespace q73::cli {

int RunVerifyRecord(const Arguments& arguments) {
  const bool everyStation = arguments.Has("--all");
  // --head STATION=CHAIN, or --head CHAIN for this station's record.
  std::map<std::string, std::string> heads;
  for (const std::string& head : arguments.Values("--head")) {
    const size_t equals = head.rfind('=');
    std::string station = equals == std::string::npos
                              ? record::ComputerFileName(platform::ComputerName())
                              : head.substr(0, equals);
    const std::string chain = equals == std::string::npos ? head : head.substr(equals + 1);
    if (equals == std::string::npos && everyStation) {
      platform::WriteError("q73fit: " + HeadWithoutStationText(head) + "\n");
      return kExitUsage;
    }
    if (!platform::IsSha256Text(chain) || station.empty()) {
      platform::WriteError("q73fit: " + NotAHeadText(head) + "\n");
      return kExitUsage;
    }
    heads[record::ComputerFileName(station)] = chain;
  }
  // --key STATION=FINGERPRINT, or --key FINGERPRINT for this station's record.
  std::map<std::string, std::set<std::string>> keys;
  for (const std::string& key : arguments.Values("--key")) {
    const size_t equals = key.rfind('=');
    const std::string station = equals == std::string::npos
                                    ? record::ComputerFileName(platform::ComputerName())
                                    : key.substr(0, equals);
    std::string fingerprint = equals == std::string::npos ? key : key.substr(equals + 1);
    std::erase_if(fingerprint, [](char c) { return c == ' ' || c == ':' || c == '-'; });
    for (char& c : fingerprint) {
      c = c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    if (!platform::IsSha256Text(fingerprint) || station.empty() ||
        (equals == std::string::npos && everyStation)) {
      platform::WriteError("q73fit: " + NotAKeyText(key) + "\n");
      return kExitUsage;
    }
    keys[record::ComputerFileName(station)].insert(fingerprint);
  }
  const RecordFiles files = RecordFilesToRead(everyStation, /*withPending=*/true);
  if (!files.ok) {
    return kExitFailed;
  }
  record::FolderCheckOptions options;
  options.everyComputer = everyStation;
  options.namePaths = everyStation;
  options.heads = heads;
  options.pinnedKeys = keys;
  options.now = std::chrono::duration_cast<std::chrono::seconds>(
                    std::chrono::system_clock::now().time_since_epoch())
                    .count();
  options.paths = files.paths;
  if (files.paths.empty()) {
    // Nothing to read; what waits elsewhere is still said.
    options.paths = {files.location.recordPath()};
  }
  const record::FolderCheck check = record::CheckRecordFolder(
      files.location.folder, options,
      [](size_t, const record::BurnRecord&, const record::AttemptPlace&, bool) {});
  bool anyRecord = false;
  for (const record::RecordSnapshot& file : check.records) {
    if (!file.recordThere && file.pendingLines == 0 && file.setAsideLines == 0) {
      continue;
    }
    anyRecord = true;
    // Each file's own chain, its lines counted; what else is wrong follows among the problems.
    const std::string prefix = check.records.size() > 1 ? file.path + ":" : std::string();
    if (file.recordThere && file.check.intact() && !file.lastLineNotEnded) {
      platform::WriteOut(prefix + record::ChainCheckText(file.check) + "\n");
    }
  }
  for (const std::string& key : check.stationKeys) {
    platform::WriteOut(key + "\n");
  }
  for (const std::string& found : check.headsFound) {
    platform::WriteOut(found + "\n");
  }
  for (const std::string& notice : check.notices) {
    platform::WriteOut(notice + "\n");
  }
  for (const std::string& problem : check.problems) {
    platform::WriteError(problem + "\n");
  }
  if (!anyRecord && check.journals.empty()) {
    platform::WriteError(std::string(record::kNoRecordYet) + files.location.recordPath() + "\n");
    return kExitFailed;
  }
  return check.Verified() ? kExitOk : kExitFailed;
}

}  // namespace q73::cli
