#include <dirent.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/running_programs.h"
#include "platform/unique_handle.h"

namespace q73::platform {

namespace {

std::string ReadSmallFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string_view BaseName(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The program file's name: from its link, readable for our own processes; else from the
// command line's first word, which is all /proc shows of another user's process.
std::string ProgramName(const std::string& folder) {
  char target[4096];
  const ssize_t length = readlink((folder + "/exe").c_str(), target, sizeof target);
  if (length > 0) {
    std::string_view name = BaseName(std::string_view(target, static_cast<size_t>(length)));
    constexpr std::string_view kDeleted = " (deleted)";
    if (name.size() > kDeleted.size() && name.ends_with(kDeleted)) {
      name.remove_suffix(kDeleted.size());
    }
    return std::string(name);
  }
  const std::string commandLine = ReadSmallFile(folder + "/cmdline");
  return std::string(BaseName(commandLine.c_str()));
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
    if (ProgramName(folder) != fileName) {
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
