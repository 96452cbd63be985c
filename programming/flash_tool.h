// Burning a HEX file: running the programmer flashloader.exe on it and judging the outcome.
//
// The tool gets "    program <path> -v  " and starts in its own folder. Only an exit code of
// 0 is success; any other code, one killed by a signal, and a tool that could not be found
// or started are failures. After 30 seconds whoever waits is told that the tool still runs,
// and the burn follows it to its real end: a programmer is never left alone mid-write.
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
  bool onPath = false;                       // Found through PATH, not in the program's folder.
};

// Where the tool is taken from: the program's own folder, then each absolute folder of
// searchPath (the PATH variable), never the current directory.
FlashToolSearch FindFlashTool(std::string_view programFolder, std::string_view searchPath);

struct BurnOutcome {
  enum class Kind {
    kSucceeded,     // Exit code 0.
    kToolFailed,    // Another exit code.
    kStillRunning,  // So far: the wait ran out, and the tool goes on running.
    kKilled,        // A signal ended the tool.
    kToolNotFound,
    kLaunchFailed,  // Found but not started; launchError says why.
    // Not started, and nothing to record: detail says why.
    kAnotherProgrammer,   // Another flashloader.exe, or another burn of ours, is running.
    kHexFileUnavailable,  // The HEX file is not there, or cannot be opened and held.
    kHexFileChanged,      // Its bytes are not those that were checked before the burn.
    kRecordUnavailable,   // The attempt could not be written down before the start.
    kToolNotApproved,     // Not a version of flashloader.exe that Q73_Fit.ini approves.
    kInternalError,       // Something unforeseen in our own program; detail says what.
  };
  Kind kind = Kind::kToolNotFound;
  std::optional<std::uint32_t> exitCode;  // Only when the tool exited.
  int signal = 0;
  unsigned long launchError = 0;
  std::string toolPath;
  std::vector<std::string> searchedFolders;
  std::chrono::milliseconds wait{0};
  std::chrono::milliseconds duration{0};  // From the tool's start to its end.
  bool endedAfterWait = false;            // It was still running when the wait ran out.
  std::string lastOutputLine;             // What the tool wrote last; empty if nothing.
  std::string detail;

  bool succeeded() const { return kind == Kind::kSucceeded; }
  // Refused before anything started: nothing to record; detail says why.
  bool refused() const {
    return kind == Kind::kAnotherProgrammer || kind == Kind::kHexFileUnavailable ||
           kind == Kind::kHexFileChanged || kind == Kind::kRecordUnavailable ||
           kind == Kind::kToolNotApproved;
  }
  // Whether flashloader.exe was started (it may still have failed).
  bool started() const {
    return kind == Kind::kSucceeded || kind == Kind::kToolFailed || kind == Kind::kStillRunning ||
           kind == Kind::kKilled;
  }
};

// What the one who waits for a burn hears while the tool runs.
struct BurnWatch {
  // Once, as soon as the tool has started, with its process id.
  std::function<void(long long processId)> toolStarted;
  // About once a second, with the seconds since the tool started.
  std::function<void(int seconds)> tick;
  // Once, when the wait has run out and the tool still runs; the burn then waits on.
  std::function<void(const BurnOutcome& sofar)> stillRunning;
};

// Runs the tool and follows it to its end. Its output goes into a file in outputFolder
// (nothing kept when empty). heldTool, when open, is the tool's file as it was checked: that
// file is what runs.
BurnOutcome BurnHexFile(platform::ProcessRunner& runner, const FlashToolSearch& tool,
                        std::string_view hexPath, const std::string& outputFolder,
                        std::chrono::milliseconds wait = kFlashToolWait,
                        const BurnWatch& watch = {},
                        const platform::UniqueHandle* heldTool = nullptr);

// The log line that reports an outcome: "完成烧录:" with the path, or the failure line.
std::string BurnResultLine(const BurnOutcome& outcome, std::string_view hexPath);

// For a failure: the lines that follow the failure line in the log, the reason first,
// then the tool's last output line if it wrote one.
std::vector<std::string> FailureLines(const BurnOutcome& outcome);

// The box for a tool that could not be found: where the program looked, where to put it.
std::string MissingToolMessage(const BurnOutcome& outcome, std::string_view programFolder);

// The log line when the wait has run out and the tool still runs: the device must stay.
std::string StillRunningLine(std::chrono::milliseconds wait);
// The record's note for an end that came after the wait: "30 秒后结束".
std::string EndedAfterWaitNote(std::chrono::milliseconds wait);

}  // namespace q73::programming
