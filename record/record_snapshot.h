// A station's record as it stood at one moment, read and checked the way verify-record and the
// report both do it: the sizes of the record and its pending file are taken first and only the
// lines within them are read, so that a line appended meanwhile is neither read in half nor
// counted; each line is split into its fields once, for its chain and for its reader.
//
// What is checked, beyond the chain (record_chain.h): that the file is a station's (its name is
// burns-<computer>.csv and its lines say that computer), that no start time goes back more
// than a clock's correction (an hour) or lies more than a day ahead, that the record is not
// shorter than its writer left it (the index's stamp), that pending lines have a record and a
// chain that follows among themselves, and whether the last line has its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "record/device_state.h"
#include "record/record_chain.h"
#include "record/record_format.h"

namespace q73::record {

// More than this back from the latest start before it, a start time is no clock's correction.
inline constexpr long long kLargestClockCorrection = 3600;
// More than this ahead of now, a start time is no station's clock.
inline constexpr long long kFarthestFuture = 86400;

// A line that a check found, and how many like it there are.
struct LinesFound {
  // The first one's line, counting the header as 1; 0 for one waiting beside the record.
  size_t first = 0;
  size_t count = 0;
  std::string what;  // Of the first one: its computer, or its start time.
  void Note(size_t line, std::string_view text) {
    if (count++ == 0) {
      first = line;
      what = text;
    }
  }
};

struct RecordSnapshot {
  std::string path;
  std::string station;       // The computer its name names; empty when its name is no station's.
  bool stationName = false;  // Its name is burns-<computer>.csv.
  bool recordThere = false;  // False: only its pending or set-aside lines are there.
  size_t lines = 0;          // Physical lines read, the header counted as 1.
  std::uint64_t size = 0;    // Bytes read of it.
  ChainCheck check;          // Of those lines; opened when the record was read to that line.
  size_t attemptLines = 0;   // Lines of attempts among them.
  size_t stationLines = 0;   // Of which lines that say the station's computer.
  LinesFound otherComputer;  // Lines that say another computer.
  LinesFound backwards;      // Lines that start more than a correction before one above them.
  LinesFound future;         // Lines that start more than a day after now.
  bool lastLineNotEnded = false;  // Its last line has no end (torn, or being written now).
  // The size its writer left it at (the index's stamp), when more than it has now.
  std::optional<std::uint64_t> shorterThanWritten;
  size_t setAsideLines = 0;  // Lines set aside while pending lines were moved, not in it yet.
  size_t pendingLines = 0;   // Attempts' lines waiting in the pending file, not chained yet.
  ChainCheck pendingCheck;   // Of the pending file's own chain.
  size_t sharedLines = 0;    // Its first lines that another file holds too (told by the caller).
  std::string error;         // When a file could not be read to where it stood: why.

  // A station's file: it is named as one and some of its lines say so (or it has none yet).
  bool IsStations() const {
    return stationName && (stationLines > 0 || (attemptLines == 0 && check.brokenLine != 1));
  }
};

struct SnapshotOptions {
  std::string head;               // A chain to look for in the record; empty: none.
  long long now = 0;              // Seconds since 1970, for the check of times ahead; 0: no check.
  size_t sharedLines = 0;         // Its first lines that another file holds too: told.
  const KeyRing* keys = nullptr;  // The station's keys its signatures are checked with.
  // Further chains to look for (ChainCheck::heldChains): the heads that releases noted.
  const std::set<std::string, std::less<>>* heldChains = nullptr;
};

// Reads the record, its set-aside lines and then its pending file. visit gets each attempt that
// counts (a line of the station's computer in that station's file), in order, a
// time-out line and its end as one attempt (its end), with its place, and whether its start time
// is one of those the checks doubt (back more than a correction, or ahead more than a day).
RecordSnapshot ReadRecordSnapshot(
    const std::string& recordPath, const SnapshotOptions& options,
    const std::function<void(const BurnRecord&, const AttemptPlace&, bool timeInDoubt)>& visit);

// The chain of the first chained line of a record, reading no further than that line; empty
// when it has none.
std::string FirstChainOf(const std::string& recordPath);
// How many lines two files have in common from their first on.
size_t SharedLines(const std::string& a, const std::string& b);

}  // namespace q73::record
