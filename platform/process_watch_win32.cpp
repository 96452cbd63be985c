#include <windows.h>

#include "platform/process_watch.h"
#include "platform/unique_handle.h"

namespace q73::platform {

namespace {

// Its creation time, in 100 ns units since 1601, while it runs; empty once it has ended.
std::string StartOf(HANDLE process) {
  FILETIME created{}, exited{}, kernel{}, user{};
  if (WaitForSingleObject(process, 0) != WAIT_TIMEOUT ||
      !GetProcessTimes(process, &created, &exited, &kernel, &user)) {
    return {};
  }
  return std::to_string((static_cast<unsigned long long>(created.dwHighDateTime) << 32) |
                        created.dwLowDateTime);
}

class Win32WatchedProcess final : public WatchedProcess {
 public:
  explicit Win32WatchedProcess(UniqueHandle process) : process_(std::move(process)) {}

  bool Wait(std::chrono::milliseconds wait) override {
    return WaitForSingleObject(process_.get(), static_cast<DWORD>(wait.count())) == WAIT_OBJECT_0;
  }

  std::optional<std::uint32_t> exitCode() override {
    DWORD code = 0;
    if (WaitForSingleObject(process_.get(), 0) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(process_.get(), &code)) {
      return std::nullopt;
    }
    return static_cast<std::uint32_t>(code);
  }

 private:
  UniqueHandle process_;
};

}  // namespace

std::string ProcessStart(long long id) {
  const UniqueHandle process(
      OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(id)));
  return process ? StartOf(process.get()) : std::string();
}

std::unique_ptr<WatchedProcess> WatchedProcess::Open(long long id, std::string_view start) {
  if (id <= 0 || start.empty()) {
    return nullptr;
  }
  // While we hold it, its id is not given to another process: what we compare is what we wait
  // for.
  UniqueHandle process(
      OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(id)));
  if (!process || StartOf(process.get()) != start) {
    return nullptr;
  }
  return std::make_unique<Win32WatchedProcess>(std::move(process));
}

}  // namespace q73::platform
