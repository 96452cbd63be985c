// Quality's release of a lot, signed into lots.csv: refused while the lot's records do not verify,
// lines of it still wait outside the records, or devices of it need a re-burn (they are named);
// otherwise a release line with who signed (a printed name), what the signature means, how many
// devices it releases of how many were made (fewer only with a reason), every station's record
// as it stands (its last line and that line's chain) and the SHA-256 of the lot's report in JSON,
// which the caller keeps. A line deleted or rewritten after the release then fails verify-record.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "record/lots_file.h"
#include "report/production_report.h"

namespace q73::programming {

struct LotReleaseRequest {
  std::string lot;
  std::string by;        // The signer's printed name.
  std::string meaning;   // What the signature means: 放行.
  std::string quantity;  // As typed; empty: every device made.
  std::string reason;    // Required when fewer are released than were made.
  std::string operatorId;
};

struct LotRelease {
  record::LotAppend append;  // ok, or why not in error.
  // The lot's report as the release line names it (its SHA-256): to be kept beside the record.
  std::string reportJson;
};

// Takes the report first (every station's record read and checked), then appends the line; the
// caller writes reportJson where it is kept before that, with keep: false (and why) stops it.
LotRelease ReleaseLot(
    const std::string& folder, const LotReleaseRequest& request, const report::ReportMaker& maker,
    const std::function<bool(const std::string& reportJson, std::string& why)>& keep);

}  // namespace q73::programming
