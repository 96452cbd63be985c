#include <windows.h>

#include <memory>
#include <vector>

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
    for (int tries = 0; tries < kOutputNameTries; ++tries) {
      path = NewOutputFilePath(request.outputFolder, request.program);
      // Shared for reading (us), writing and deleting, so that nothing of ours stands in its way.
      UniqueHandle file(CreateFileW(Widen(path).c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    &inheritable, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
      if (file) {
        return file;
      }
      if (GetLastError() != ERROR_FILE_EXISTS) {
        break;
      }
    }
    path.clear();
  }
  return UniqueHandle(CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  &inheritable, OPEN_EXISTING, 0, nullptr));
}

// The list of the only handles a program inherits (PROC_THREAD_ATTRIBUTE_HANDLE_LIST), which
// must stay where it is until the program has started.
class InheritedOnly {
 public:
  InheritedOnly(HANDLE input, HANDLE output) : handles_{input, output} {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    bytes_.resize(size);
    if (!InitializeProcThreadAttributeList(Attributes(), 1, 0, &size)) {
      error_ = GetLastError();
      return;
    }
    initialized_ = true;
    if (!UpdateProcThreadAttribute(Attributes(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_,
                                   sizeof handles_, nullptr, nullptr)) {
      error_ = GetLastError();
    }
  }
  ~InheritedOnly() {
    if (initialized_) {
      DeleteProcThreadAttributeList(Attributes());
    }
  }
  InheritedOnly(const InheritedOnly&) = delete;
  InheritedOnly& operator=(const InheritedOnly&) = delete;

  // Nothing when it could not be made; error() says why.
  LPPROC_THREAD_ATTRIBUTE_LIST list() const {
    return initialized_ && error_ == 0 ? Attributes() : nullptr;
  }
  DWORD error() const { return error_; }

 private:
  LPPROC_THREAD_ATTRIBUTE_LIST Attributes() const {
    return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(
        const_cast<unsigned char*>(bytes_.data()));
  }

  HANDLE handles_[2];
  std::vector<unsigned char> bytes_;
  bool initialized_ = false;
  DWORD error_ = 0;
};

StartResult StartOnce(const ProcessRequest& request) {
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
  // Only its input and output are inherited, never another handle of ours that happens to be
  // inheritable (a record's, a lock's, another tool's output).
  const InheritedOnly inheritedOnly(nothingToRead.get(), output.get());
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof(startup);
  startup.StartupInfo.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
  startup.StartupInfo.wShowWindow = SW_HIDE;
  startup.StartupInfo.hStdInput = nothingToRead.get();
  startup.StartupInfo.hStdOutput = output.get();
  startup.StartupInfo.hStdError = output.get();
  startup.lpAttributeList = inheritedOnly.list();
  PROCESS_INFORMATION process{};
  // CREATE_NO_WINDOW: a console program gets no console window, and no Ctrl+C of ours.
  const BOOL started = output && nothingToRead && inheritedOnly.list() != nullptr &&
                       CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                      CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT, nullptr,
                                      workingFolder.empty() ? nullptr : workingFolder.c_str(),
                                      &startup.StartupInfo, &process);
  const DWORD error = inheritedOnly.list() == nullptr ? inheritedOnly.error() : GetLastError();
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

}  // namespace

// Under Wine a new process now and then dies while Wine is still setting it up, and
// CreateProcessW says ERROR_INTERNAL_ERROR. Wine counts a start as made once the new process
// has told it that it is set up, before the first instruction of the program, so such a start
// ran none of it: it is made again, a few times, before the failure is given.
StartResult SystemProcessRunner::Start(const ProcessRequest& request) {
  using namespace std::chrono_literals;
  return StartAgainOn(ERROR_INTERNAL_ERROR, 3, 100ms, [&] { return StartOnce(request); });
}

}  // namespace q73::platform
