#include <errno.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <sstream>
#include <thread>

#include "platform/file_system.h"
#include "platform/process_watch.h"
#include "platform/unique_handle.h"

namespace q73::platform {

namespace {

// A file of /proc, whose size says nothing of what it holds; empty when it cannot be read.
std::string ReadSmallFile(const std::string& path) {
  return ReadUpTo(OpenForReading(path), 1 << 20);
}

class PosixWatchedProcess final : public WatchedProcess {
 public:
  PosixWatchedProcess(long long id, std::string start, UniqueHandle pidfd)
      : id_(id), start_(std::move(start)), pidfd_(std::move(pidfd)) {}

  bool Wait(std::chrono::milliseconds wait) override {
    if (!pidfd_) {
      // Without a process descriptor: its start looked at now and then.
      const auto deadline = std::chrono::steady_clock::now() + wait;
      while (ProcessStart(id_) == start_) {
        if (std::chrono::steady_clock::now() >= deadline) {
          return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      return true;
    }
    pollfd entry{pidfd_.get(), POLLIN, 0};
    int ready = 0;
    do {
      ready = poll(&entry, 1, static_cast<int>(wait.count()));
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
  }

  std::optional<std::uint32_t> exitCode() override { return std::nullopt; }

 private:
  long long id_;
  std::string start_;
  UniqueHandle pidfd_;
};

}  // namespace

std::string ProcessStart(long long id) {
  // /proc/ID/stat: "ID (name) S ..." with the state after the name and the start in clock
  // ticks since boot as the 22nd field; the boot is told by its id.
  const std::string stat = ReadSmallFile("/proc/" + std::to_string(id) + "/stat");
  const size_t nameEnd = stat.rfind(')');
  if (nameEnd == std::string::npos || nameEnd + 2 > stat.size()) {
    return {};
  }
  std::istringstream fields(stat.substr(nameEnd + 2));
  std::string state;
  fields >> state;
  if (state == "Z" || state == "X") {
    return {};  // Ended, not yet reaped by its parent.
  }
  std::string field;
  for (int i = 4; i < 22 && fields >> field; ++i) {
  }
  std::string ticks;
  std::string boot = ReadSmallFile("/proc/sys/kernel/random/boot_id");
  while (!boot.empty() && (boot.back() == '\n' || boot.back() == ' ')) {
    boot.pop_back();
  }
  if (!(fields >> ticks) || boot.empty()) {
    return {};
  }
  return boot + "/" + ticks;
}

std::unique_ptr<WatchedProcess> WatchedProcess::Open(long long id, std::string_view start) {
  if (id <= 0 || start.empty()) {
    return nullptr;
  }
  // Opened first, then told apart: should the process end and its id be taken meanwhile, the
  // start no longer matches.
  UniqueHandle pidfd(static_cast<int>(syscall(SYS_pidfd_open, static_cast<pid_t>(id), 0)));
  if (ProcessStart(id) != start) {
    return nullptr;
  }
  return std::make_unique<PosixWatchedProcess>(id, std::string(start), std::move(pidfd));
}

}  // namespace q73::platform
