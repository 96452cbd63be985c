/*
 * Walks one snapshot of the system's processes and keeps those whose executable name matches,
 * ignoring case. Each match is then opened by its id to work out its age from its creation time
 * and the system clock. A match that cannot be opened or queried stays in the result without an
 * age.
 */
#include <windows.h>

#include <tlhelp32.h>

#include "platform/running_programs.h"
#include "platform/unique_handle.h"
#include "platform/utf16_win32.h"

namespace q73::platform {

namespace {

std::optional<std::chrono::seconds> RunningFor(DWORD id) {
  const UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
  FILETIME created{}, exited{}, kernel{}, user{};
  if (!process || !GetProcessTimes(process.get(), &created, &exited, &kernel, &user)) {
    return std::nullopt;
  }
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  auto ticks = [](FILETIME time) {  // 100 ns units
    return (static_cast<long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  };
  // 25,000,000 ticks give 2 whole seconds; a clock set back to before the creation time gives 0,
  // not a negative age.
  const long long elapsed = ticks(now) - ticks(created);
  return std::chrono::seconds(elapsed > 0 ? elapsed / 10'000'000 : 0);
}

}  // namespace

std::vector<RunningProgram> RunningProgramsNamed(std::string_view fileName) {
  std::vector<RunningProgram> found;
  const UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) {
    return found;
  }
  const std::wstring wanted = Widen(fileName);
  PROCESSENTRY32W entry{};
  // Process32FirstW fails unless the size is filled in beforehand.
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
       more = Process32NextW(snapshot.get(), &entry)) {
    // Ordinal, so the user's locale does not alter what matches; -1 means that the string ends at
    // its null.
    if (CompareStringOrdinal(entry.szExeFile, -1, wanted.c_str(), -1, TRUE) == CSTR_EQUAL) {
      found.push_back({entry.th32ProcessID, RunningFor(entry.th32ProcessID)});
    }
  }
  return found;
}

}  // namespace q73::platform
