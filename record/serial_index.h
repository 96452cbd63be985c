// Finding a device's last successful burn in a record of years without reading the years: a
// small index beside the record, index/<record name>.sorted (devices in order of serial number
// and GTIN, each with the place of its last successful line) and index/<record name>.recent
// (what each append added since), kept in step under the record's lock by its writer.
//
// The record stays the truth. The index knows how much of the record it covers and the record's
// first bytes when it was made: lines added behind its back (by an older version) are read from
// the record's end, and an index that does not match its record (the record written anew, the
// index damaged or deleted) is not used: it is made again from the record.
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

// A line of the record that a device's entry leads to.
struct SerialEntry {
  std::string serial;
  std::string gtin;          // Empty when the line names none.
  std::uint64_t offset = 0;  // Where its line starts in the record.
};

// For the record's writer, which holds the record's lock: it has just appended lines from
// sizeBefore to recordSize, these of them successful lines of a device.
void NoteAppendedLines(platform::LockedFile& record, const std::string& recordPath,
                       std::uint64_t sizeBefore, const std::vector<SerialEntry>& successes,
                       std::uint64_t recordSize);

// The last successful line of each device with that serial number in the record (not its
// pending file): one for each GTIN it was burnt under, the lines without one a device of their
// own; none when there is none or the record cannot be read. Uses the index when it matches
// the record, makes it again when it does not and the record's lock can be had, and reads the
// record otherwise.
std::vector<BurnRecord> LastSuccessesInRecord(const std::string& recordPath,
                                              std::string_view serial);

// Makes the index of a record from the record itself; the record's lock is held. False when
// it cannot be written.
bool RebuildSerialIndex(platform::LockedFile& record, const std::string& recordPath);

}  // namespace q73::record
