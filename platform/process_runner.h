// Starts a program with no window of its own, captures what it writes, and watches it end.
//
//   StartResult started = runner.Start({program, arguments, workingFolder, outputFolder});
//   if (!started.process) ... started.error says why;
//   std::optional<ProcessEnd> end = started.process->Wait(30s);   // nothing: still running
//   ... later, end = started.process->Wait(...) again, as often as needed.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/running_programs.h"
#include "platform/unique_handle.h"

namespace q73::platform {

struct ProcessRequest {
  std::string program;        // Full path of the program; no search is made.
  std::string arguments;      // Windows command-line text after the program's name.
  std::string workingFolder;  // Where it starts; empty: this process's current directory.
  // Where the file that takes its output is made; empty: its output is not kept.
  std::string outputFolder;
  // The program's file, open and held since it was checked (HoldForReading), or what FixProgram
  // made of it (sealed_program.h), or nothing. What runs is that file: on Windows the hold keeps
  // anyone from changing or replacing it; on Linux a sealed copy runs from itself, machine code
  // or script, and a held file of machine code from the open file, whatever the name leads to
  // now.
  const UniqueHandle* heldProgram = nullptr;
};

struct ProcessEnd {
  enum class Kind {
    kExited,          // exitCode holds the program's exit code.
    kKilledBySignal,  // POSIX only: signal ended it.
  };
  Kind kind = Kind::kExited;
  std::uint32_t exitCode = 0;
  int signal = 0;
  bool operator==(const ProcessEnd&) const = default;
};

class RunningProcess {
 public:
  // The program is not ended with this object: it runs on until it ends by itself, and
  // its output file stays until then.
  virtual ~RunningProcess() = default;

  // Waits at most `wait` for the program to end; how it ended, or nothing while it runs.
  virtual std::optional<ProcessEnd> Wait(std::chrono::milliseconds wait) = 0;
  virtual long long id() const = 0;
  // The last non-empty line the program wrote to its standard output or error so far. It
  // writes into a file that is read as it grows, so it never waits for us, and its writes
  // succeed whatever becomes of this process.
  virtual std::string LastOutputLine() = 0;
};

struct StartResult {
  std::unique_ptr<RunningProcess> process;  // Nothing when it could not be started.
  unsigned long error = 0;                  // Then: the OS error code.
};

class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  virtual StartResult Start(const ProcessRequest& request) = 0;
  // The programs of this file name running on this computer, whoever started them.
  virtual std::vector<RunningProgram> FindRunning(std::string_view fileName) = 0;
};

// The operating system's runner: CreateProcessW on Windows (no console window), posix_spawn
// elsewhere (the arguments split by the Windows rules, no shell, a process group of its own
// so that a Ctrl+C meant for us does not reach it). The program gets this process's
// environment; its standard output and error go to a new file in the output folder, which
// is removed once the program has ended and its last line is read. It inherits nothing else of
// ours (PROC_THREAD_ATTRIBUTE_HANDLE_LIST; on POSIX every other descriptor closed), but for the
// held program file it runs from on POSIX.
class SystemProcessRunner final : public ProcessRunner {
 public:
  StartResult Start(const ProcessRequest& request) override;
  std::vector<RunningProgram> FindRunning(std::string_view fileName) override {
    return RunningProgramsNamed(fileName);
  }
};

// start(), made again while it fails with `passingError` and at most `tries` times in all, a
// pause between tries; any other failure, or the last, is given as it came.
StartResult StartAgainOn(unsigned long passingError, int tries, std::chrono::milliseconds pause,
                         const std::function<StartResult()>& start);

// The name of a new output file for program in folder: unique to this process and call, but not
// to the folder: process IDs come again, and a program ended during a burn leaves its tool's file.
// A name taken is passed over for the next (up to kOutputNameTries); its file is left alone.
std::string NewOutputFilePath(const std::string& folder, const std::string& program);
inline constexpr int kOutputNameTries = 1000;

}  // namespace q73::platform
