// Counting a day's burns from the record: only its tail is read, so the cost does not grow
// with the years the record holds.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace q73::record {

struct DayCounts {
  int succeeded = 0;
  int failed = 0;
};

// The attempts of day (YYYY-MM-DD, local) in the record and its pending file; nothing when
// there is no record to read.
std::optional<DayCounts> CountDay(const std::string& recordPath, std::string_view day);

// Today's date, local: YYYY-MM-DD.
std::string Today();

}  // namespace q73::record
