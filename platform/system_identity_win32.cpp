#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/system_identity.h"
#include "platform/utf16_win32.h"

namespace q73::platform {

std::string UserName() {
  wchar_t name[257] = {};
  DWORD size = 257;
  return GetUserNameW(name, &size) ? Narrow(name) : std::string();
}

std::string ComputerName() {
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  return GetComputerNameW(name, &size) ? Narrow(name) : std::string();
}

std::string LocalIsoTime(std::chrono::system_clock::time_point time) {
  const __time64_t seconds = std::chrono::system_clock::to_time_t(time);
  tm local{};
  tm utc{};
  _localtime64_s(&local, &seconds);
  _gmtime64_s(&utc, &seconds);
  // The offset: local time read as if it were UTC, less the real UTC.
  const long offset = static_cast<long>((_mkgmtime64(&local) - _mkgmtime64(&utc)) / 60);
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld",
                local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                local.tm_sec, offset < 0 ? '-' : '+', std::labs(offset) / 60,
                std::labs(offset) % 60);
  return text;
}

}  // namespace q73::platform
