#include "record/record_snapshot.h"

#include <optional>

#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/system_error.h"
#include "record/line_reader.h"
#include "record/record_file.h"
#include "record/serial_index.h"
#include "record/texts.h"

namespace q73::record {

namespace {

std::string ReadError(const std::string& path) {
  return path + "(" + platform::SystemErrorText(platform::LastSystemError()) + ")";
}

}  // namespace

RecordSnapshot ReadRecordSnapshot(
    const std::string& recordPath, const SnapshotOptions& options,
    const std::function<void(const BurnRecord&, const AttemptPlace&, bool timeInDoubt)>& visit) {
  RecordSnapshot snapshot;
  snapshot.path = recordPath;
  snapshot.sharedLines = options.sharedLines;
  if (const std::optional<std::string> station =
          StationOfFileName(platform::FileNameOf(recordPath))) {
    snapshot.station = *station;
    snapshot.stationName = true;
  }
  AttemptMerger merger;
  std::optional<AttemptPlace> heldPlace;  // Of the line the merger holds.
  bool heldInDoubt = false;
  bool inDoubt = false;  // The line counted last starts at a time the checks doubt.
  auto give = [&](BurnRecord& line, const AttemptPlace& place) {
    const bool timeOut = IsTimeOut(line);
    merger.Add(line, [&](BurnRecord& attempt) {
      const bool isLine = &attempt == &line;
      visit(attempt, isLine ? place : *heldPlace, isLine ? inDoubt : heldInDoubt);
    });
    if (timeOut) {  // Held until its end shows.
      heldPlace = place;
      heldInDoubt = inDoubt;
    }
  };
  // Whether a line of the record counts; the checks' findings on the way.
  long long latest = 0;
  bool anyStart = false;
  std::string stationComputer;  // A computer whose lines are the station's: told once.
  long long start = 0;          // The start of the line counted last.
  // number: the line's in the record; 0 for a line waiting beside it.
  auto counts = [&](const BurnRecord& line, size_t number) {
    ++snapshot.attemptLines;
    const bool stations =
        snapshot.stationName && ((!stationComputer.empty() && line.computer == stationComputer) ||
                                 IsStationLine(line, snapshot.station));
    if (stations) {
      ++snapshot.stationLines;
      if (stationComputer.empty()) {
        stationComputer = line.computer;
      }
    } else {
      snapshot.otherComputer.Note(number, line.computer);
    }
    inDoubt = false;
    const std::optional<long long> seconds = StartSeconds(line.startTime);
    start = seconds.value_or(0);
    if (seconds) {
      if (anyStart && start < latest - kLargestClockCorrection) {
        snapshot.backwards.Note(number, line.startTime);
        inDoubt = true;
      }
      if (options.now > 0 && start > options.now + kFarthestFuture) {
        snapshot.future.Note(number, line.startTime);
        inDoubt = true;
      }
      latest = anyStart ? std::max(latest, start) : start;
      anyStart = true;
    }
    // A line another file holds too counts here, in its station's own file, and nowhere else
    // (the other file's lines are no station's, or say another computer).
    return stations;
  };

  snapshot.recordThere = platform::IsExistingFile(recordPath);
  ChainChecker checker(options.head);
  checker.CheckSignaturesWith(options.keys);
  checker.AlsoLookFor(options.heldChains);
  bool checking = true;
  BurnRecord record;
  if (const platform::UniqueHandle file = platform::OpenForReading(recordPath)) {
    const std::optional<std::uint64_t> size = platform::FileSize(file);
    snapshot.size = size.value_or(0);
    ForwardLines lines(file, 0, snapshot.size);
    while (const std::optional<FileLine> line = lines.Next()) {
      ++snapshot.lines;
      size_t columns = 0;
      const LineKind kind = ReadRecordLine(*line, record, &columns);
      // Past a break the chain says nothing more; the lines still go into the report.
      checking = checking && checker.AddReadLine(line->text, line->ended, kind, record, columns);
      if (!line->ended) {
        snapshot.lastLineNotEnded = true;  // Torn, or being written: its attempt is not read.
        --snapshot.lines;
        break;
      }
      if (kind == LineKind::kRecord && counts(record, snapshot.lines)) {
        give(record, PlaceOf(start, record.computer, LinePart::kRecord, line->start));
      }
    }
    if (!size || lines.failed()) {
      snapshot.error = ReadError(recordPath);
    }
    // A record shorter than its writer left it: lines cut from its end (or it written anew).
    if (const std::optional<platform::FileStamp> written = WriterStamp(recordPath)) {
      const std::optional<std::uint64_t> now = platform::FileSize(file);
      if (now && written->size > *now) {
        snapshot.shorterThanWritten = written->size;
      }
    }
  } else if (snapshot.recordThere) {
    snapshot.error = ReadError(recordPath);
  }
  snapshot.check = checker.check();
  snapshot.check.opened = snapshot.recordThere && snapshot.error.empty();
  if (!snapshot.error.empty()) {
    snapshot.check.why = snapshot.error;
  }
  if (!snapshot.check.intact() && snapshot.check.brokenLine > snapshot.lines) {
    snapshot.check.brokenLine = 0;  // Only the unended last line: told as such, not as a break.
    snapshot.check.why.clear();
  }

  // Lines set aside while pending lines were moved, and not in the record yet.
  size_t skipped = 0;
  std::uint64_t setAside = 0;
  for (BurnRecord& line : SetAsideLines(recordPath, &skipped)) {
    ++snapshot.setAsideLines;
    if (counts(line, 0)) {
      give(line, PlaceOf(start, line.computer, LinePart::kSetAside, ++setAside));
    }
  }

  const std::string pendingPath = PendingPath(recordPath);
  ChainChecker pendingChecker("", ChainChecker::File::kPending);
  pendingChecker.CheckSignaturesWith(options.keys);
  bool pendingChecking = true;
  if (const platform::UniqueHandle file = platform::OpenForReading(pendingPath)) {
    const std::optional<std::uint64_t> size = platform::FileSize(file);
    ForwardLines lines(file, 0, size.value_or(0));
    while (const std::optional<FileLine> line = lines.Next()) {
      if (!line->ended) {
        break;  // Being written.
      }
      size_t columns = 0;
      const LineKind kind = ReadRecordLine(*line, record, &columns);
      pendingChecking =
          pendingChecking && pendingChecker.AddReadLine(line->text, true, kind, record, columns);
      if (kind == LineKind::kRecord) {
        ++snapshot.pendingLines;
        if (counts(record, 0)) {
          give(record, PlaceOf(start, record.computer, LinePart::kPending, line->start));
        }
      }
    }
    if (!size || lines.failed()) {
      snapshot.error = ReadError(pendingPath);
    }
    snapshot.pendingCheck = pendingChecker.check();
    snapshot.pendingCheck.opened = true;
  } else if (platform::IsExistingFile(pendingPath)) {
    snapshot.error = ReadError(pendingPath);
  }
  merger.Finish([&](BurnRecord& last) { visit(last, *heldPlace, heldInDoubt); });
  return snapshot;
}

std::string FirstChainOf(const std::string& recordPath) {
  const platform::UniqueHandle file = platform::OpenForReading(recordPath);
  if (!file) {
    return {};
  }
  BurnRecord record;
  std::string first;
  ForEachLineForward(file, 0, [&](const FileLine& line) {
    size_t columns = 0;
    if (ReadRecordLine(line, record, &columns) == LineKind::kRecord &&
        columns > kLastUnchainedColumnCount && !record.chain.empty()) {
      first = record.chain;
      return false;
    }
    return true;
  });
  return first;
}

size_t SharedLines(const std::string& a, const std::string& b) {
  const platform::UniqueHandle first = platform::OpenForReading(a);
  const platform::UniqueHandle second = platform::OpenForReading(b);
  if (!first || !second) {
    return 0;
  }
  ForwardLines one(first);
  ForwardLines other(second);
  size_t shared = 0;
  for (;;) {
    const std::optional<FileLine> x = one.Next();
    if (!x) {
      return shared;
    }
    const std::string text(x->text);
    const bool ended = x->ended;
    const std::optional<FileLine> y = other.Next();
    if (!y || y->text != text || !ended || !y->ended) {
      return shared;
    }
    ++shared;
  }
}

}  // namespace q73::record
