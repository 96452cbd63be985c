#include "platform/paths.h"

#include <filesystem>
#include <system_error>

#include "platform/system_error.h"

namespace q73::platform {

namespace {

bool IsSeparator(char c) {
#ifdef _WIN32
  return c == '\\' || c == '/';
#else
  return c == '/';
#endif
}

}  // namespace

std::string DirectoryOf(std::string_view path) {
  // Only the system's own separator counts, as the executable path always uses it.
  const size_t last = path.rfind(kPathSeparator);
  if (last == std::string_view::npos) {
    return {};
  }
  return std::string(path.substr(0, last + 1));
}

std::string FileNameOf(std::string_view path) {
  const size_t separator = path.find_last_of("\\/");
  return std::string(separator == std::string_view::npos ? path : path.substr(separator + 1));
}

std::string FileStem(std::string_view path) {
  size_t start = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    if (IsSeparator(path[i])) {
      start = i + 1;
    }
  }
  std::string_view name = path.substr(start);
  const size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && dot > 0) {
    name = name.substr(0, dot);
  }
  return std::string(name);
}

bool IsInFolder(const std::string& path, const std::string& folder) {
  const auto fsPath = [](const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
  };
  const std::filesystem::path target = fsPath(folder);
  std::error_code error;
  std::filesystem::path at = std::filesystem::absolute(fsPath(path), error).parent_path();
  for (int depth = 0; !error && !at.empty() && depth < 256; ++depth) {
    if (std::filesystem::equivalent(at, target, error) && !error) {
      return true;
    }
    error.clear();
    const std::filesystem::path up = at.parent_path();
    if (up == at) {
      break;
    }
    at = up;
  }
  return false;
}

std::optional<std::string> ProgramFolder() {
  const std::optional<std::string> program = ExecutablePath();
  if (!program) {
    return std::nullopt;
  }
  return DirectoryOf(*program);
}

bool CreateFolders(const std::string& folder, unsigned long* error) {
  // Each folder on the way, from the top down; those that are there already stay. The cause
  // of a failure is the first folder below the last one that is there: the folders below it
  // only fail for want of it. (\\server alone is no folder, yet \\server\share is.)
  std::optional<unsigned long> cause;
  for (size_t end = 1; end <= folder.size(); ++end) {
    if (end == folder.size() || (IsSeparator(folder[end]) && !IsSeparator(folder[end - 1]))) {
      const std::string level = folder.substr(0, end);
      if (CreateFolder(level)) {
        cause.reset();
        continue;
      }
      const unsigned long why = LastSystemError();
      if (IsDirectory(level)) {
        cause.reset();
      } else if (!cause) {
        cause = why;
      }
    }
  }
  if (IsDirectory(folder)) {
    return true;
  }
  if (error != nullptr) {
    *error = cause.value_or(LastSystemError());
  }
  return false;
}

bool IsAbsolutePath(std::string_view path) {
#ifdef _WIN32
  // C:\dir or \\server\share; a lone \dir depends on the current drive.
  if (path.size() >= 3 && path[1] == ':' && IsSeparator(path[2])) {
    return true;
  }
  return path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]);
#else
  return !path.empty() && path[0] == '/';
#endif
}

}  // namespace q73::platform
