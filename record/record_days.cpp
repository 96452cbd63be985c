/*
 * Tallies one day's burns by walking the record back from its newest attempt and stopping at the
 * first one dated earlier.
 */
#include "record/record_days.h"

#include <chrono>

#include "platform/system_identity.h"
#include "record/record_file.h"

namespace q73::record {

std::optional<DayCounts> CountDay(const std::string& recordPath, std::string_view day) {
  DayCounts counts;
  const BackwardRead read = ForEachRecordBackward(recordPath, [&](const BurnRecord& record) {
    // Dates written year first sort as text: 2026-12-14 is less than 2026-12-15. Attempts of later
    // days are passed over uncounted.
    const std::string_view date = std::string_view(record.startTime).substr(0, day.size());
    if (date < day) {
      return false;  // The record is in time order: the day's first attempt has passed.
    }
    if (date == day) {
      ++(IsSuccess(record) ? counts.succeeded : counts.failed);
    }
    return true;
  });
  if (!read.opened || read.readFailed) {
    return std::nullopt;
  }
  return counts;
}

std::string Today() {
  return platform::LocalIsoTime(std::chrono::system_clock::now()).substr(0, 10);
}

}  // namespace q73::record
