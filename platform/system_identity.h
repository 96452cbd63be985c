// Who and where: the user's and the computer's names, and the local time, for records.
#pragma once

#include <chrono>
#include <ctime>
#include <string>

namespace q73::platform {

// The name the user logged in with; empty if the system cannot tell.
std::string UserName();
// This computer's name; empty if the system cannot tell.
std::string ComputerName();
// This process's id.
long long CurrentProcessId();

// Local time as ISO 8601 with the UTC offset: 2026-12-15T09:30:05+08:00.
std::string LocalIsoTime(std::chrono::system_clock::time_point time);

struct LocalTime {
  std::tm fields{};
  long offsetMinutes = 0;  // East of UTC.
};
// The system's own reading of a time in the local time zone.
LocalTime ToLocalTime(std::chrono::system_clock::time_point time);

}  // namespace q73::platform
