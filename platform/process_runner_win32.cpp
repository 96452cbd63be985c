#include <windows.h>

#include "platform/process_runner.h"
#include "platform/utf16_win32.h"
#include "platform/windows_command_line.h"

namespace q73::platform {

namespace {

class ScopedHandle {
 public:
  explicit ScopedHandle(HANDLE handle) : handle_(handle) {}
  ~ScopedHandle() {
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) {
      CloseHandle(handle_);
    }
  }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

}  // namespace

ProcessOutcome SystemProcessRunner::Run(const ProcessRequest& request) {
  ProcessOutcome outcome;
  const std::wstring program = Widen(request.program);
  // As the shell would start it: the quoted program name, a blank, then the arguments.
  // CreateProcessW may write into the command line, so it must be a writable buffer.
  std::wstring commandLine = Widen(QuoteWindowsArgument(request.program) + " " + request.arguments);

  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process)) {
    outcome.launchError = GetLastError();
    return outcome;
  }
  ScopedHandle processHandle(process.hProcess);
  ScopedHandle threadHandle(process.hThread);
  outcome.processId = process.dwProcessId;

  const DWORD waited =
      WaitForSingleObject(processHandle.get(), static_cast<DWORD>(request.wait.count()));
  DWORD exitCode = 0xFFFFFFFF;
  GetExitCodeProcess(processHandle.get(), &exitCode);
  outcome.exitCode = exitCode;
  outcome.state = waited == WAIT_OBJECT_0 ? ProcessOutcome::State::kExited
                                          : ProcessOutcome::State::kStillRunning;
  return outcome;
}

}  // namespace q73::platform
