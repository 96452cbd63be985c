// The record folder read and checked as one: what verify-record and the production report both
// say, the same way. Every station's file is read once (on threads of their own) and checked
// (record_snapshot.h); then what only the folder shows: two files that hold the same lines, a
// station's head noted earlier that is no longer in its file, attempts that journals hold, and
// this station's lines kept in the fallback folder while the record folder took nothing; and each
// station's signatures, with the keys it published in stations/ or those pinned (station_key.h),
// and journals that their station did not sign.
//
// Problems are reasons not to take the record as whole and unaltered (red, exit 1); notices are
// what is told without doubting it (amber): attempts under way, one that cannot be told, a last
// line without its end in the report (a line being written as it read).
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "conversion/import_facts.h"
#include "record/device_state.h"
#include "record/lots_file.h"
#include "record/record_format.h"
#include "record/record_journal.h"
#include "record/record_snapshot.h"

namespace q73::record {

struct FolderCheckOptions {
  std::vector<std::string> paths;            // The records to read; empty: every one in the folder.
  bool everyComputer = true;                 // Journals of every computer, not only this one's.
  std::map<std::string, std::string> heads;  // Chains noted earlier, by station.
  // Keys noted earlier (their fingerprints), by station: only these may have signed its lines.
  std::map<std::string, std::set<std::string>> pinnedKeys;
  long long now = 0;  // Seconds since 1970, for start times too far ahead; 0: not checked.
  // A last line without its end is a problem (verify-record), not a notice (the report).
  bool unendedLineIsProblem = true;
  bool namePaths = true;  // Each problem of a file begins with its path.
  // How attempts name their HEX files (record_paths): a journal's text says no more than that.
  conversion::RecordPaths files = conversion::RecordPaths::kWhole;
};

struct FolderCheck {
  std::vector<RecordSnapshot> records;  // In the order of options.paths or the folder's.
  std::vector<WaitingJournal> journals;
  std::vector<std::string> problems;
  std::vector<std::string> notices;
  std::vector<std::string> headsFound;  // Where each head asked for was found.
  // Each station's key: its fingerprint and from which line on it signs.
  std::vector<std::string> stationKeys;
  std::vector<std::string> foreignJournals;  // Journals no station's key signed: never counted.
  // The lots in the folder (lots.csv), checked with the records: a file that does not verify, and
  // a head a release noted that its station's record no longer holds at its line (a line deleted
  // or rewritten after the release), are problems.
  LotsBook lots;
  // For each release line of lots (its index), the heads it noted that are not held.
  std::map<size_t, std::vector<ReleasedHead>> releasedHeadsMissing;
  bool Verified() const { return problems.empty(); }
};

// visit gets every attempt that counts (record_snapshot.h) with the index of its record and its
// place, from the readers' threads; attempts that journals hold are not given (journals has
// them).
FolderCheck CheckRecordFolder(
    const std::string& folder, const FolderCheckOptions& options,
    const std::function<void(size_t record, const BurnRecord&, const AttemptPlace&,
                             bool timeInDoubt)>& visit);

}  // namespace q73::record
