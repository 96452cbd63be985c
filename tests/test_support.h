// Small helpers shared by the tests: a scratch folder and whole-file reads and writes.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace q73::test {

// A new empty folder, removed with everything in it at the end of the test.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // The UTF-8 path of name inside the folder.
  std::string Path(const std::string& name) const;
  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
};

// A UTF-8 path as the standard library takes it.
std::filesystem::path FsPath(const std::string& path);

void WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);
bool Exists(const std::string& path);
// The names of the entries in a folder, sorted.
std::string ListFolder(const std::filesystem::path& folder);

// The second line a file error adds: the system's words for code.
std::string Reason(unsigned long code);

// The OS error codes of the faults the tests make real.
#ifdef _WIN32
inline constexpr unsigned long kFileNotFound = 2;    // ERROR_FILE_NOT_FOUND
inline constexpr unsigned long kFolderNotFound = 3;  // ERROR_PATH_NOT_FOUND
inline constexpr unsigned long kOpenedAFolder = 5;   // ERROR_ACCESS_DENIED
#else
inline constexpr unsigned long kFileNotFound = 2;    // ENOENT
inline constexpr unsigned long kFolderNotFound = 2;  // ENOENT
inline constexpr unsigned long kOpenedAFolder = 21;  // EISDIR
#endif

// The folder of the running test program, where the built programs and data lie.
std::string ProgramFolder();

}  // namespace q73::test

namespace q73::test {

// Sets or removes environment variables for this process and the programs it starts, and
// puts each back as it was when the guard ends, so no test leaks its settings into the next.
class EnvironmentGuard {
 public:
  EnvironmentGuard() = default;
  ~EnvironmentGuard();
  EnvironmentGuard(const EnvironmentGuard&) = delete;
  EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;

  void Set(const std::string& name, const std::string& value);
  void Unset(const std::string& name);

 private:
  void Remember(const std::string& name);
  std::map<std::string, std::optional<std::string>> saved_;
};

// Copies a built program to path, runnable.
void CopyProgram(const std::string& from, const std::string& to);

// The built device simulator, and its name with the system's program extension.
std::string SimulatorPath();

// Whether the process is there (on POSIX: running, or ended and not yet reaped).
bool IsProcessRunning(long long processId);

}  // namespace q73::test
