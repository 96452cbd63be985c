/*
 * Asks a POSIX system for paths, folders, environment values and error texts, and passes its bytes
 * on as they come, with no conversion. Failed lookups give an empty optional or false, and the
 * cause of a failed call stays in errno for LastSystemError to fetch. The folder lookups build on
 * EnvironmentVariable and end their result with a slash, so a caller can append a name directly.
 */
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/paths.h"
#include "platform/system_error.h"

namespace q73::platform {

std::optional<std::string> ExecutablePath() {
  std::vector<char> buffer(PATH_MAX);
  for (;;) {
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) {
      return std::nullopt;
    }
    // readlink cuts a long path without saying so, so a result that fills the buffer counts as
    // cut: 4096 bytes in 4096 means another try with 8192.
    if (static_cast<size_t>(length) < buffer.size()) {
      return std::string(buffer.data(), static_cast<size_t>(length));
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::optional<std::string> CurrentDirectory() {
  // Given no buffer, getcwd allocates one that fits; it is ours to release with free once copied.
  char* directory = getcwd(nullptr, 0);
  if (directory == nullptr) {
    return std::nullopt;
  }
  std::string result(directory);
  free(directory);
  return result;
}

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string TemporaryFolder() {
  std::string folder = EnvironmentVariable("TMPDIR").value_or("/tmp");
  if (folder.empty() || !IsAbsolutePath(folder)) {
    folder = "/tmp";
  }
  return folder.back() == '/' ? folder : folder + "/";
}

bool IsExistingFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool CreateFolder(const std::string& folder) {
  return mkdir(folder.c_str(), 0777) == 0;
}

bool IsRunnableFile(const std::string& path) {
  struct stat info {};
  // The regular-file test comes first because X_OK on a directory means it may be searched, not
  // run.
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::optional<std::string> EnvironmentVariable(const std::string& name) {
  const char* value = getenv(name.c_str());
  if (value == nullptr) {
    return std::nullopt;
  }
  return std::string(value);
}

std::optional<std::string> UserDataHome() {
  std::optional<std::string> home = EnvironmentVariable("XDG_DATA_HOME");
  if (!home || !IsAbsolutePath(*home)) {  // The XDG rule: a relative value is ignored.
    const std::optional<std::string> user = EnvironmentVariable("HOME");
    if (!user || user->empty()) {
      return std::nullopt;
    }
    home = *user + "/.local/share";
  }
  if (home->back() != '/') {
    home->push_back('/');
  }
  return home;
}

std::optional<std::string> DocumentsFolder() {
  const std::optional<std::string> home = EnvironmentVariable("HOME");
  std::optional<std::string> folder = EnvironmentVariable("XDG_DOCUMENTS_DIR");
  // The variable counts only when it names an existing folder; HOME need not be usable then.
  if (!folder || !IsAbsolutePath(*folder) || !IsDirectory(*folder)) {
    if (!home || !IsAbsolutePath(*home)) {
      return std::nullopt;
    }
    folder = IsDirectory(*home + "/Documents") ? *home + "/Documents" : *home;
  }
  if (folder->back() != '/') {
    folder->push_back('/');
  }
  return folder;
}

// Any later library call may overwrite errno, so ask straight after the failure.
unsigned long LastSystemError() {
  return static_cast<unsigned long>(errno);
}

unsigned long IsADirectoryError() {
  return EISDIR;
}

unsigned long FileHeldError() {
  return EWOULDBLOCK;
}

std::string SystemErrorText(unsigned long code) {
  return strerror(static_cast<int>(code));
}

}  // namespace q73::platform
