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

#include "platform/output_tail.h"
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

// Reads the program's output until it closes it; runs on a thread of its own, which owns
// the pipe's read end and outlives the process object if it must.
void ReadOutput(UniqueHandle pipe, std::shared_ptr<OutputTail> tail) {
  char buffer[4096];
  for (;;) {
    const ssize_t count = read(pipe.get(), buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count <= 0) {
      break;
    }
    tail->Add(std::string_view(buffer, static_cast<size_t>(count)));
  }
  tail->End();
}

class PosixProcess final : public RunningProcess {
 public:
  PosixProcess(pid_t pid, std::shared_ptr<OutputTail> tail) : pid_(pid), tail_(std::move(tail)) {
    pidfd_ = UniqueHandle(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
    if (!pidfd_) {
      // Kernels without pidfd: a thread blocks in waitpid, and reaps the child even when
      // nobody waits for it any more.
      auto status = std::make_shared<std::promise<int>>();
      reaped_ = status->get_future();
      std::thread([pid, status] { status->set_value(ReapChild(pid)); }).detach();
    }
  }

  std::optional<ProcessEnd> Wait(std::chrono::milliseconds wait) override {
    if (!end_) {
      if (const std::optional<int> status = WaitForStatus(wait)) {
        end_ = EndFromStatus(*status);
        tail_->WaitForEnd(500);  // Its last words may still be in the pipe.
      }
    }
    return end_;
  }

  long long id() const override { return pid_; }
  std::string LastOutputLine() override { return tail_->LastLine(); }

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
  std::shared_ptr<OutputTail> tail_;
  UniqueHandle pidfd_;
  std::future<int> reaped_;
  std::optional<ProcessEnd> end_;
};

// posix_spawn's file actions, released however the start ends.
class FileActions {
 public:
  FileActions() { posix_spawn_file_actions_init(&actions_); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

}  // namespace

StartResult SystemProcessRunner::Start(const ProcessRequest& request) {
  std::vector<std::string> arguments = SplitWindowsCommandLine(request.arguments);
  arguments.insert(arguments.begin(), request.program);
  std::vector<char*> argv;
  for (std::string& argument : arguments) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);

  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    return {nullptr, static_cast<unsigned long>(errno)};
  }
  UniqueHandle readEnd(ends[0]);
  UniqueHandle writeEnd(ends[1]);

  FileActions actions;
  posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(actions.get(), writeEnd.get(), 1);
  posix_spawn_file_actions_adddup2(actions.get(), writeEnd.get(), 2);
  if (!request.workingFolder.empty()) {
    posix_spawn_file_actions_addchdir_np(actions.get(), request.workingFolder.c_str());
  }
  pid_t pid = 0;
  const int error =
      posix_spawn(&pid, request.program.c_str(), actions.get(), nullptr, argv.data(), environ);
  writeEnd.Reset();  // Only the program writes now: its end closes the pipe.
  if (error != 0) {
    return {nullptr, static_cast<unsigned long>(error)};
  }
  auto tail = std::make_shared<OutputTail>();
  std::thread(ReadOutput, std::move(readEnd), tail).detach();
  return {std::make_unique<PosixProcess>(pid, std::move(tail)), 0};
}

}  // namespace q73::platform
