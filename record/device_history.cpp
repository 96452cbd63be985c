#include "record/device_history.h"

#include <algorithm>
#include <map>

#include "platform/file_system.h"
#include "record/burnt_images.h"
#include "record/line_reader.h"
#include "record/record_file.h"
#include "record/serial_index.h"

namespace q73::record {

namespace {

long long OrderOf(const BurnRecord& record) {
  return StartSeconds(record.startTime).value_or(0);
}

}  // namespace

bool MayBeDevice(const BurnRecord& record, std::string_view serial, std::string_view gtin) {
  return record.serial == serial && (gtin.empty() || record.gtin.empty() || record.gtin == gtin);
}

std::vector<BurnRecord> LastSuccessfulBurns(const std::string& folder, std::string_view serial,
                                            std::string_view gtin) {
  if (serial.empty()) {
    return {};
  }
  // The latest of each product, by its GTIN, over every station.
  std::map<std::string, BurnRecord> last;
  const auto take = [&](const BurnRecord& record) {
    if (!MayBeDevice(record, serial, gtin)) {
      return;
    }
    const auto found = last.find(record.gtin);
    if (found == last.end()) {
      last.emplace(record.gtin, record);
    } else if (OrderOf(record) >= OrderOf(found->second)) {
      found->second = record;
    }
  };
  for (const std::string& recordPath : RecordsInFolder(folder)) {
    for (const BurnRecord& record : LastSuccessesInRecord(recordPath, serial)) {
      take(record);
    }
    // Lines waiting beside a record are few and newer than its own.
    const platform::UniqueHandle pending = platform::OpenForReading(PendingPath(recordPath));
    if (!pending) {
      continue;
    }
    BurnRecord record;
    ForEachLineForward(pending, 0, [&](const FileLine& line) {
      if (ReadRecordLine(line.text, record) == LineKind::kRecord && IsSuccess(record)) {
        take(record);
      }
      return true;
    });
  }
  std::vector<BurnRecord> burns;
  for (auto& [product, record] : last) {
    burns.push_back(std::move(record));
  }
  std::stable_sort(burns.begin(), burns.end(),
                   [](const auto& a, const auto& b) { return OrderOf(a) > OrderOf(b); });
  return burns;
}

std::vector<DeviceHolding> WhatDevicesHold(const std::string& folder, std::string_view serial,
                                           std::string_view gtin) {
  std::vector<DeviceHolding> holdings;
  for (BurnRecord& last : LastSuccessfulBurns(folder, serial, gtin)) {
    DeviceHolding holding{std::move(last), std::nullopt, ""};
    // What went into it: the kept image of that burn, trusted by its bytes.
    const ImageLookup image = FindBurntImage(folder, holding.lastBurn.sha256);
    if (!image.path) {
      holding.error = image.error;
    } else if (conversion::HexContent content = conversion::ReadHexContent(*image.path);
               content.ok) {
      holding.content = std::move(content);
    } else {
      holding.error = content.error;
    }
    holdings.push_back(std::move(holding));
  }
  return holdings;
}

}  // namespace q73::record
