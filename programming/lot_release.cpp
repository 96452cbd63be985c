/*
 * Signs a lot's release from a single report, which serves the checks, the number made, the chain
 * heads and the JSON text alike, so that all of them speak of the same state. The request and the
 * lots book are checked before that report is taken. The JSON then goes to keep, and only when
 * keep accepts it is the release line appended with its hash. Each return before the append leaves
 * the lots file as it was.
 */
#include "programming/lot_release.h"

#include "platform/sha256.h"
#include "programming/lot_orders.h"
#include "programming/texts.h"
#include "record/texts.h"
#include "report/lot_counts.h"
#include "report/report_json.h"

namespace q73::programming {

namespace {

bool Blank(const std::string& text) {
  return text.find_first_not_of(" \t") == std::string::npos;
}

LotRelease Refused(std::string why) {
  LotRelease refused;
  refused.append.error = std::move(why);
  return refused;
}

}  // namespace

LotRelease ReleaseLot(const std::string& folder, const LotReleaseRequest& request,
                      const report::ReportMaker& maker,
                      const std::function<bool(const std::string&, std::string&)>& keep) {
  if (Blank(request.by)) {
    return Refused(std::string(kReleaseNeedsSigner));
  }
  if (Blank(request.meaning)) {
    return Refused(std::string(kReleaseNeedsMeaning));
  }
  const record::LotsBook book = record::ReadLots(folder);
  if (!book.problem.empty()) {
    return Refused(record::LotsNotWrittenText(book.problem));
  }
  const record::LotState* lot = book.Find(request.lot);
  if (lot == nullptr) {
    return Refused(NoLotToReleaseText(request.lot));
  }
  const report::ProductionReport report = report::LotReport(folder, request.lot, maker);
  if (!report.Verified()) {
    std::string problems;
    for (const std::string& problem : report.problems) {
      problems += "\n  " + problem;
    }
    // Each problem follows the refusal on an indented line of its own.
    return Refused(ReleaseNotVerifiedText(request.lot) + problems);
  }
  // The first record with waiting or set-aside lines ends the check and is the one named; others
  // come up at the next attempt.
  for (const record::RecordSnapshot& file : report.records) {
    if (file.pendingLines + file.setAsideLines > 0) {
      return Refused(ReleaseLinesWaitText(file.path));
    }
  }
  if (!report.waiting.empty()) {
    return Refused(ReleaseLinesWaitText(report.waiting.front().computer));
  }
  // Here the whole list is gathered before refusing, so that the user sees all the devices to burn
  // again at once.
  std::vector<std::string> needReburn;
  for (const report::DeviceRow& device : report.devices) {
    if (device.state == record::DeviceState::kNeedsReburn) {
      needReburn.push_back(device.serial);
    }
  }
  if (!needReburn.empty()) {
    return Refused(ReleaseNeedsReburnText(request.lot, needReburn));
  }
  const long long made = static_cast<long long>(report.devicesBurnt);
  if (made == 0) {
    return Refused(NothingToReleaseText(request.lot));
  }
  long long released = made;
  if (!request.quantity.empty()) {
    // LotTarget brings its own rules along: digits only, and at least 1. With 98 devices made, an
    // empty quantity releases 98, "95" releases 95, and "0" or "99" is refused.
    const std::optional<long long> quantity = LotTarget(request.quantity);
    if (!quantity || *quantity > made) {
      return Refused(ReleaseQuantityText(request.quantity, made));
    }
    released = *quantity;
  }
  if (released < made && Blank(request.reason)) {
    return Refused(ReleaseFewerNeedsReasonText(released, made));
  }
  std::vector<record::ReleasedHead> heads;
  for (const record::RecordSnapshot& file : report.records) {
    // A record without a chained line has no last chain to pin down, so it adds no head.
    if (file.IsStations() && file.check.chained > 0) {
      heads.push_back({file.station, file.check.lastChainLine, file.check.lastChain});
    }
  }
  LotRelease result;
  report::AppendReportJson(report, result.reportJson);
  std::string why;
  // When keep says no, the result still holds the JSON beside the error.
  if (!keep(result.reportJson, why)) {
    result.append.error = why;
    return result;
  }
  record::LotLine line;
  line.action = record::LotAction::kRelease;
  line.lot = request.lot;
  line.gtin = lot->gtin;
  // A reason given for a full release is not recorded; the field is filled only when fewer are
  // released than were made.
  line.reason = released < made ? request.reason : std::string();
  line.operatorId = request.operatorId;
  line.signer = request.by;
  line.meaning = request.meaning;
  line.released = released;
  line.made = made;
  line.heads = record::HeadsField(heads);
  // The hash is taken over the very string that keep was given, so the kept report can be matched
  // to this line byte for byte.
  line.reportSha256 = platform::Sha256OfBytes(result.reportJson).value_or("");
  // The book read above may be out of date by now, so the lot is looked up again in the book that
  // AppendLotLine hands over.
  result.append = record::AppendLotLine(folder, line, [&](const record::LotsBook& now) {
    return now.Find(request.lot) == nullptr ? NoLotToReleaseText(request.lot) : std::string();
  });
  return result;
}

}  // namespace q73::programming
