/*
 * Supplies the tests with temporary folders, exact file contents, reversible environment changes
 * and a way to ask about other processes. Paths travel as UTF-8 strings: FsPath turns them into
 * library paths and ToUtf8 turns them back. An environment change first saves the variable's
 * earlier value, and the guard's destructor hands the saved values back through the same setter.
 */
#include "tests/test_support.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/paths.h"
#include "platform/system_error.h"

namespace q73::test {

namespace fs = std::filesystem;

// The char8_t string makes the library read the bytes as UTF-8; a plain string would be taken in
// the system's narrow encoding on Windows.
fs::path FsPath(const std::string& path) {
  return fs::path(std::u8string(path.begin(), path.end()));
}

namespace {

std::string ToUtf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace

ScratchFolder::ScratchFolder() {
  static std::atomic<int> counter{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  // The clock's ticks keep runs apart, the counter folders made within one tick.
  root_ = fs::temp_directory_path() /
          ("q73-test-" + std::to_string(stamp) + "-" + std::to_string(counter++));
  fs::create_directories(root_);
}

ScratchFolder::~ScratchFolder() {
  // A destructor must not throw, so the filesystem calls get an error code and cleaning goes on.
  std::error_code ignored;
  // Restore write permission first, so folders made read-only by a test can go.
  for (auto it = fs::recursive_directory_iterator(root_, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  // The iterator visits what is in the root but not the root itself.
  fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(root_, ignored);
}

std::string ScratchFolder::Path(const std::string& name) const {
  return ToUtf8(root_ / FsPath(name));
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(FsPath(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A missing file reads as an empty string, just like an empty file.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(FsPath(path), std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

bool Exists(const std::string& path) {
  return fs::exists(FsPath(path));
}

std::string ListFolder(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(ToUtf8(entry.path().filename()));
  }
  // Directory iteration has no fixed order, and tests compare the listing as text.
  std::sort(names.begin(), names.end());
  std::string listing;
  for (const auto& name : names) {
    listing += name + "\n";
  }
  return listing;
}

std::string Reason(unsigned long code) {
  std::string reason = "\n";
  reason += platform::SystemErrorText(code);
  return reason;
}

std::string ProgramFolder() {
  return platform::ProgramFolder().value_or("");
}

}  // namespace q73::test

#ifdef _WIN32
#include <windows.h>

#include "platform/utf16_win32.h"
#else
#include <signal.h>
#include <stdlib.h>
#endif

namespace q73::test {

namespace {

void SetVariable(const std::string& name, const std::optional<std::string>& value) {
#ifdef _WIN32
  // A null value removes the variable. The widened strings are temporaries that live until the
  // call returns.
  SetEnvironmentVariableW(platform::Widen(name).c_str(),
                          value ? platform::Widen(*value).c_str() : nullptr);
#else
  if (value) {
    setenv(name.c_str(), value->c_str(), 1);
  } else {
    unsetenv(name.c_str());
  }
#endif
}

}  // namespace

EnvironmentGuard::~EnvironmentGuard() {
  for (const auto& [name, value] : saved_) {
    SetVariable(name, value);
  }
}

void EnvironmentGuard::Remember(const std::string& name) {
  // Only the value from before the first change counts: Set to 1 and then to 2 on an unset
  // variable still ends with it removed.
  if (saved_.find(name) == saved_.end()) {
    saved_[name] = platform::EnvironmentVariable(name);
  }
}

void EnvironmentGuard::Set(const std::string& name, const std::string& value) {
  Remember(name);
  SetVariable(name, value);
}

void EnvironmentGuard::Unset(const std::string& name) {
  Remember(name);
  SetVariable(name, std::nullopt);
}

void CopyProgram(const std::string& from, const std::string& to) {
  fs::copy_file(FsPath(from), FsPath(to), fs::copy_options::overwrite_existing);
  fs::permissions(FsPath(to), fs::perms::owner_all, fs::perm_options::add);
}

// The name is joined on directly, so the folder text has to end with a separator.
std::string SimulatorPath() {
#ifdef _WIN32
  return ProgramFolder() + "flashsim.exe";
#else
  return ProgramFolder() + "flashsim";
#endif
}

bool IsProcessRunning(long long processId) {
#ifdef _WIN32
  HANDLE process =
      OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(processId));
  if (process == nullptr) {
    return false;
  }
  DWORD code = 0;
  const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
  CloseHandle(process);
  return running;
#else
  // kill with no signal only asks; waitpid here would reap the child from under its owner.
  return kill(static_cast<pid_t>(processId), 0) == 0;
#endif
}

}  // namespace q73::test
