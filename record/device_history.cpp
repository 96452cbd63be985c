/*
 * Gathers the attempts of one serial number from the record index, the set-aside lines, the
 * pending files and the journals, and sorts them into devices. KnownDevices first groups lines by
 * the GTIN they carry, then merges the groups once every named GTIN is known. LastSuccessfulBurns
 * and WhatDevicesHold build on its result, the latter adding the contents of the kept image.
 * IsLineOfDevice applies the same rule to a single line, given the set of GTINs that KnownDevices
 * hands out.
 */
#include "record/device_history.h"

#include <algorithm>
#include <map>

#include "platform/file_system.h"
#include "platform/paths.h"
#include "record/burnt_images.h"
#include "record/line_reader.h"
#include "record/record_file.h"
#include "record/record_journal.h"
#include "record/serial_index.h"

namespace q73::record {

namespace {

// The attempts of one serial number under one GTIN as its lines name it.
struct LinesOfGtin {
  DeviceAttempts attempts;
  BurnRecord lastAttempt;
  std::optional<BurnRecord> lastSuccess;

  // DeviceAttempts decides by place alone and says what the line became; the full lines are copied
  // here only then, so they stay in step with the places it holds.
  void Take(const BurnRecord& line, const AttemptPlace& place) {
    const DeviceAttempts::Taken taken = attempts.Add(place, IsSuccess(line));
    if (taken.lastAttempt) {
      lastAttempt = line;
    }
    if (taken.lastSuccess) {
      lastSuccess = line;
    }
  }
  void Merge(const LinesOfGtin& other) {
    const DeviceAttempts::Taken taken = attempts.Merge(other.attempts);
    if (taken.lastAttempt) {
      lastAttempt = other.lastAttempt;
    }
    if (taken.lastSuccess) {
      lastSuccess = other.lastSuccess;
    }
  }
};

// The lines of a station's file (a pending or set-aside one) of the serial number.
void TakeWaitingLines(const std::string& path, std::string_view serial, std::string_view station,
                      std::map<std::string, LinesOfGtin>& byGtin) {
  const platform::UniqueHandle file = platform::OpenForReading(path);
  if (!file) {
    return;
  }
  BurnRecord line;
  ForEachLineForward(file, 0, [&](const FileLine& read) {
    // The text search spares parsing lines that cannot match. It is not enough by itself: serial
    // 123 is also found inside 91234, so the parsed field is compared as well.
    if (read.text.find(serial) != std::string_view::npos &&
        ReadRecordLine(read, line) == LineKind::kRecord && line.serial == serial &&
        IsStationLine(line, station)) {
      byGtin[line.gtin].Take(line, PlaceOf(line, LinePart::kPending, read.start));
    }
    return true;
  });
}

}  // namespace

std::vector<KnownDevice> KnownDevices(const std::string& folder, std::string_view serial,
                                      std::string_view gtin,
                                      std::set<std::string, std::less<>>* named) {
  // Without this, an empty serial would match lines that carry none and join unrelated devices
  // into one.
  if (serial.empty()) {
    return {};
  }
  // Every line of the serial number, by the GTIN it names, over every station.
  std::map<std::string, LinesOfGtin> byGtin;
  for (const std::string& recordPath : RecordsInFolder(folder)) {
    const std::optional<std::string> station = StationOfFileName(platform::FileNameOf(recordPath));
    if (!station) {
      continue;  // A copy, a report: no station's lines.
    }
    for (const IndexedLines& lines : SerialLinesInRecord(recordPath, serial)) {
      LinesOfGtin& into = byGtin[lines.gtin];
      if (IsStationLine(lines.lastAttempt, *station)) {
        into.Take(lines.lastAttempt,
                  PlaceOf(lines.lastAttempt, LinePart::kRecord, lines.lastAttemptOffset));
      }
      // When the last attempt succeeded, both can be the same line. The second Take then finds an
      // equal place and changes nothing but the count, which is why that count is not the number
      // of attempts.
      if (lines.lastSuccess && IsStationLine(*lines.lastSuccess, *station)) {
        into.Take(*lines.lastSuccess,
                  PlaceOf(*lines.lastSuccess, LinePart::kRecord, lines.lastSuccessOffset));
      }
    }
    size_t setAsideLine = 0;
    for (const BurnRecord& line : SetAsideLines(recordPath)) {
      // Counted before the filter, so the number is the line's place among all set-aside lines and
      // keeps their order.
      ++setAsideLine;
      if (line.serial == serial && IsStationLine(line, *station)) {
        byGtin[line.gtin].Take(line, PlaceOf(line, LinePart::kSetAside, setAsideLine));
      }
    }
    TakeWaitingLines(PendingPath(recordPath), serial, *station, byGtin);
  }
  for (const WaitingJournal& journal : WaitingJournals(RecordPath(folder), /*allComputers=*/true)) {
    if (journal.attempt.serial == serial) {
      // A journal gives one attempt here, so its place needs no offset: the part alone puts it
      // after the other lines of that station in the same second.
      byGtin[journal.attempt.gtin].Take(journal.attempt,
                                        PlaceOf(journal.attempt, LinePart::kJournal, 0));
    }
  }
  // Collected only after all sources are read, since one more GTIN can turn a line without one
  // from a known device into an unknown one.
  std::set<std::string, std::less<>> gtins;
  for (const auto& [lineGtin, lines] : byGtin) {
    if (!lineGtin.empty()) {
      gtins.insert(lineGtin);
    }
  }
  // Copied before the GTIN asked about is added: the caller gets only what the lines name, and
  // IsLineOfDevice adds the other itself.
  if (named != nullptr) {
    *named = gtins;
  }
  if (!gtin.empty()) {
    gtins.insert(std::string(gtin));
  }
  // The devices they are, by the rule.
  std::map<DeviceGtin, LinesOfGtin> devices;
  for (const auto& [lineGtin, lines] : byGtin) {
    // With lines under "" and A, both groups become device A. With "", A and B, the "" group stays
    // apart as unknown. If C is asked about and the lines name only "" and A, two GTINs count as
    // named, so "" is unknown and is kept below, while A is dropped.
    devices[DeviceGtinOf(lineGtin, gtins)].Merge(lines);
  }
  std::vector<KnownDevice> known;
  for (auto& [device, lines] : devices) {
    if (!gtin.empty() && device.gtin != gtin && !device.unknown) {
      continue;
    }
    known.push_back({std::string(serial), device, lines.attempts, std::move(lines.lastAttempt),
                     std::move(lines.lastSuccess)});
  }
  std::stable_sort(known.begin(), known.end(), [](const KnownDevice& a, const KnownDevice& b) {
    return b.attempts.lastAttempt() < a.attempts.lastAttempt();
  });
  return known;
}

bool IsLineOfDevice(const BurnRecord& line, std::string_view serial, std::string_view gtin,
                    const std::set<std::string, std::less<>>& named) {
  if (line.serial != serial) {
    return false;
  }
  if (gtin.empty()) {
    return true;  // Each device of the serial number.
  }
  std::set<std::string, std::less<>> gtins = named;
  gtins.insert(std::string(gtin));
  const DeviceGtin device = DeviceGtinOf(line.gtin, gtins);
  // The same test as the filter in KnownDevices; the two must change together, or the lines listed
  // for a device would not be those its state came from.
  return device.gtin == gtin || device.unknown;
}

std::vector<BurnRecord> LastSuccessfulBurns(const std::string& folder, std::string_view serial,
                                            std::string_view gtin) {
  std::vector<KnownDevice> devices = KnownDevices(folder, serial, gtin);
  std::vector<BurnRecord> burns;
  for (KnownDevice& device : devices) {
    if (device.lastSuccess) {
      burns.push_back(std::move(*device.lastSuccess));
    }
  }
  // Sorted again because KnownDevices orders by last attempt. If X was burnt at 10:00 and failed
  // at 12:00, and Y was burnt at 11:00, it gives X, Y, while this gives Y, X. A start time that
  // cannot be read counts as 0 and goes last.
  std::stable_sort(burns.begin(), burns.end(), [](const BurnRecord& a, const BurnRecord& b) {
    return StartSeconds(a.startTime).value_or(0) > StartSeconds(b.startTime).value_or(0);
  });
  return burns;
}

std::vector<DeviceHolding> WhatDevicesHold(const std::string& folder, std::string_view serial,
                                           std::string_view gtin) {
  std::vector<DeviceHolding> holdings;
  for (KnownDevice& device : KnownDevices(folder, serial, gtin)) {
    if (!device.lastSuccess) {
      continue;
    }
    // The moves leave device.attempts alone, which is all that state() reads.
    DeviceHolding holding{std::move(*device.lastSuccess), std::nullopt, "", device.state(),
                          std::move(device.lastAttempt)};
    // What went into it: the kept image of that burn, trusted by its bytes.
    const ImageLookup image = FindBurntImage(folder, holding.lastBurn.sha256);
    // A missing or unreadable image does not drop the device: its burn and state are still
    // returned, with the reason in error.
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
