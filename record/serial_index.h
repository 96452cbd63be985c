// Finding a device's last attempt and last successful burn in a record of years without reading
// the years: a small index beside the record, index/<record name>.sorted (devices in order of
// serial number and GTIN, each with the start time and place of its last line and of its last
// successful line; "last" as device_state.h orders attempts) and index/<record name>.recent
// (what each append added since), kept in step under the record's lock by its writer.
//
// The record stays the truth, and the index is trusted with nothing it has not checked. It
// knows how much of the record it covers, the record's first bytes, and the record's size and
// time of change as its writer left them (index/<record name>.stamp): a record changed by
// anything else (lines added by an older version, an edit that kept its length, the record
// written anew), or an index damaged or deleted, is not used: the index is made again from the
// record. Each time it is used, the last line it covers must still be whole and chained, and
// the line it leads to must be the device's whole successful line, its chain following the line
// before it; a record whose lines do not hold even so is read whole.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/locked_file.h"
#include "record/record_format.h"

namespace q73::record {

// index/ beside the record, ending with a separator.
std::string IndexFolder(const std::string& recordPath);

// A line of a device appended to the record.
struct SerialEntry {
  std::string serial;
  std::string gtin;          // Empty when the line names none.
  std::uint64_t offset = 0;  // Where its line starts in the record.
  long long seconds = 0;     // Its start time, seconds since 1970 (UTC).
  bool success = false;
};

// For the record's writer, which holds the record's lock: it has just appended lines to the
// record as it stood before (its stamp), reaching recordSize now, these of them lines of a
// device.
void NoteAppendedLines(platform::LockedFile& record, const std::string& recordPath,
                       const std::optional<platform::FileStamp>& before,
                       const std::vector<SerialEntry>& successes, std::uint64_t recordSize);

// The lines of a serial number under one GTIN (as the lines name it; empty for none) in a record.
struct IndexedLines {
  std::string gtin;
  BurnRecord lastAttempt;
  std::uint64_t lastAttemptOffset = 0;
  std::optional<BurnRecord> lastSuccess;
  std::uint64_t lastSuccessOffset = 0;
};
// Those of each GTIN the serial number's lines in the record (not its pending file) name; none
// when there is none or the record cannot be read. Uses the index when it matches the record,
// makes it again when it does not and the record's lock can be had, and reads the record
// otherwise.
std::vector<IndexedLines> SerialLinesInRecord(const std::string& recordPath,
                                              std::string_view serial);

// Makes the index of a record from the record itself; the record's lock is held. False when
// it cannot be written.
bool RebuildSerialIndex(platform::LockedFile& record, const std::string& recordPath);

// The record's size and time of change as the index's writer left them; nothing when it noted
// none (or none that can be read).
std::optional<platform::FileStamp> WriterStamp(const std::string& recordPath);
// The index of a record that is no more.
void RemoveSerialIndex(const std::string& recordPath);

}  // namespace q73::record
