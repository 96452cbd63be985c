#include "record/device_history.h"

#include "platform/file_system.h"
#include "record/burnt_images.h"
#include "record/line_reader.h"
#include "record/record_file.h"
#include "record/serial_index.h"

namespace q73::record {

namespace {

// Whether a takes b's place as the last burn: it started no earlier (of two at the same time,
// the one read later is the later line).
bool NotEarlier(const BurnRecord& a, const std::optional<BurnRecord>& b) {
  return !b || StartSeconds(a.startTime).value_or(0) >= StartSeconds(b->startTime).value_or(0);
}

}  // namespace

std::optional<BurnRecord> LastSuccessfulBurn(const std::string& folder, std::string_view serial) {
  std::optional<BurnRecord> last;
  if (serial.empty()) {
    return last;
  }
  for (const std::string& recordPath : RecordsInFolder(folder)) {
    if (std::optional<BurnRecord> found = LastSuccessInRecord(recordPath, serial);
        found && NotEarlier(*found, last)) {
      last = std::move(found);
    }
    // Lines waiting beside a record are few and newer than its own.
    BurnRecord record;
    const platform::UniqueHandle pending = platform::OpenForReading(PendingPath(recordPath));
    if (!pending) {
      continue;
    }
    ForEachLineForward(pending, 0, [&](const FileLine& line) {
      if (ReadRecordLine(line.text, record) == LineKind::kRecord && IsSuccess(record) &&
          record.serial == serial && NotEarlier(record, last)) {
        last = record;
      }
      return true;
    });
  }
  return last;
}

std::optional<DeviceHolding> WhatDeviceHolds(const std::string& folder, std::string_view serial) {
  std::optional<BurnRecord> last = LastSuccessfulBurn(folder, serial);
  if (!last) {
    return std::nullopt;
  }
  DeviceHolding holding{std::move(*last), std::nullopt, ""};
  // What went into it: the kept image of that burn, trusted by its bytes.
  const ImageLookup image = FindBurntImage(folder, holding.lastBurn.sha256);
  if (!image.path) {
    holding.error = image.error;
    return holding;
  }
  conversion::HexContent content = conversion::ReadHexContent(*image.path);
  if (content.ok) {
    holding.content = std::move(content);
  } else {
    holding.error = content.error;
  }
  return holding;
}

}  // namespace q73::record
