/*
 * Carries out the import, records, burn, history and check commands: each hands the work to the
 * conversion or programming code, writes results to stdout and problems to stderr, and turns the
 * outcome into an exit code. History has the longest path: it settles which record files to read,
 * then MergeRecords or TodaysRecords passes the records in time order to one emit function, which
 * formats them into a BufferedOut. What went wrong while reading is told after the records, so a
 * damaged file still shows what could be read.
 */
#include "cli/commands.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <set>

#include "cli/command_paths.h"
#include "cli/exit_codes.h"
#include "cli/json.h"
#include "cli/texts.h"
#include "conversion/intel_hex_reader.h"
#include "conversion/memory_sections.h"
#include "conversion/parameter_conversion.h"
#include "conversion/parameter_import.h"
#include "conversion/parameter_text_file.h"
#include "conversion/texts.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "programming/flash_tool.h"
#include "programming/record_days.h"
#include "programming/record_file.h"
#include "programming/record_format.h"
#include "programming/record_location.h"
#include "programming/recorded_burn.h"

namespace q73::cli {

namespace {

using platform::WriteError;
using platform::WriteOut;

// Used both by LoadRecords and as the callback of RunImport, so a rejected section reads the same
// in either command. It only reports; the callers choose the exit code.
void ReportRejection(const conversion::SectionRejection& rejection) {
  WriteError(conversion::SectionKey(rejection.section) + " " +
             std::string(conversion::kWrongFormatCaption) + ": " + rejection.valueList + "\n");
}

// The records of a parameter file, with each rejected section reported on stderr.
std::optional<conversion::ParameterRecordList> LoadRecords(const std::string& parameterFile) {
  // Reading and collecting can each fail as a whole, which writes the error and gives nullopt.
  // Rejected sections do not: the list comes back with its rejections, and the caller can still
  // use the other records.
  const conversion::ParameterText text = conversion::ReadParameterTextFile(parameterFile);
  if (!text.ok) {
    WriteError(text.error + "\n");
    return std::nullopt;
  }
  conversion::ParameterRecordList list = conversion::CollectParameterRecords(text.text);
  if (!list.ok) {
    WriteError(list.error + "\n");
    return std::nullopt;
  }
  for (const conversion::SectionRejection& rejection : list.rejections) {
    ReportRejection(rejection);
  }
  return list;
}

}  // namespace

int RunImport(const ImportOptions& options) {
  conversion::ImportFiles files;
  files.parameterFile = options.parameterFile;
  files.templateFile = options.templateFile.empty()
                           ? BesideThisProgram(conversion::kTemplateFileName)
                           : FullPath(options.templateFile);
  // A given path is made absolute here because the success message below shows it; an empty option
  // means the default.
  files.outputFile = options.outputFile.empty()
                         ? conversion::DefaultOutputPath(platform::ProgramFolder().value_or(""))
                         : FullPath(options.outputFile);
  const conversion::ImportResult imported = conversion::ImportParameterFile(files, ReportRejection);
  if (!imported.ok) {
    WriteError(imported.error + "\n");
    return kExitFailed;
  }
  WriteOut(std::string(conversion::kHexFileGenerated) + files.outputFile + "\n");
  // Rejected sections do not stop the import: the file has been generated by now, and the separate
  // exit code lets a script tell a partial result from a full one.
  return imported.rejectedSections == 0 ? kExitOk : kExitRejected;
}

int RunRecords(const std::string& parameterFile) {
  const std::optional<conversion::ParameterRecordList> list = LoadRecords(parameterFile);
  if (!list) {
    return kExitFailed;
  }
  std::string text;
  for (const std::string& record : list->records) {
    text += record + "\n";
  }
  WriteOut(text);
  // The records are written even when some sections were rejected; only the exit code differs.
  return list->rejections.empty() ? kExitOk : kExitRejected;
}

int RunBurn(const std::string& hexFile, bool dryRun) {
  const std::string hexPath = FullPath(hexFile);
  const std::string programFolder = platform::ProgramFolder().value_or("");
  const std::string searchPath = platform::EnvironmentVariable("PATH").value_or("");
  // A dry run returns before the runner exists, so nothing is started or recorded. It writes two
  // lines, the tool's path or kNoTool and then the parameters, and the exit code says whether the
  // tool was found.
  if (dryRun) {
    const programming::FlashToolSearch tool = programming::FindFlashTool(programFolder, searchPath);
    WriteOut((tool.path ? *tool.path : std::string(kNoTool)) + "\n" +
             programming::ComposeToolParameters(hexPath) + "\n");
    return tool.path ? kExitOk : kExitToolMissing;
  }
  WriteOut(std::string(programming::kBurnStarted) + hexPath + "\n");
  const bool onTerminal = platform::ErrorIsTerminal();
  // True while the seconds line stands on the terminal without a line end. Other output has to
  // call clearSeconds first, or it would be written onto that line.
  bool ticked = false;
  auto clearSeconds = [&] {
    if (ticked) {
      // \r goes back to the line's start, 40 spaces cover the text, and the second \r puts the
      // next message at the start again.
      WriteError("\r" + std::string(40, ' ') + "\r");  // The seconds line goes.
      ticked = false;
    }
  };
  programming::BurnEvents events;
  // With stderr sent to a file the tick stays unset, so no carriage returns or passing seconds end
  // up in a log.
  if (onTerminal) {
    events.tick = [&](int seconds) {
      WriteError("\r");
      WriteError(ToolRunsForText(seconds));
      ticked = true;
    };
  }
  // Called while BurnAndRecord is still at work, so sofar is not the final result; only its wait
  // is used here.
  events.stillRunning = [&](const programming::RecordedBurn& sofar) {
    clearSeconds();
    WriteError(programming::StillRunningLine(sofar.outcome.wait) + std::string(kWaitingForTheEnd) +
               "\n");
  };
  platform::SystemProcessRunner runner;
  programming::BurnRequest request;
  request.hexPath = hexPath;
  request.programFolder = programFolder;
  request.searchPath = searchPath;
  const programming::RecordedBurn burn = programming::BurnAndRecord(runner, request, events);
  // The last tick may still be showing when the tool ends.
  clearSeconds();
  const programming::BurnOutcome& outcome = burn.outcome;
  using Kind = programming::BurnOutcome::Kind;
  // These two outcomes are told by their detail alone, and the return skips the result line, the
  // failure lines and the notes about the record.
  if (outcome.kind == Kind::kAnotherProgrammer || outcome.kind == Kind::kHexFileUnavailable) {
    WriteError(outcome.detail + "\n");
    return outcome.kind == Kind::kAnotherProgrammer ? kExitAnotherProgrammer : kExitFailed;
  }
  if (!burn.imageError.empty()) {
    WriteError(burn.imageError + "\n");
  }
  WriteOut(programming::BurnResultLine(outcome, hexPath) + "\n");
  for (const std::string& line : programming::FailureLines(outcome)) {
    WriteError(line + "\n");
  }
  // Not recorded means the line could not be written, and the reason follows; pending means it was
  // kept, but in the file beside the record.
  if (!burn.recorded) {
    WriteError(std::string(programming::kRecordFailed) + burn.recordPath + "\n" + burn.recordError +
               "\n");
  } else if (burn.pending) {
    WriteError(std::string(programming::kRecordKeptBeside) +
               programming::PendingPath(burn.recordPath) + "\n");
  }
  switch (outcome.kind) {
    case Kind::kSucceeded:
      return kExitOk;
    case Kind::kToolNotFound:
    case Kind::kLaunchFailed:
      return kExitToolMissing;
    default:
      return kExitFailed;
  }
}

namespace {

// One JSON object per attempt, a member per column of the record, appended to out.
void AppendJsonLine(const programming::BurnRecord& record, std::string& out) {
  out += '{';
  for (const programming::RecordColumn& column : programming::RecordColumns()) {
    // Tells the first column by its address, which works only while RecordColumns() gives the same
    // container on each call.
    if (&column != &programming::RecordColumns().front()) {
      out += ',';
    }
    AppendJsonString(column.jsonName, out);
    out += ':';
    const std::string value = column.get(record);
    if (!column.numeric) {
      AppendJsonString(value, out);
    } else {
      // A numeric value goes in without quotes, so an empty one has to become null: "name":, would
      // not be valid JSON.
      out += value.empty() ? "null" : value;
    }
  }
  out += "}\n";
}

// A readable line per attempt: its time and outcome, then each other column that has a
// value, under its name.
std::string TableLine(const programming::BurnRecord& record) {
  // Columns without a value are left out, so lines differ in length and a value is found by the
  // name before it, not by its position.
  std::string line = record.startTime + "  " + record.outcome;
  for (const programming::RecordColumn& column : programming::RecordColumns()) {
    const std::string value = column.get(record);
    // The time and the outcome lead the line already.
    if (!value.empty() && column.name != programming::kColumnStartTime &&
        column.name != programming::kColumnOutcome) {
      line += "  ";
      line += column.name;
      line += ' ';
      line += value;
    }
  }
  return line + "\n";
}

// Output in large pieces: a five-year record is a million lines.
class BufferedOut {
 public:
  // Writes what is left when the object goes out of scope; after an explicit Flush() that is an
  // empty string.
  ~BufferedOut() { Flush(); }
  // Where the next output goes; written out once a piece is large.
  std::string& buffer() { return buffer_; }
  // To be called after each whole record appended to buffer(). The size is checked only then, so a
  // piece ends at a record's end and may be somewhat over 256 KiB; without the call the buffer
  // would grow with the entire history.
  void Added() {
    if (buffer_.size() >= 256 * 1024) {
      Flush();
    }
  }
  void Flush() {
    WriteOut(buffer_);
    buffer_.clear();
  }

