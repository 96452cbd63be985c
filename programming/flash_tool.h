// Burning a HEX file: running the programmer flashloader.exe on it and judging the outcome.
//
// The tool gets "    program <path> -v  ", starts in its own folder, and gets at most 30
// seconds. Only an exit code of 0 within that time is success; any other code, a tool still
// running, one killed by a signal, and a tool that could not be found or started are
// failures. A tool still running is left to run, and handed back to be watched.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process_runner.h"
#include "programming/texts.h"

namespace q73::programming {

inline constexpr std::chrono::milliseconds kFlashToolWait{30000};

// "    program " + path + " -v  "; a path with a blank, tab or quote is quoted so that it
// reaches the tool as one argument. D:\hex\a.hex gives 29 characters.
std::string ComposeToolParameters(std::string_view hexPath);

struct FlashToolSearch {
  std::optional<std::string> path;           // Nothing when it is nowhere.
  std::vector<std::string> searchedFolders;  // In the order they were searched.
};

// Where the tool is taken from: the program's own folder, then each absolute folder of
// searchPath (the PATH variable), never the current directory.
FlashToolSearch FindFlashTool(std::string_view programFolder, std::string_view searchPath);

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
  std::string toolPath;
  std::vector<std::string> searchedFolders;
  std::chrono::milliseconds wait{0};
  std::string lastOutputLine;  // What the tool wrote last; empty if nothing.
  // kStillRunning: the tool, to be watched until it ends.
  std::unique_ptr<platform::RunningProcess> stillRunning;

  bool succeeded() const { return kind == Kind::kSucceeded; }
};

// Called about once a second while the tool runs, with the seconds since it started.
using BurnTicker = std::function<void(int seconds)>;

BurnOutcome BurnHexFile(platform::ProcessRunner& runner, const FlashToolSearch& tool,
                        std::string_view hexPath, std::chrono::milliseconds wait = kFlashToolWait,
                        const BurnTicker& ticker = {});

// The log line that reports an outcome: "完成烧录:" with the path, or the failure line.
std::string BurnResultLine(const BurnOutcome& outcome, std::string_view hexPath);

// For a failure: the lines that follow the failure line in the log, the reason first,
// then the tool's last output line if it wrote one.
std::vector<std::string> FailureLines(const BurnOutcome& outcome);

// The box for a tool that could not be found: where the program looked, where to put it.
std::string MissingToolMessage(const BurnOutcome& outcome, std::string_view programFolder);

// How a tool that outlived the wait ended, for the log.
std::string WatchedToolEndedLine(const platform::ProcessEnd& end);

}  // namespace q73::programming
