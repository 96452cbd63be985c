#include <dirent.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <sstream>
#include <string>

#include "platform/file_system.h"
#include "platform/running_programs.h"
#include "platform/unique_handle.h"

namespace q73::platform {

namespace {

// A file of /proc, whose size says nothing of what it holds; empty when it cannot be read.
std::string ReadSmallFile(const std::string& path) {
  return ReadUpTo(OpenForReading(path), 1 << 20);
}

// The last component of a path in either system's form: a program run under Wine shows as
// Z:\\folder\\flashloader.exe.
std::string_view BaseName(std::string_view path) {
  const size_t separator = path.find_last_of("/\\");
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// The name of the program file a link in /proc leads to: a removed file's link ends with
// " (deleted)", and a sealed copy in memory shows as /memfd:NAME.
std::string_view LinkedName(std::string_view target) {
  constexpr std::string_view kDeleted = " (deleted)";
  if (target.size() > kDeleted.size() && target.ends_with(kDeleted)) {
    target.remove_suffix(kDeleted.size());
  }
  constexpr std::string_view kMemory = "/memfd:";
  if (target.starts_with(kMemory)) {
    target.remove_prefix(kMemory.size());
  }
  return BaseName(target);
}

std::string ReadLink(const std::string& path) {
  char target[4096];
  const ssize_t length = readlink(path.c_str(), target, sizeof target);
  return length > 0 ? std::string(target, static_cast<size_t>(length)) : std::string();
}

// Whether the process runs a program file of that name: its program file (readable for our
// own processes), or one of its first arguments, which is all /proc shows of another user's
// process and where an interpreter's script or a Windows program under Wine shows. A script
// run from a descriptor (/proc/self/fd/N, /dev/fd/N) is known by the file that descriptor holds.
bool RunsProgramNamed(const std::string& folder, std::string_view fileName) {
  if (const std::string target = ReadLink(folder + "/exe");
      !target.empty() && SameName(LinkedName(target), fileName)) {
    return true;
  }
  const std::string commandLine = ReadSmallFile(folder + "/cmdline");
  size_t start = 0;
  for (int argument = 0; argument < 3 && start < commandLine.size(); ++argument) {
    const size_t end = commandLine.find('\0', start);
    const std::string_view word =
        std::string_view(commandLine)
            .substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (SameName(BaseName(word), fileName)) {
      return true;
    }
    for (const std::string_view descriptors : {"/proc/self/fd/", "/dev/fd/"}) {
      if (word.starts_with(descriptors)) {
        const std::string target =
            ReadLink(folder + "/fd/" + std::string(word.substr(descriptors.size())));
        if (!target.empty() && SameName(LinkedName(target), fileName)) {
          return true;
        }
      }
    }
    if (end == std::string::npos) {
      break;
    }
    start = end + 1;
  }
  return false;
}

}  // namespace

std::vector<RunningProgram> RunningProgramsNamed(std::string_view fileName) {
  std::vector<RunningProgram> found;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) {
    return found;
  }
  timespec boot{};
  clock_gettime(CLOCK_BOOTTIME, &boot);
  const long ticksPerSecond = sysconf(_SC_CLK_TCK);
  while (const dirent* entry = readdir(proc)) {
    char* end = nullptr;
    const long long id = std::strtoll(entry->d_name, &end, 10);
    if (id <= 0 || *end != '\0' || id == getpid()) {
      continue;
    }
    const std::string folder = std::string("/proc/") + entry->d_name;
    if (!RunsProgramNamed(folder, fileName)) {
      continue;
    }
    // /proc/ID/stat: "ID (name) S ..." with the state after the name, the start time in
    // clock ticks since boot as the 22nd field.
    const std::string stat = ReadSmallFile(folder + "/stat");
    const size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos) {
      continue;  // Ended meanwhile.
    }
    std::istringstream fields(stat.substr(nameEnd + 2));
    std::string state;
    fields >> state;
    if (state == "Z" || state == "X") {
      continue;  // Ended, not yet reaped.
    }
    std::string field;
    for (int i = 4; i < 22 && fields >> field; ++i) {
    }
    unsigned long long startTicks = 0;
    std::optional<std::chrono::seconds> runningFor;
    if (fields >> startTicks && ticksPerSecond > 0) {
      const long long started = static_cast<long long>(startTicks / ticksPerSecond);
      runningFor = std::chrono::seconds(boot.tv_sec > started ? boot.tv_sec - started : 0);
    }
    found.push_back({id, runningFor});
  }
  closedir(proc);
  return found;
}

}  // namespace q73::platform
