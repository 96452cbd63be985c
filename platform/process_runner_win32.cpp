#include <windows.h>

#include <memory>
#include <thread>

#include "platform/output_tail.h"
#include "platform/process_runner.h"
#include "platform/unique_handle.h"
#include "platform/utf16_win32.h"
#include "platform/windows_command_line.h"

namespace q73::platform {

namespace {

// Console programs write in the OEM code page unless they chose UTF-8.
std::string ToUtf8(const std::string& bytes) {
  if (bytes.empty() || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(),
                                           static_cast<int>(bytes.size()), nullptr, 0) > 0) {
    return bytes;
  }
  const int size = static_cast<int>(bytes.size());
  const int length = MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), size, nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), size, wide.data(), length);
  return Narrow(wide);
}

// Reads the program's output until every writer has closed it; runs on a thread of its own,
// which owns the pipe's read end and outlives the process object if it must.
void ReadOutput(UniqueHandle pipe, std::shared_ptr<OutputTail> tail) {
  char buffer[4096];
  DWORD count = 0;
  while (ReadFile(pipe.get(), buffer, sizeof buffer, &count, nullptr) && count > 0) {
    tail->Add(std::string_view(buffer, count));
  }
  tail->End();
}

class Win32Process final : public RunningProcess {
 public:
  Win32Process(UniqueHandle process, DWORD id, std::shared_ptr<OutputTail> tail)
      : process_(std::move(process)), id_(id), tail_(std::move(tail)) {}

  std::optional<ProcessEnd> Wait(std::chrono::milliseconds wait) override {
    DWORD exitCode = 0;
    if (!end_ &&
        WaitForSingleObject(process_.get(), static_cast<DWORD>(wait.count())) == WAIT_OBJECT_0 &&
        GetExitCodeProcess(process_.get(), &exitCode)) {
      end_ = ProcessEnd{ProcessEnd::Kind::kExited, exitCode, 0};
      tail_->WaitForEnd(500);  // Its last words may still be in the pipe.
    }
    return end_;
  }

  long long id() const override { return id_; }
  std::string LastOutputLine() override { return ToUtf8(tail_->LastLine()); }

 private:
  UniqueHandle process_;
  DWORD id_;
  std::shared_ptr<OutputTail> tail_;
  std::optional<ProcessEnd> end_;
};

}  // namespace

StartResult SystemProcessRunner::Start(const ProcessRequest& request) {
  SECURITY_ATTRIBUTES inheritable{sizeof(inheritable), nullptr, TRUE};
  HANDLE readHandle = nullptr;
  HANDLE writeHandle = nullptr;
  if (!CreatePipe(&readHandle, &writeHandle, &inheritable, 0)) {
    return {nullptr, GetLastError()};
  }
  UniqueHandle readEnd(readHandle);
  UniqueHandle writeEnd(writeHandle);
  SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);  // Ours alone.
  UniqueHandle nothingToRead(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         &inheritable, OPEN_EXISTING, 0, nullptr));

  const std::wstring program = Widen(request.program);
  const std::wstring workingFolder = Widen(request.workingFolder);
  // As the shell would start it: the quoted program name, a blank, then the arguments.
  // CreateProcessW may write into the command line, so it must be a writable buffer.
  std::wstring commandLine = Widen(QuoteWindowsArgument(request.program) + " " + request.arguments);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
  startup.wShowWindow = SW_HIDE;
  startup.hStdInput = nothingToRead.get();
  startup.hStdOutput = writeEnd.get();
  startup.hStdError = writeEnd.get();
  PROCESS_INFORMATION process{};
  // CREATE_NO_WINDOW: a console program gets no console window.
  const BOOL started = CreateProcessW(
      program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
      workingFolder.empty() ? nullptr : workingFolder.c_str(), &startup, &process);
  const DWORD error = GetLastError();
  writeEnd.Reset();  // Only the program writes now: its end closes the pipe.
  if (!started) {
    return {nullptr, error};
  }
  UniqueHandle thread(process.hThread);
  auto tail = std::make_shared<OutputTail>();
  std::thread(ReadOutput, std::move(readEnd), tail).detach();
  return {std::make_unique<Win32Process>(UniqueHandle(process.hProcess), process.dwProcessId,
                                         std::move(tail)),
          0};
}

}  // namespace q73::platform
