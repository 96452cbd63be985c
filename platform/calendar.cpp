/*
 * Converts between civil dates and day counts and checks dates, all in integer arithmetic. The two
 * conversions mirror each other: both let the year start on March 1, so a leap day falls at its
 * very end, and both work in eras of 400 years, which have 146097 days each. A text is checked for
 * its shape, then its digits, then by IsDate with the month's length from DaysInMonth.
 */
#include "platform/calendar.h"

#include <cstdio>

namespace q73::platform {

long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  y -= m <= 2;
  // Rounded down for negative years too: -1 gives (-1 - 399) / 400 = -1, which keeps yoe within 0
  // to 399.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  // Day of the year counted from March 1: that day gives 2 / 5 + 1 - 1 = 0, January 1 gives 1532 /
  // 5 = 306.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

std::string CivilFromDays(long long z) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  const long long y = static_cast<long long>(yoe) + era * 400 + (m <= 2);
  char text[40];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02u", y, m, d);
  return text;
}

unsigned DaysInMonth(long long year, unsigned month) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // The remainder keeps the index inside the table; IsDate tests the month before it calls here.
  return month == 2 && leap ? 29 : kDays[(month - 1) % 12];
}

bool IsDate(long long year, unsigned month, unsigned day) {
  return month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

bool IsIsoDate(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
    return false;
  }
  unsigned parts[3] = {};
  for (size_t i = 0, part = 0; i < text.size(); ++i) {
    if (i == 4 || i == 7) {
      ++part;
      continue;
    }
    if (text[i] < '0' || text[i] > '9') {
      return false;
    }
    parts[part] = parts[part] * 10 + static_cast<unsigned>(text[i] - '0');
  }
  return IsDate(parts[0], parts[1], parts[2]);
}

}  // namespace q73::platform
