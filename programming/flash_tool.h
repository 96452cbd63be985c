// Burning a HEX file: running the programmer flashloader.exe on it and judging the outcome.
//
// The tool gets "    program <path> -v  " and at most 30 seconds. Only an exit code of 0
// within that time is success; any other code, a tool still running, one killed by a
// signal, and a tool that could not be found or started are failures. A tool still running
// is left to run.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/process_runner.h"
#include "programming/texts.h"

namespace q73::programming {

inline constexpr std::chrono::milliseconds kFlashToolWait{30000};

// "    program " + path + " -v  "; a path with a blank or tab is quoted so that it reaches
// the tool as one argument. D:\hex\a.hex gives 29 characters.
std::string ComposeToolParameters(std::string_view hexPath);

// Where the tool is taken from: the program's own directory, then each absolute directory
// of searchPath (the PATH variable), never the current directory. Its full path, or
// nothing when it is nowhere.
std::optional<std::string> FindFlashTool(std::string_view executableDirectory,
                                         std::string_view searchPath);

struct BurnOutcome {
  enum class Kind {
    kSucceeded,     // Exit code 0.
    kToolFailed,    // Another exit code.
    kStillRunning,  // The wait ran out; the tool goes on running.
    kKilled,        // A signal ended the tool.
    kToolNotFound,
    kLaunchFailed,  // Found but not started; launchError says why.
  };
  Kind kind = Kind::kToolNotFound;
  std::optional<std::uint32_t> exitCode;  // Only when the tool exited.
  int signal = 0;
  unsigned long launchError = 0;
  long long processId = 0;
  std::string toolPath;
  std::chrono::milliseconds wait{0};

  bool succeeded() const { return kind == Kind::kSucceeded; }
};

BurnOutcome BurnHexFile(platform::ProcessRunner& runner, const std::optional<std::string>& toolPath,
                        std::string_view hexPath, std::chrono::milliseconds wait = kFlashToolWait);

// The log line that reports an outcome: "完成烧录:" with the path, or the failure line.
std::string BurnResultLine(const BurnOutcome& outcome, std::string_view hexPath);

// What the log line does not say, for people who need to know why (a console, a box).
std::string DescribeBurnOutcome(const BurnOutcome& outcome);

}  // namespace q73::programming
