// A station's record as it stood at one moment, for a report: the sizes of the record and its
// pending file are taken first and only the whole lines within them are read, so that a line
// appended meanwhile is neither read in half nor counted. The chain is checked on the very
// lines that are read, as verify-record checks it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "record/record_chain.h"
#include "record/record_format.h"

namespace q73::record {

struct RecordSnapshot {
  std::string path;
  bool recordThere = false;  // False: only its pending file is there.
  size_t lines = 0;          // Physical lines read, the header counted as 1.
  ChainCheck check;          // Of those lines; opened when the record was read to that line.
  size_t pendingLines = 0;   // Attempts' lines waiting in the pending file, not chained yet.
  std::string error;         // When a file could not be read to where it stood: why.
};

// Reads the record and then its pending file. wanted looks at a raw line first: lines it
// turns down are checked for the chain but not read further. visit gets each wanted attempt
// in order, a time-out line and its end as one attempt (its end).
RecordSnapshot ReadRecordSnapshot(const std::string& recordPath,
                                  const std::function<bool(std::string_view line)>& wanted,
                                  const std::function<void(const BurnRecord&)>& visit);

}  // namespace q73::record
