/*
 * Narrows a production report to one lot and turns it into that lot's figures: LotReport makes the
 * report, CountsOf copies its device counts beside the lot's target, and the line functions word
 * them.
 */
#include "report/lot_counts.h"

#include "report/texts.h"

namespace q73::report {

LotCounts CountsOf(const record::LotState& lot, const ProductionReport& report) {
  LotCounts counts;
  counts.lot = lot.lot;
  counts.target = lot.target;
  counts.burnt = report.devicesBurnt;
  counts.failedNow = report.devicesNeedingReburn;
  counts.neverBurnt = report.devicesNeverBurnt;
  counts.devices = report.devices.size();
  counts.firstPass = report.devicesFirstPass;
  counts.firstPassYieldText = FirstPassYieldText(report);
  counts.problems = report.problems;
  return counts;
}

ProductionReport LotReport(const std::string& folder, const std::string& lot,
                           const ReportMaker& maker) {
  ReportChoice choice;
  choice.lot = lot;
  return MakeProductionReport(folder, choice, maker);
}

bool CountedInLot(const ProductionReport& report, const std::string& serial,
                  const std::string& gtin) {
  if (serial.empty()) {
    return false;
  }
  for (const DeviceRow& device : report.devices) {
    // A device without a success holds no place against the target, so its row is passed over, in
    // line with LotCounts::Counted.
    if (device.serial != serial || device.state == record::DeviceState::kNeverSucceeded) {
      continue;
    }
    // A GTIN missing on either side cannot rule a row out: serial 0042 asked for with an empty
    // gtin matches a burnt row 0042 of whatever GTIN.
    if (gtin.empty() || device.gtin.empty() || device.gtinUnknown || device.gtin == gtin) {
      return true;
    }
  }
  return false;
}

std::string LotCountLine(const LotCounts& counts) {
  return LotCountText(counts.lot, counts.burnt, counts.target);
}

std::string LotDetailLine(const LotCounts& counts) {
  return LotDetailText(counts.failedNow, counts.neverBurnt, counts.firstPassYieldText);
}

}  // namespace q73::report
