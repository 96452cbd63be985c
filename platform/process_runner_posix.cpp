#include <errno.h>
#include <fcntl.h>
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

#include "platform/file_system.h"
#include "platform/output_follower.h"
#include "platform/paths.h"
#include "platform/process_runner.h"
#include "platform/sealed_program.h"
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

ProcessEnd EndFromStatus(int status) {
  ProcessEnd end;
  if (WIFSIGNALED(status)) {
    end.kind = ProcessEnd::Kind::kKilledBySignal;
    end.signal = WTERMSIG(status);
  } else {
    end.exitCode = static_cast<std::uint32_t>(WEXITSTATUS(status));
  }
  return end;
}

class PosixProcess final : public RunningProcess {
 public:
  PosixProcess(pid_t pid, std::string outputPath) : pid_(pid), outputPath_(std::move(outputPath)) {
    if (!outputPath_.empty()) {
      follower_ = std::make_unique<OutputFollower>(outputPath_);
    }
    pidfd_ = UniqueHandle(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
    if (!pidfd_) {
      // Kernels without pidfd: a thread blocks in waitpid, and reaps the child even when
      // nobody waits for it any more. It ends with the child.
      auto status = std::make_shared<std::promise<int>>();
      reaped_ = status->get_future();
      std::thread([pid, status] { status->set_value(ReapChild(pid)); }).detach();
    }
  }

  ~PosixProcess() override {
    follower_.reset();
    if (end_ && !outputPath_.empty()) {
      RemoveFile(outputPath_);  // Read to its end; while the program runs it stays.
    }
  }

  std::optional<ProcessEnd> Wait(std::chrono::milliseconds wait) override {
    if (!end_) {
      if (const std::optional<int> status = WaitForStatus(wait)) {
        end_ = EndFromStatus(*status);
        if (follower_) {
          follower_->Finish();  // Its last words are in the file now.
        }
      }
    }
    return end_;
  }

  long long id() const override { return pid_; }
  std::string LastOutputLine() override { return follower_ ? follower_->LastLine() : ""; }

 private:
  std::optional<int> WaitForStatus(std::chrono::milliseconds wait) {
    if (!pidfd_) {
      if (reaped_.wait_for(wait) != std::future_status::ready) {
        return std::nullopt;
      }
      return reaped_.get();
    }
    const Clock::time_point deadline = Clock::now() + wait;
    for (;;) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      pollfd entry{pidfd_.get(), POLLIN, 0};
      const int ready = poll(&entry, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
      if (ready < 0 && errno == EINTR) {
        continue;
      }
      if (ready <= 0) {
        return std::nullopt;
      }
      return ReapChild(pid_);
    }
  }

  pid_t pid_;
  std::string outputPath_;
  std::unique_ptr<OutputFollower> follower_;
  UniqueHandle pidfd_;
  std::future<int> reaped_;
  std::optional<ProcessEnd> end_;
};

// posix_spawn's file actions and attributes, released however the start ends.
class SpawnSettings {
 public:
  SpawnSettings() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attributes_);
  }
  ~SpawnSettings() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
  }
  SpawnSettings(const SpawnSettings&) = delete;
  SpawnSettings& operator=(const SpawnSettings&) = delete;
  posix_spawn_file_actions_t* actions() { return &actions_; }
  posix_spawnattr_t* attributes() { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

// Whether an open program file is machine code (ELF) rather than a script.
bool IsMachineCode(const UniqueHandle& file) {
  char magic[4] = {};
  return pread(file.get(), magic, sizeof magic, 0) == 4 && magic[0] == 0x7F && magic[1] == 'E' &&
         magic[2] == 'L' && magic[3] == 'F';
}

// A new file for the program's output, or nothing: then its output goes nowhere.
UniqueHandle CreateOutputFile(const ProcessRequest& request, std::string& path) {
  if (request.outputFolder.empty() || !CreateFolders(request.outputFolder)) {
    return {};
  }
  for (int tries = 0; tries < kOutputNameTries; ++tries) {
    path = NewOutputFilePath(request.outputFolder, request.program);
    UniqueHandle file(
        open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (file || errno != EEXIST) {
      if (!file) {
        path.clear();
      }
      return file;
    }
  }
  path.clear();
  return {};
}

}  // namespace

StartResult SystemProcessRunner::Start(const ProcessRequest& request) {
  std::vector<std::string> arguments = SplitWindowsCommandLine(request.arguments);
  arguments.insert(arguments.begin(), request.program);
  std::vector<char*> argv;
  for (std::string& argument : arguments) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);

  std::string outputPath;
  UniqueHandle output = CreateOutputFile(request, outputPath);
  SpawnSettings settings;
  posix_spawn_file_actions_addopen(settings.actions(), 0, "/dev/null", O_RDONLY, 0);
  if (output) {
    posix_spawn_file_actions_adddup2(settings.actions(), output.get(), 1);
    posix_spawn_file_actions_adddup2(settings.actions(), output.get(), 2);
  } else {
    posix_spawn_file_actions_addopen(settings.actions(), 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(settings.actions(), 1, 2);
  }
  if (!request.workingFolder.empty()) {
    posix_spawn_file_actions_addchdir_np(settings.actions(), request.workingFolder.c_str());
  }
  // A process group of its own: the terminal's Ctrl+C and hang-up are for us, not for it.
  posix_spawnattr_setflags(settings.attributes(), POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(settings.attributes(), 0);
  // A held program file runs from the open file, not from its name, which someone could point
  // elsewhere meanwhile: a fixed program (a sealed copy) whatever it is, machine code or a script,
  // whose interpreter opens it as /proc/self/fd/N, so the child keeps that descriptor open as
  // descriptor 3 (a dup2 clears close-on-exec); a file on disk only when it is machine code, as a
  // script's interpreter would find it closed.
  std::string file = request.program;
  int firstClosed = STDERR_FILENO + 1;
  if (const UniqueHandle* held = request.heldProgram; held != nullptr && *held) {
    if (IsFixedProgram(*held) || IsMachineCode(*held)) {
      posix_spawn_file_actions_adddup2(settings.actions(), held->get(), firstClosed);
      file = "/proc/self/fd/" + std::to_string(firstClosed);
      ++firstClosed;
    }
  }
  // Every other descriptor of ours is closed in the child, whether or not it was opened
  // close-on-exec: the program gets its input, its output and its own file, nothing else.
  posix_spawn_file_actions_addclosefrom_np(settings.actions(), firstClosed);
  pid_t pid = 0;
  const int error = posix_spawn(&pid, file.c_str(), settings.actions(), settings.attributes(),
                                argv.data(), environ);
  output.Reset();  // Only the program writes it now.
  if (error != 0) {
    if (!outputPath.empty()) {
      RemoveFile(outputPath);
    }
    return {nullptr, static_cast<unsigned long>(error)};
  }
  return {std::make_unique<PosixProcess>(pid, std::move(outputPath)), 0};
}

}  // namespace q73::platform
