/*
 * Writes a moment as local ISO 8601 text, from the fields and UTC offset that ToLocalTime gives.
 */
#include "platform/system_identity.h"

#include <cstdio>
#include <cstdlib>

namespace q73::platform {

std::string LocalIsoTime(std::chrono::system_clock::time_point time) {
  const LocalTime local = ToLocalTime(time);
  const long offset = local.offsetMinutes;
  char text[96];
  // The sign is written apart from the digits: -210 minutes gives '-', 03 and 30.
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld",
                local.fields.tm_year + 1900, local.fields.tm_mon + 1, local.fields.tm_mday,
                local.fields.tm_hour, local.fields.tm_min, local.fields.tm_sec,
                offset < 0 ? '-' : '+', std::labs(offset) / 60, std::labs(offset) % 60);
  return text;
}

}  // namespace q73::platform
