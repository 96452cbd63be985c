/*
 * Answers who and where from Win32 calls, and works out the UTC offset by breaking one moment down
 * both as local time and as UTC.
 */
#include <windows.h>

#include "platform/system_identity.h"
#include "platform/utf16_win32.h"

namespace q73::platform {

std::string UserName() {
  wchar_t name[257] = {};
  // Counted in wide characters, terminator included.
  DWORD size = 257;
  return GetUserNameW(name, &size) ? Narrow(name) : std::string();
}

std::string ComputerName() {
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  return GetComputerNameW(name, &size) ? Narrow(name) : std::string();
}

long long CurrentProcessId() {
  return GetCurrentProcessId();
}

LocalTime ToLocalTime(std::chrono::system_clock::time_point time) {
  const __time64_t seconds = std::chrono::system_clock::to_time_t(time);
  LocalTime local;
  tm utc{};
  _localtime64_s(&local.fields, &seconds);
  // Both breakdowns must come from the same seconds: at UTC+8 the two differ by 28800, which gives
  // 480 minutes.
  _gmtime64_s(&utc, &seconds);
  // The offset: local time read as if it were UTC, less the real UTC.
  local.offsetMinutes = static_cast<long>((_mkgmtime64(&local.fields) - _mkgmtime64(&utc)) / 60);
  return local;
}

}  // namespace q73::platform
