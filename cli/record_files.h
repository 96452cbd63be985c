// The burn record's files as q73fit's reading commands take them.
#pragma once

#include <string>
#include <vector>

#include "record/record_location.h"

namespace q73::cli {

struct RecordFiles {
  bool ok = false;  // False: there is no folder for the record (said on stderr).
  record::RecordLocation location;
  std::vector<std::string> paths;  // Those that are there, in the folder's order.
};

// This computer's record, or with everyStation every station's in the record folder; with
// withPending also one whose lines all wait in its pending file. Says on stderr where the
// record is when not where Q73_Fit.ini says.
RecordFiles RecordFilesToRead(bool everyStation, bool withPending);

}  // namespace q73::cli
