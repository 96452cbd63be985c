/*
 * Answers who and where from the POSIX user database, the host name and the C library's time zone.
 */
#include <pwd.h>
#include <time.h>
#include <unistd.h>

#include "platform/paths.h"
#include "platform/system_identity.h"

namespace q73::platform {

std::string UserName() {
  const passwd* user = getpwuid(geteuid());
  if (user != nullptr && user->pw_name != nullptr) {
    return user->pw_name;
  }
  // Reached when the effective user id has no entry in the user database.
  return EnvironmentVariable("USER").value_or("");
}

std::string ComputerName() {
  char name[256] = {};
  // The last byte, never offered, stays NUL and ends a name that was cut short.
  if (gethostname(name, sizeof name - 1) != 0) {
    return {};
  }
  return name;
}

long long CurrentProcessId() {
  return getpid();
}

LocalTime ToLocalTime(std::chrono::system_clock::time_point time) {
  const time_t seconds = std::chrono::system_clock::to_time_t(time);
  LocalTime local;
  localtime_r(&seconds, &local.fields);
  // From seconds to minutes: 28800 becomes 480.
  local.offsetMinutes = local.fields.tm_gmtoff / 60;
  return local;
}

}  // namespace q73::platform
