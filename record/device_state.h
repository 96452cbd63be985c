// The one rule for what a device is and in what state it is, for the production report, q73fit
// device and history --serial, the look before a burn, and whatever counts devices.
//
// A device is its serial number and GTIN. Lines without a GTIN are the device of their serial
// number under the one GTIN its lines name (a GTIN asked about counting as named); when none is
// named, the device is the serial number alone; when several are, those lines are a device of
// their own whose GTIN is not known: it may be any of them.
//
// A device's state is its last attempt: burnt (the last attempt succeeded; the only state in
// which it counts as burnt and releasable), needs a re-burn (it succeeded before, but its last
// attempt failed or did not end, so what it holds now is not known), never succeeded. Of two
// attempts the later is the one that started later; within one second, the one of the station
// whose name sorts later; on one station, the later line (the record's, then the lines set
// aside, then the pending ones, then a journal's attempt). The same on every run, whatever was
// read first.
//
//   DeviceAttempts device;
//   device.Add(PlaceOf(line, part, offset), IsSuccess(line));
//   if (device.State() == DeviceState::kNeedsReburn) ...
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "record/record_format.h"

namespace q73::record {

// Where a station's line is: its record, the lines set aside from its pending file, its pending
// file, or an attempt its journal holds.
enum class LinePart : std::uint8_t { kRecord, kSetAside, kPending, kJournal };

// When an attempt happened, as the rule orders attempts.
struct AttemptPlace {
  long long seconds = 0;       // Its start, seconds since 1970 (UTC).
  std::string station;         // The computer that made it.
  std::uint64_t position = 0;  // The part and the place in it (PlaceOf).
  friend auto operator<=>(const AttemptPlace&, const AttemptPlace&) = default;
};
// The place of a line: where in its part it starts (an offset, or a line's number).
AttemptPlace PlaceOf(const BurnRecord& line, LinePart part, std::uint64_t where);
// The same for a line whose start is known already, as seconds since 1970.
AttemptPlace PlaceOf(long long seconds, const std::string& station, LinePart part,
                     std::uint64_t where);

enum class DeviceState { kBurnt, kNeedsReburn, kNeverSucceeded };

// A device's attempts, as far as its state needs them; added in any order, from any reader.
class DeviceAttempts {
 public:
  // What an attempt (or another device's attempts, merged) became.
  struct Taken {
    bool lastAttempt = false;  // It is the device's last attempt now.
    bool lastSuccess = false;  // It is the device's last successful burn now.
  };
  Taken Add(const AttemptPlace& place, bool succeeded);
  // The attempts of other, the same device as read elsewhere (another station, a journal).
  Taken Merge(const DeviceAttempts& other);

  DeviceState State() const;
  size_t attempts() const { return attempts_; }
  // An attempt that did not succeed came before a successful one.
  bool SucceededAfterFailing() const;
  // Its first attempt succeeded: the device passed first time.
  bool FirstAttemptSucceeded() const;
  const std::optional<AttemptPlace>& lastAttempt() const { return lastAttempt_; }
  const std::optional<AttemptPlace>& lastSuccess() const { return lastSuccess_; }

 private:
  size_t attempts_ = 0;
  std::optional<AttemptPlace> lastAttempt_;
  std::optional<AttemptPlace> lastSuccess_;
  std::optional<AttemptPlace> firstFailure_;
  std::optional<AttemptPlace> firstSuccess_;
};

// The device a line of a serial number is, by its GTIN: its own; for a line without one, the one
// GTIN named by the serial number's lines (named: those GTINs and any asked about; empties are
// not GTINs), else none, unknown when several are named.
struct DeviceGtin {
  std::string gtin;
  bool unknown = false;  // Burnt without a GTIN, and the serial number is several products'.
  friend auto operator<=>(const DeviceGtin&, const DeviceGtin&) = default;
};
DeviceGtin DeviceGtinOf(std::string_view lineGtin, const std::set<std::string, std::less<>>& named);

// What a device in a state is called where people read it, and in JSON.
std::string_view DeviceStateText(DeviceState state);
std::string_view DeviceStateName(DeviceState state);

}  // namespace q73::record
