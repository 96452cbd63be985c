#include <windows.h>

#include "platform/process_runner.h"
#include "platform/unique_handle.h"
#include "platform/utf16_win32.h"
#include "platform/windows_command_line.h"

namespace q73::platform {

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
  const UniqueHandle processHandle(process.hProcess);
  const UniqueHandle threadHandle(process.hThread);
  outcome.processId = process.dwProcessId;

  const DWORD waited =
      WaitForSingleObject(processHandle.get(), static_cast<DWORD>(request.wait.count()));
  DWORD exitCode = 0;
  if (waited != WAIT_OBJECT_0 || !GetExitCodeProcess(processHandle.get(), &exitCode)) {
    outcome.state = ProcessOutcome::State::kStillRunning;
    return outcome;
  }
  outcome.state = ProcessOutcome::State::kExited;
  outcome.exitCode = exitCode;
  return outcome;
}

}  // namespace q73::platform
