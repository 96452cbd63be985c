// Starts a program with its window hidden and waits a limited time for it to end.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace q73::platform {

struct ProcessRequest {
  std::string program;    // Full path of the program; no search is made.
  std::string arguments;  // Windows command-line text after the program's name.
  std::chrono::milliseconds wait{0};
};

struct ProcessOutcome {
  enum class State {
    kNotStarted,      // launchError says why.
    kExited,          // exitCode holds the program's exit code.
    kStillRunning,    // The wait ran out; the program goes on running.
    kKilledBySignal,  // POSIX only: signal ended it.
  };
  State state = State::kNotStarted;
  std::optional<std::uint32_t> exitCode;  // Only when it exited.
  int signal = 0;
  unsigned long launchError = 0;
  long long processId = 0;
};

class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  virtual ProcessOutcome Run(const ProcessRequest& request) = 0;
};

// The operating system's runner: CreateProcessW on Windows, posix_spawn elsewhere (the
// arguments split by the Windows rules, no shell). The program inherits the current
// directory, the environment and the standard streams.
class SystemProcessRunner final : public ProcessRunner {
 public:
  ProcessOutcome Run(const ProcessRequest& request) override;
};

}  // namespace q73::platform
