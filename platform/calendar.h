// Dates of the Gregorian calendar, as the record's times, the report's choice and the labels'
// dates give them: one reckoning for all of them.
#pragma once

#include <string>
#include <string_view>

namespace q73::platform {

// Days since 1970-01-01 of a civil date (H. Hinnant's algorithm); month 1 to 12.
long long DaysFromCivil(long long year, unsigned month, unsigned day);
// The civil date of a day since 1970-01-01, as YYYY-MM-DD.
std::string CivilFromDays(long long days);
// The days of a month (1 to 12) in a year: February 29 in a leap year.
unsigned DaysInMonth(long long year, unsigned month);
// Whether the month is 1 to 12 and the day within it.
bool IsDate(long long year, unsigned month, unsigned day);
// Whether text is a date written YYYY-MM-DD whose day exists.
bool IsIsoDate(std::string_view text);

}  // namespace q73::platform
