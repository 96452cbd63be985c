#include <errno.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "platform/process_runner.h"
#include "platform/unique_handle.h"
#include "platform/windows_command_line.h"

extern char** environ;

namespace q73::platform {

namespace {

using Clock = std::chrono::steady_clock;

int ReapChild(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// Waits until the child ends or the wait runs out; its wait status when it ended.
std::optional<int> WaitForStatus(pid_t pid, std::chrono::milliseconds wait) {
  const UniqueHandle pidfd(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
  if (!pidfd) {
    // Kernels without pidfd: a thread blocks in waitpid, and reaps the child even when it
    // outlives the wait.
    auto status = std::make_shared<std::promise<int>>();
    std::future<int> ended = status->get_future();
    std::thread([pid, status] { status->set_value(ReapChild(pid)); }).detach();
    if (ended.wait_for(wait) != std::future_status::ready) {
      return std::nullopt;
    }
    return ended.get();
  }
  const Clock::time_point deadline = Clock::now() + wait;
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd entry{pidfd.get(), POLLIN, 0};
    const int ready = poll(&entry, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
    if (ready < 0 && errno == EINTR) {
      continue;
    }
    if (ready <= 0) {
      return std::nullopt;
    }
    return ReapChild(pid);
  }
}

}  // namespace

ProcessOutcome SystemProcessRunner::Run(const ProcessRequest& request) {
  ProcessOutcome outcome;
  std::vector<std::string> arguments = SplitWindowsCommandLine(request.arguments);
  arguments.insert(arguments.begin(), request.program);
  std::vector<char*> argv;
  for (std::string& argument : arguments) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);

  pid_t pid = 0;
  const int error =
      posix_spawn(&pid, request.program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (error != 0) {
    outcome.launchError = static_cast<unsigned long>(error);
    return outcome;
  }
  outcome.processId = pid;
  const std::optional<int> ended = WaitForStatus(pid, request.wait);
  if (!ended) {
    outcome.state = ProcessOutcome::State::kStillRunning;
    return outcome;
  }
  const int status = *ended;
  if (WIFSIGNALED(status)) {
    outcome.state = ProcessOutcome::State::kKilledBySignal;
    outcome.signal = WTERMSIG(status);
  } else {
    outcome.state = ProcessOutcome::State::kExited;
    outcome.exitCode = static_cast<std::uint32_t>(WEXITSTATUS(status));
  }
  return outcome;
}

}  // namespace q73::platform
