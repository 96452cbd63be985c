// A lot's count against its target, as the station shows it and q73fit lot prints it: counted
// from every station's record by the production report itself, a device once, by its last
// attempt, so that no screen keeps a count of its own that a restart, a second station or a
// re-burn could make drift.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "record/lots_file.h"
#include "report/production_report.h"

namespace q73::report {

struct LotCounts {
  std::string lot;
  long long target = 0;
  size_t burnt = 0;       // Burnt, by their last attempt.
  size_t failedNow = 0;   // Burnt once, but the last attempt did not succeed: need a re-burn.
  size_t neverBurnt = 0;  // Attempted, never burnt.
  size_t devices = 0;     // Attempted.
  size_t firstPass = 0;   // Their first attempt succeeded.
  std::string firstPassYieldText;  // "96.6%", "—".
  // Devices that hold the lot's place against its target: burnt, or burnt once and to be burnt
  // again. The target is reached when they are as many.
  size_t Counted() const { return burnt + failedNow; }
  bool TargetReached() const { return target > 0 && Counted() >= static_cast<size_t>(target); }
  // What keeps the records from verifying; the counts stand as read.
  std::vector<std::string> problems;
};

// The counts of lot from the report of its attempts.
LotCounts CountsOf(const record::LotState& lot, const ProductionReport& report);
// The report of lot's attempts over every station's record in folder.
ProductionReport LotReport(const std::string& folder, const std::string& lot,
                           const ReportMaker& maker = {});

// Whether the device (serial number and GTIN, empty when not known) is among the lot's devices
// that hold a place against its target.
bool CountedInLot(const ProductionReport& report, const std::string& serial,
                  const std::string& gtin);

// "批 L2612A:已烧录 123 / 300 台".
std::string LotCountLine(const LotCounts& counts);
// "需要重新烧录 2 台  从未成功 1 台  一次通过率 96.6%".
std::string LotDetailLine(const LotCounts& counts);

}  // namespace q73::report
