/*
 * Decides whether one burn may go ahead for a lot and completes the device for the record. The
 * lots already read come first, then the label and the HEX hash in the request; the burn records
 * are read only when none of these has refused. The first refusal ends the check, so counts is
 * filled only for a burn that may go ahead or one refused for the target.
 */
#include "programming/lot_checks.h"

#include "programming/texts.h"

namespace q73::programming {

LotBurnCheck CheckLotBeforeBurn(const record::LotsBook& book, const LotBurnRequest& request) {
  LotBurnCheck check;
  check.device = request.device;
  if (!book.problem.empty()) {
    check.refusal = LotsUntrustedText(book.problem);
    return check;
  }
  const record::LotState* lot = book.Find(request.lot);
  if (lot == nullptr || !lot->open) {
    check.refusal = LotNotOpenText(request.lot);
    return check;
  }
  if (request.device) {
    const DeviceSerial& device = *request.device;
    // A label without a lot number or GTIN passes here: only a value that is present can
    // contradict the lot.
    if (!device.lot.empty() && device.lot != lot->lot) {
      check.refusal = DeviceOfOtherLotText(device.lot, lot->lot);
      return check;
    }
    if (!device.gtin.empty() && device.gtin != lot->gtin) {
      check.refusal = DeviceOfOtherProductText(device.gtin, lot->lot, lot->gtin);
      return check;
    }
  }
  if (!lot->hexSha256.empty() && request.hexSha256 != lot->hexSha256) {
    check.refusal = HexNotTheLotsText(request.hexSha256, lot->lot, lot->hexSha256);
    return check;
  }
  const report::ProductionReport report = report::LotReport(request.recordFolder, lot->lot);
  check.counts = report::CountsOf(*lot, report);
  const std::string serial = request.device ? request.device->serial : std::string();
  // A label without a GTIN is looked up under the lot's product.
  const std::string gtin =
      request.device && !request.device->gtin.empty() ? request.device->gtin : lot->gtin;
  if (check.counts->TargetReached() && !report::CountedInLot(report, serial, gtin)) {
    check.refusal = LotTargetReachedText(lot->target);
    return check;
  }
  // A label without (10), or no label at all: the burn is the lot's.
  if (!check.device || check.device->lot.empty()) {
    // Only the copy in check is completed; the request keeps the label as it was read.
    if (check.device) {
      check.device->lot = lot->lot;
    }
    check.note = std::string(kLotFromTheStation);
  }
  return check;
}

}  // namespace q73::programming
