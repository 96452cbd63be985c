/*
 * Turns what a supervisor typed into one line of the lots file. What can be judged without the
 * lots (number, GTIN, target, HEX file, reason) is checked first. What depends on a lot's state is
 * checked in the function handed to AppendLotLine, which gets the book and answers with a refusal,
 * or with an empty string to let the line be written. Refusals of both kinds reach the caller in
 * the error of LotAppend.
 */
#include "programming/lot_orders.h"

#include "conversion/intel_hex_reader.h"
#include "platform/file_system.h"
#include "platform/sha256.h"
#include "platform/system_error.h"
#include "programming/device_serial.h"
#include "programming/texts.h"

namespace q73::programming {

namespace {

// A HEX file is read whole to be hashed and checked; none is near this.
constexpr size_t kLargestHexFile = 64 * 1024 * 1024;

record::LotAppend Refused(std::string why) {
  record::LotAppend refused;
  refused.error = std::move(why);
  return refused;
}

// The SHA-256 of a valid Intel HEX file's bytes, or why it cannot be the lot's (in error).
std::optional<std::string> HexFileSha256(const std::string& path, std::string& error) {
  const platform::UniqueHandle file = platform::OpenForReading(path);
  if (!file) {
    error = LotHexUnreadableText(path, platform::SystemErrorText(platform::LastSystemError()));
    return std::nullopt;
  }
  // One byte more than the limit is asked for: a file of exactly 64 MiB passes, and a larger one
  // shows itself by the extra byte without being read whole.
  const std::string bytes = platform::ReadUpTo(file, kLargestHexFile + 1);
  if (bytes.size() > kLargestHexFile) {
    error = LotHexNotHexText(path, std::string(kLotHexTooLarge));
    return std::nullopt;
  }
  conversion::IntelHexReader reader;
  // The lines are cut from the bytes in memory, so the check and the hash see the same content.
  // For "A\r\nB", at goes 0, 3, 4 and the reader gets "A" and "B"; a last line without a line end
  // is read too.
  for (size_t at = 0; at < bytes.size();) {
    const size_t end = bytes.find('\n', at);
    std::string_view line =
        std::string_view(bytes).substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (line.ends_with('\r')) {
      line.remove_suffix(1);
    }
    reader.AddLine(line);
    at = end == std::string::npos ? bytes.size() : end + 1;
  }
  const conversion::HexImage image = reader.Finish();
  if (!image.valid()) {
    const conversion::HexProblem& first = image.problems.front();
    error = LotHexNotHexText(
        path, (first.line > 0 ? "第 " + std::to_string(first.line) + " 行:" : std::string()) +
                  first.message);
    return std::nullopt;
  }
  // The hash covers the raw bytes, line ends included, so the same image saved with other line
  // ends counts as another file.
  return platform::Sha256OfBytes(bytes);
}

}  // namespace

// Seven digits are enough for kMostLotDevices and keep std::stoll far from overflow, which it
// would report by throwing. The digit check also keeps out signs and leading spaces, which
// std::stoll would accept. "0000005" gives 5; "0", "+5" and "1000001" give nothing.
std::optional<long long> LotTarget(const std::string& text) {
  if (text.empty() || text.size() > 7 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  const long long value = std::stoll(text);
  if (value < 1 || value > kMostLotDevices) {
    return std::nullopt;
  }
  return value;
}

record::LotAppend OpenLot(const std::string& folder, const LotOpening& opening) {
  if (!IsLotNumber(opening.lot)) {
    return Refused(LotNumberInvalidText(opening.lot));
  }
  const std::optional<std::string> gtin = Gtin14(opening.gtin);
  if (!gtin) {
    return Refused(LotGtinInvalidText(opening.gtin));
  }
  const std::optional<long long> target = LotTarget(opening.target);
  if (!target) {
    return Refused(LotTargetInvalidText(opening.target));
  }
  record::LotLine line;
  line.action = record::LotAction::kOpen;
  line.lot = opening.lot;
  // The line carries the GTIN as Gtin14 gives it, not as typed, and the comparison with an earlier
  // opening below uses that form.
  line.gtin = *gtin;
  line.target = target;
  line.operatorId = opening.operatorId;
  // The file is hashed before AppendLotLine is called, so reading it does not lengthen the time
  // the lots file is locked. Without a path hexSha256 stays empty, which CheckLotBeforeBurn takes
  // as no tie to one file.
  if (!opening.hexPath.empty()) {
    std::string error;
    const std::optional<std::string> sha256 = HexFileSha256(opening.hexPath, error);
    if (!sha256) {
      return Refused(std::move(error));
    }
    line.hexSha256 = *sha256;
  }
  return record::AppendLotLine(folder, line, [&](const record::LotsBook& book) -> std::string {
    const record::LotState* lot = book.Find(line.lot);
    if (lot == nullptr) {
      return {};
    }
    if (lot->open) {
      return LotAlreadyOpenText(line.lot);
    }
    // A closed lot may be opened again (closed too early), but only as the product it was.
    if (lot->gtin != line.gtin) {
      return LotWasOtherProductText(line.lot, lot->gtin);
    }
    return {};
  });
}

record::LotAppend RaiseLot(const std::string& folder, const std::string& lot,
                           const std::string& target, const std::string& reason,
                           const std::string& operatorId) {
  const std::optional<long long> newTarget = LotTarget(target);
  if (!newTarget) {
    return Refused(LotTargetInvalidText(target));
  }
  // A reason of spaces and tabs alone counts as none; any other is recorded as typed.
  if (reason.find_first_not_of(" \t") == std::string::npos) {
    return Refused(std::string(kLotRaiseNeedsReason));
  }
  record::LotLine line;
  line.action = record::LotAction::kRaise;
  line.lot = lot;
  line.target = newTarget;
  line.reason = reason;
  line.operatorId = operatorId;
  return record::AppendLotLine(folder, line, [&](const record::LotsBook& book) -> std::string {
    const record::LotState* state = book.Find(lot);
    if (state == nullptr || !state->open) {
      return LotNotOpenText(lot);
    }
    // The same target again is refused too: for a lot of 500, "500" is turned down and "501" is
    // taken.
    if (*newTarget <= state->target) {
      return LotTargetNotRaisedText(lot, state->target);
    }
    return {};
  });
}

record::LotAppend CloseLot(const std::string& folder, const std::string& lot,
                           const std::string& operatorId) {
  record::LotLine line;
  line.action = record::LotAction::kClose;
  line.lot = lot;
  line.operatorId = operatorId;
  // Closing asks only that the lot is open. Its target is not looked at, so a lot can be closed
  // short of it.
  return record::AppendLotLine(folder, line, [&](const record::LotsBook& book) -> std::string {
    const record::LotState* state = book.Find(lot);
    return state == nullptr || !state->open ? LotNotOpenText(lot) : std::string();
  });
}

}  // namespace q73::programming