 private:
  std::string buffer_;
};

// A start time that cannot be read counts as 0, so its record sorts before those with later times
// instead of being dropped.
long long OrderOf(const programming::BurnRecord& record) {
  return programming::StartSeconds(record.startTime).value_or(0);
}

// The records of the computers' files merged in time order, as they are read.
bool MergeRecords(const std::vector<std::string>& recordPaths,
                  const std::function<void(const programming::BurnRecord&)>& emit,
                  size_t& skipped) {
  // Holds one reader and one waiting record per file, at the same index, so memory does not grow
  // with the length of the files. The merged order is right only if each file is itself in time
  // order.
  std::vector<std::unique_ptr<programming::RecordReader>> readers;
  std::vector<std::optional<programming::BurnRecord>> heads;
  for (const std::string& path : recordPaths) {
    readers.push_back(std::make_unique<programming::RecordReader>(path));
    heads.push_back(readers.back()->Next());
  }
  for (;;) {
    // heads.size() stands for "none found yet". The strict < lets the earlier path win a tie: with
    // heads at 10:00, 09:00 and 09:00, index 1 goes first, then index 2 if the refilled head is
    // later.
    size_t earliest = heads.size();
    for (size_t i = 0; i < heads.size(); ++i) {
      if (heads[i] &&
          (earliest == heads.size() || OrderOf(*heads[i]) < OrderOf(*heads[earliest]))) {
        earliest = i;
      }
    }
    // No file has a waiting record left.
    if (earliest == heads.size()) {
      break;
    }
    emit(*heads[earliest]);
    // Only the file whose record was just emitted moves on; the other heads still wait for their
    // turn.
    heads[earliest] = readers[earliest]->Next();
  }
  bool ok = true;
  // Asked after the loop, when the readers have run through their files, so the counts are
  // complete. A failed read makes the result false without taking back records already emitted.
  for (const auto& reader : readers) {
    skipped += reader->skipped();
    ok = ok && !reader->readFailed();
  }
  return ok;
}

// Today's records of the computers' files, from each file's tail, in time order.
bool TodaysRecords(const std::vector<std::string>& recordPaths,
                   const std::function<void(const programming::BurnRecord&)>& emit,
                   size_t& skipped) {
  const std::string today = programming::Today();
  std::vector<programming::BurnRecord> records;
  bool ok = true;
  for (const std::string& path : recordPaths) {
    // Marks where this file's records begin in the shared vector, for the reverse below.
    const size_t before = records.size();
    const programming::BackwardRead read =
        programming::ForEachRecordBackward(path, [&](const programming::BurnRecord& record) {
          // Compares the leading characters of the start time with today's date as text, so both
          // need the same fixed-width, year-first form. substr shortens itself on a start time
          // that is too short.
          const std::string_view date = std::string_view(record.startTime).substr(0, today.size());
          if (date == today) {
            records.push_back(record);
          }
          // Reading goes on while the date is today or later. Coming from the end, a record dated
          // tomorrow is passed over, today's are kept, and the first from yesterday ends the file,
          // so older years are not read.
          return date >= today;
        });
    // The records arrived newest first; only this file's part is turned round. After 3 records
    // from one file and 2 from the next, before is 3 and just the last 2 are reversed.
    std::reverse(records.begin() + static_cast<std::ptrdiff_t>(before), records.end());
    skipped += read.skipped;
    ok = ok && !read.readFailed;
  }
  // Stable, so records of the same second keep their order within a file, and files keep the order
  // of recordPaths, as in MergeRecords.
  std::stable_sort(records.begin(), records.end(),
                   [](const auto& a, const auto& b) { return OrderOf(a) < OrderOf(b); });
  for (const programming::BurnRecord& record : records) {
    emit(record);
  }
  return ok;
}

// Every computer's record in the folder: burns-*.csv, and the pending files whose record is
// not there (yet).
std::vector<std::string> RecordsInFolder(const std::string& folder) {
  // A set, because a record and its pending file lead to the same path, which must be read only
  // once; it also gives a fixed order.
  std::set<std::string> paths;
  for (const std::string& name : platform::FilesIn(folder)) {
    constexpr std::string_view kPending = ".pending.csv";
    if (!name.starts_with("burns-") || !name.ends_with(".csv")) {
      continue;
    }
    // burns-A.pending.csv becomes burns-A.csv, whether or not that file exists. The name is joined
    // straight on, so folder must end in a separator.
    paths.insert(folder + (name.ends_with(kPending)
                               ? name.substr(0, name.size() - kPending.size()) + ".csv"
                               : name));
  }
  return {paths.begin(), paths.end()};
}

}  // namespace

int RunHistory(const HistoryOptions& options) {
  const programming::RecordLocation location =
      programming::LocateRecord(platform::ProgramFolder().value_or(""));
  // A problem with the location is only told; the history is still read from the folder that was
  // settled on, if there is one.
  if (!location.problem.empty()) {
    WriteError(programming::RecordLocationLine(location) + "\n");
  }
  if (location.folder.empty()) {
    WriteError(std::string(programming::kNoUserDataFolder) + "\n");
    return kExitFailed;
  }
  std::vector<std::string> paths =
      options.allComputers ? RecordsInFolder(location.folder) : std::vector{location.recordPath()};
  // A path stays if either the record or its pending file exists, since attempts may so far be
  // only in the pending one.
  std::erase_if(paths, [](const std::string& path) {
    return !platform::IsExistingFile(path) &&
           !platform::IsExistingFile(programming::PendingPath(path));
  });
  // Having no record yet is a normal state, not a failure, hence kExitOk.
  if (paths.empty()) {
    WriteError(std::string(programming::kNoRecordYet) + location.recordPath() + "\n");
    return kExitOk;
  }
  BufferedOut out;
  auto emit = [&](const programming::BurnRecord& record) {
    if (options.json) {
      AppendJsonLine(record, out.buffer());
    } else {
      out.buffer() += TableLine(record);
    }
    out.Added();
  };
  size_t skipped = 0;
  const bool ok =
      options.todayOnly ? TodaysRecords(paths, emit, skipped) : MergeRecords(paths, emit, skipped);
  // Puts the last records out before the messages below, so that on a terminal the notes follow
  // the output they are about.
  out.Flush();
  if (skipped > 0) {
    WriteError(std::string(programming::kLinesSkipped) + std::to_string(skipped) +
               std::string(programming::kLinesSkippedEnd) + "\n");
  }
  if (!ok) {
    WriteError(std::string(conversion::kReadFileFailed) + location.recordPath() + "\n");
    return kExitFailed;
  }
  return kExitOk;
}

// Lists each problem as file:line: message, for example a.hex:3: and the text, with the path as it
// was typed. The exit code comes from valid(), not from whether the list is empty.
int RunCheck(const std::string& hexFile) {
  const conversion::HexImage image = conversion::ReadIntelHexFile(hexFile);
  std::string report;
  for (const conversion::HexProblem& problem : image.problems) {
    report += hexFile + ":" + std::to_string(problem.line) + ": " + problem.message + "\n";
  }
  WriteError(report);
  return image.valid() ? kExitOk : kExitFailed;
}

}  // namespace q73::cli
