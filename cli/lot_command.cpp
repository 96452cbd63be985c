// q73fit lot: the lots in the record folder (lots.csv), with each one's count from every
// station's record; lot open, lot raise and lot close write them.
#include <chrono>
#include <string>
#include <utility>

#include "cli/command_paths.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/texts.h"
#include "platform/console.h"
#include "platform/json_text.h"
#include "platform/paths.h"
#include "platform/system_identity.h"
#include "programming/lot_orders.h"
#include "programming/lot_release.h"
#include "programming/settings.h"
#include "record/lots_file.h"
#include "record/record_location.h"
#include "report/lot_counts.h"
#include "report/report_json.h"
#include "report/texts.h"

namespace q73::cli {

using platform::WriteError;
using platform::WriteOut;

namespace {

// The record folder that the lots are in, or nothing (said) when it is not the one the settings
// name: lots written into a fallback folder would be seen by no other station.
std::optional<std::string> LotsFolder() {
  // An unknown program folder goes in as an empty string, so the lookup is still made and its
  // result decides what happens.
  const record::RecordLocation location =
      programming::LocateRecord(platform::ProgramFolder().value_or(""));
  // The problem is looked at before the folder, because a location can carry both a problem and a
  // folder. RecordFilesToRead reports the problem and reads on from such a folder; here it ends
  // the command, so no lot line goes there.
  if (!location.problem.empty()) {
    WriteError(programming::LotsFolderUnusableText(location.problem) + "\n");
    return std::nullopt;
  }
  if (location.folder.empty()) {
    WriteError(std::string(record::kNoUserDataFolder) + "\n");
    return std::nullopt;
  }
  return location.folder;
}

// Returns the exit code as well as saying the error, so that a command can end with it in one
// statement. Required has no use for the code, and its callers return kExitUsage themselves.
int Usage(const std::string& what) {
  WriteError("q73fit: " + what + "\n");
  return kExitUsage;
}

// A required option's value, or a usage error (said) when it is missing or empty.
std::optional<std::string> Required(const Arguments& arguments, std::string_view option) {
  const std::optional<std::string> value = arguments.Value(option);
  if (!value || value->empty()) {
    // An option given as an empty string has a value and gets the empty-value text; one left out
    // has none and gets the missing-option text.
    Usage(value ? EmptyValueText(std::string(option)) : MissingOptionText(option));
    return std::nullopt;
  }
  return value;
}

// Turns the result of a lot order into output and an exit code; open, raise, close and release all
// end here. Notices go to stderr first, whether or not the append succeeded. The confirmation is
// built from the line in the result, not from the command's arguments.
int Written(const record::LotAppend& append) {
  for (const std::string& notice : append.notices) {
    WriteError(notice + "\n");
  }
  if (!append.ok) {
    WriteError(append.error + "\n");
    return kExitFailed;
  }
  WriteOut(LotWrittenText(append.line) + "\n");
  return kExitOk;
}

// Appends one element of the "lots" array. The members are put together by hand, so a value has to
// follow each call of member before the next call.
void AppendLotJson(const record::LotState& lot, const report::LotCounts& counts,
                   std::string& json) {
  const auto member = [&](std::string_view name) {
    // A comma is due unless the object was just opened: after '{' comes "lot": directly, while
    // after a finished target of 120 comes ,"burnt":. The text must not be empty when back() is
    // called, which the '{' appended before the first member ensures.
    json += json.back() == '{' ? "" : ",";
    platform::AppendJsonString(name, json);
    json += ':';
  };
  json += '{';
  member("lot");
  platform::AppendJsonString(lot.lot, json);
  member("gtin");
  platform::AppendJsonString(lot.gtin, json);
  member("hex_sha256");
  platform::AppendJsonString(lot.hexSha256, json);
  member("open");
  json += lot.open ? "true" : "false";
  member("target");
  json += std::to_string(counts.target);
  member("burnt");
  json += std::to_string(counts.burnt);
  member("failed_now");
  json += std::to_string(counts.failedNow);
  member("never_burnt");
  json += std::to_string(counts.neverBurnt);
  member("devices");
  json += std::to_string(counts.devices);
  member("first_pass");
  json += std::to_string(counts.firstPass);
  member("first_pass_yield");
  json += report::YieldNumber(counts.firstPass, counts.devices);
  member("target_reached");
  json += counts.TargetReached() ? "true" : "false";
  // Derived from the problems listed below it, so the two members cannot contradict each other.
  member("verified");
  json += counts.problems.empty() ? "true" : "false";
  member("problems");
  json += '[';
  for (size_t i = 0; i < counts.problems.size(); ++i) {
    json += i > 0 ? "," : "";
    platform::AppendJsonString(counts.problems[i], json);
  }
  json += "]}";
}

}  // namespace

// Shows the lot that --lot names, or the open lots without it. Figures whose record has problems
// are still shown, with the problems told beside them, and the exit code becomes kExitFailed.
int RunLot(const Arguments& arguments) {
  const std::optional<std::string> chosen = arguments.Value("--lot");
  if (chosen && chosen->empty()) {
    return Usage(EmptyValueText("--lot"));
  }
  const std::optional<std::string> folder = LotsFolder();
  if (!folder) {
    return kExitFailed;
  }
  const record::LotsBook book = record::ReadLots(*folder);
  if (!book.problem.empty()) {
    WriteError(book.problem + "\n");
    return kExitFailed;
  }
  std::vector<const record::LotState*> lots;
  if (chosen) {
    const record::LotState* lot = book.Find(*chosen);
    // A lot missing from the book is a failure and not a usage error, since the command line
    // itself was well formed.
    if (lot == nullptr) {
      WriteError(NoSuchLotText(*chosen) + "\n");
      return kExitFailed;
    }
    lots.push_back(lot);
  } else {
    lots = book.Open();
  }
  const bool json = arguments.Has("--json");
  bool verified = true;
  std::string out = json ? "{\"lots\":[" : "";
  for (const record::LotState* lot : lots) {
    const report::ProductionReport report = report::LotReport(*folder, lot->lot);
    const report::LotCounts counts = report::CountsOf(*lot, report);
    // One lot with problems fails the whole run, and a later lot without problems does not undo
    // that. The loop goes on, so the remaining lots are still counted and shown.
    verified = verified && counts.problems.empty();
    if (json) {
      // The text starts as {"lots":[, so a '[' at its end means that no lot has been written yet.
      // After a lot it ends in '}', and the next one needs a comma.
      out += out.back() == '[' ? "" : ",";
      AppendLotJson(*lot, counts, out);
      continue;
    }
    out += report::LotCountLine(counts) + LotStateText(*lot) + "\n  " +
           report::LotDetailLine(counts) + "\n";
    // Reached in the plain listing only; in JSON the problems are inside the lot's own object, and
    // stderr gets no such line.
    for (const std::string& problem : counts.problems) {
      WriteError(LotNotVerifiedText(lot->lot, problem) + "\n");
    }
  }
  // Without an open lot the JSON is {"lots":[]}, which a script can still parse, and the plain
  // listing is a sentence. Both end with kExitOk, because nothing cleared verified.
  if (json) {
    out += "]}\n";
  } else if (lots.empty()) {
    out = std::string(kNoOpenLot) + "\n";
  }
  WriteOut(out);
  return verified ? kExitOk : kExitFailed;
}

// The options are checked before the folder is looked up, so a usage error is answered first and
// writes nothing. The target is handed on as the text that was typed.
int RunLotOpen(const Arguments& arguments) {
  const std::optional<std::string> lot = Required(arguments, "--lot");
  if (!lot) {
    return kExitUsage;
  }
  const std::optional<std::string> gtin = Required(arguments, "--gtin");
  if (!gtin) {
    return kExitUsage;
  }
  const std::optional<std::string> target = Required(arguments, "--target");
  if (!target) {
    return kExitUsage;
  }
  programming::LotOpening opening{*lot, *gtin, *target, "",
                                  arguments.Value("--operator").value_or("")};
  // Without --hex the order carries an empty path. An empty value is therefore refused, or it
  // would look the same as an option that was not given.
  if (const std::optional<std::string> hex = arguments.Value("--hex")) {
    if (hex->empty()) {
      return Usage(EmptyValueText("--hex"));
    }
    opening.hexPath = FullPath(*hex);
  }
  const std::optional<std::string> folder = LotsFolder();
  return folder ? Written(programming::OpenLot(*folder, opening)) : kExitFailed;
}

// Needs a reason besides the lot and the new target. A missing operator is passed as an empty
// string and does not stop the command, as with open and close.
int RunLotRaise(const Arguments& arguments) {
  const std::optional<std::string> lot = Required(arguments, "--lot");
  if (!lot) {
    return kExitUsage;
  }
  const std::optional<std::string> target = Required(arguments, "--target");
  if (!target) {
    return kExitUsage;
  }
  const std::optional<std::string> reason = Required(arguments, "--reason");
  if (!reason) {
    return kExitUsage;
  }
  const std::optional<std::string> folder = LotsFolder();
  return folder ? Written(programming::RaiseLot(*folder, *lot, *target, *reason,
                                                arguments.Value("--operator").value_or("")))
                : kExitFailed;
}

// Only the lot is required here; whether it can be closed is left to CloseLot, whose answer
// Written reports.
int RunLotClose(const Arguments& arguments) {
  const std::optional<std::string> lot = Required(arguments, "--lot");
  if (!lot) {
    return kExitUsage;
  }
  const std::optional<std::string> folder = LotsFolder();
  return folder ? Written(programming::CloseLot(*folder, *lot,
                                                arguments.Value("--operator").value_or("")))
                : kExitFailed;
}

// Collects the request, settles and checks where the report goes, and only then calls ReleaseLot,
// so a missing option or an unsuitable path ends the command before a release is attempted.
int RunRelease(const Arguments& arguments) {
  programming::LotReleaseRequest request;
  // Each option is paired with the request's field it fills. They are checked in this order and
  // the first one missing ends the command, so one error is told at a time.
  for (const auto& [option, into] :
       {std::pair{"--lot", &request.lot}, std::pair{"--by", &request.by},
        std::pair{"--meaning", &request.meaning}}) {
    const std::optional<std::string> value = Required(arguments, option);
    if (!value) {
      return kExitUsage;
    }
    *into = *value;
  }
  request.quantity = arguments.Value("--quantity").value_or("");
  request.reason = arguments.Value("--reason").value_or("");
  request.operatorId = arguments.Value("--operator").value_or("");
  const std::optional<std::string> folder = LotsFolder();
  if (!folder) {
    return kExitFailed;
  }
  // The report the release names is kept where the user says, else in the documents folder;
  // never in the record folder, where it would be taken for a record.
  std::string reportPath;
  if (const std::optional<std::string> given = arguments.Value("--report")) {
    reportPath = FullPath(*given);
  } else if (const std::optional<std::string> documents = platform::DocumentsFolder()) {
    platform::CreateFolders(*documents);
    report::ReportChoice choice;
    choice.lot = request.lot;
    // The prefix tells this file from the ones the report command puts in the same folder, and
    // UnusedPath is asked for a name not yet taken there.
    reportPath = report::UnusedPath(*documents, "放行-" + report::ReportFileName(choice, ".json"));
  } else {
    WriteError(std::string(kNoDocumentsFolder) + "\n");
    return kExitFailed;
  }
  // Applies to the default path as well as to a given one, since the documents folder could itself
  // be the record folder.
  if (const std::string problem = report::ReportPathProblem(reportPath, *folder);
      !problem.empty()) {
    return Usage(problem);
  }
  const report::ReportMaker maker{platform::LocalIsoTime(std::chrono::system_clock::now()),
                                  platform::UserName(), platform::ComputerName(),
                                  std::string(kVersion)};
  // The report's text is made inside ReleaseLot, which gets this callback to store it. The
  // callback supplies the path chosen above and passes back the reason in why when writing fails.
  const programming::LotRelease release = programming::ReleaseLot(
      *folder, request, maker, [&](const std::string& json, std::string& why) {
        return report::WriteReportFile(reportPath, json, why);
      });
  const int status = Written(release.append);
  if (status == kExitOk) {
    // Told only after a successful append. The digest is taken from the release line, so what the
    // user sees is what that line holds.
    WriteOut(std::string(kReleaseReportKept) + reportPath + "\n" +
             std::string(report::kReportSha256) + release.append.line.reportSha256 + "\n");
  }
  return status;
}

}  // namespace q73::cli
