/*
 * Turns attempts into places that can be ordered, and derives a device's state from a few of them.
 * DeviceAttempts keeps only the earliest and latest failure or success it needs, so lines can
 * arrive in any order and partial results can be merged. DeviceGtinOf settles which device a line
 * belongs to.
 */
#include "record/device_state.h"

#include "record/texts.h"

namespace q73::record {

AttemptPlace PlaceOf(const BurnRecord& line, LinePart part, std::uint64_t where) {
  // A start time that cannot be read becomes 0, so it sorts before attempts dated after 1970.
  return PlaceOf(StartSeconds(line.startTime).value_or(0), line.computer, part, where);
}

AttemptPlace PlaceOf(long long seconds, const std::string& station, LinePart part,
                     std::uint64_t where) {
  // An offset in a record is far below 2^56 bytes: the part goes above it.
  constexpr int kPartShift = 56;
  // Pending is part 2, so offset 100 there gives 2 * 2^56 + 100, above every position in parts 0
  // and 1. The mask keeps where out of the part's bits. The order of LinePart's values is thus
  // part of the rule.
  return {seconds, station,
          (static_cast<std::uint64_t>(part) << kPartShift) |
              (where & ((std::uint64_t{1} << kPartShift) - 1))};
}

DeviceAttempts::Taken DeviceAttempts::Add(const AttemptPlace& place, bool succeeded) {
  ++attempts_;
  Taken taken;
  if (!lastAttempt_ || *lastAttempt_ < place) {
    lastAttempt_ = place;
    taken.lastAttempt = true;
  }
  // Tested apart from the last attempt: a success at 100 read after a failure at 200 becomes the
  // last success only, and the state is kNeedsReburn.
  if (succeeded && (!lastSuccess_ || *lastSuccess_ < place)) {
    lastSuccess_ = place;
    taken.lastSuccess = true;
  }
  if (!succeeded && (!firstFailure_ || place < *firstFailure_)) {
    firstFailure_ = place;
  }
  if (succeeded && (!firstSuccess_ || place < *firstSuccess_)) {
    firstSuccess_ = place;
  }
  return taken;
}

DeviceAttempts::Taken DeviceAttempts::Merge(const DeviceAttempts& other) {
  Taken taken;
  if (other.lastAttempt_ && (!lastAttempt_ || *lastAttempt_ < *other.lastAttempt_)) {
    lastAttempt_ = other.lastAttempt_;
    taken.lastAttempt = true;
  }
  if (other.lastSuccess_ && (!lastSuccess_ || *lastSuccess_ < *other.lastSuccess_)) {
    lastSuccess_ = other.lastSuccess_;
    taken.lastSuccess = true;
  }
  if (other.firstFailure_ && (!firstFailure_ || *other.firstFailure_ < *firstFailure_)) {
    firstFailure_ = other.firstFailure_;
  }
  if (other.firstSuccess_ && (!firstSuccess_ || *other.firstSuccess_ < *firstSuccess_)) {
    firstSuccess_ = other.firstSuccess_;
  }
  attempts_ += other.attempts_;
  return taken;
}

DeviceState DeviceAttempts::State() const {
  if (!lastSuccess_) {
    return DeviceState::kNeverSucceeded;
  }
  // Equal places mean the last attempt is itself the last success.
  return lastAttempt_ == lastSuccess_ ? DeviceState::kBurnt : DeviceState::kNeedsReburn;
}

bool DeviceAttempts::SucceededAfterFailing() const {
  // The earliest failure against the latest success covers every pair: if these two are not in
  // that order, no others are.
  return firstFailure_ && lastSuccess_ && *firstFailure_ < *lastSuccess_;
}

bool DeviceAttempts::FirstAttemptSucceeded() const {
  return firstSuccess_ && (!firstFailure_ || *firstSuccess_ < *firstFailure_);
}

DeviceGtin DeviceGtinOf(std::string_view lineGtin,
                        const std::set<std::string, std::less<>>& named) {
  if (!lineGtin.empty()) {
    return {std::string(lineGtin), false};
  }
  size_t count = 0;
  // Points into named, which outlives its use here.
  const std::string* only = nullptr;
  for (const std::string& gtin : named) {
    if (!gtin.empty()) {
      ++count;
      only = &gtin;
    }
  }
  if (count == 1) {
    return {*only, false};
  }
  // No GTIN named gives a device known by serial number alone; several give an unknown one.
  return {"", count > 1};
}

std::string_view DeviceStateText(DeviceState state) {
  switch (state) {
    case DeviceState::kBurnt:
      return kDeviceBurnt;
    case DeviceState::kNeedsReburn:
      return kDeviceNeedsReburn;
    case DeviceState::kNeverSucceeded:
      return kDeviceNeverSucceeded;
  }
  return {};
}

std::string_view DeviceStateName(DeviceState state) {
  switch (state) {
    case DeviceState::kBurnt:
      return "burnt";
    case DeviceState::kNeedsReburn:
      return "needs_reburn";
    case DeviceState::kNeverSucceeded:
      return "never_succeeded";
  }
  return {};
}

}  // namespace q73::record
