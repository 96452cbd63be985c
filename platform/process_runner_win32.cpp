#include <windows.h>

#include <memory>

#include "platform/file_system.h"
#include "platform/output_follower.h"
#include "platform/paths.h"
#include "platform/process_runner.h"
#include "platform/unique_handle.h"
#include "platform/utf16_win32.h"
#include "platform/windows_command_line.h"

namespace q73::platform {

namespace {

class Win32Process final : public RunningProcess {
 public:
  Win32Process(UniqueHandle process, DWORD id, std::string outputPath)
      : process_(std::move(process)), id_(id), outputPath_(std::move(outputPath)) {
    if (!outputPath_.empty()) {
      follower_ = std::make_unique<OutputFollower>(outputPath_);
    }
  }

  ~Win32Process() override {
    follower_.reset();
    if (end_ && !outputPath_.empty()) {
      RemoveFile(outputPath_);  // Read to its end; while the program runs it stays.
    }
  }

  std::optional<ProcessEnd> Wait(std::chrono::milliseconds wait) override {
    DWORD exitCode = 0;
    if (!end_ &&
        WaitForSingleObject(process_.get(), static_cast<DWORD>(wait.count())) == WAIT_OBJECT_0 &&
        GetExitCodeProcess(process_.get(), &exitCode)) {
      end_ = ProcessEnd{ProcessEnd::Kind::kExited, exitCode, 0};
      if (follower_) {
        follower_->Finish();  // Its last words are in the file now.
      }
    }
    return end_;
  }

  long long id() const override { return id_; }
  std::string LastOutputLine() override { return follower_ ? follower_->LastLine() : ""; }

 private:
  UniqueHandle process_;
  DWORD id_;
  std::string outputPath_;
  std::unique_ptr<OutputFollower> follower_;
  std::optional<ProcessEnd> end_;
};

// A new file for the program's output, which it inherits; or NUL, and then no path.
UniqueHandle CreateOutputFile(const ProcessRequest& request, SECURITY_ATTRIBUTES& inheritable,
                              std::string& path) {
  if (!request.outputFolder.empty() && CreateFolders(request.outputFolder)) {
    path = NewOutputFilePath(request.outputFolder, request.program);
    // Shared for reading (us), writing and deleting, so that nothing of ours stands in its way.
    UniqueHandle file(CreateFileW(Widen(path).c_str(), GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  &inheritable, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file) {
      return file;
    }
    path.clear();
  }
  return UniqueHandle(CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  &inheritable, OPEN_EXISTING, 0, nullptr));
}

}  // namespace

StartResult SystemProcessRunner::Start(const ProcessRequest& request) {
  SECURITY_ATTRIBUTES inheritable{sizeof(inheritable), nullptr, TRUE};
  std::string outputPath;
  UniqueHandle output = CreateOutputFile(request, inheritable, outputPath);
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
  startup.hStdOutput = output.get();
  startup.hStdError = output.get();
  PROCESS_INFORMATION process{};
  // CREATE_NO_WINDOW: a console program gets no console window, and no Ctrl+C of ours.
  const BOOL started = CreateProcessW(
      program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
      workingFolder.empty() ? nullptr : workingFolder.c_str(), &startup, &process);
  const DWORD error = GetLastError();
  output.Reset();  // Only the program writes it now.
  if (!started) {
    if (!outputPath.empty()) {
      RemoveFile(outputPath);
    }
    return {nullptr, error};
  }
  UniqueHandle thread(process.hThread);
  return {std::make_unique<Win32Process>(UniqueHandle(process.hProcess), process.dwProcessId,
                                         std::move(outputPath)),
          0};
}

}  // namespace q73::platform
