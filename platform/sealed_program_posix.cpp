#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/sealed_program.h"

namespace q73::platform {

namespace {

constexpr int kSeals = F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL;

// Executable whatever vm.memfd_noexec says (MFD_EXEC, Linux 6.3); older kernels know no such
// flag, and their memory files are executable anyway.
constexpr unsigned kExecutable = 0x0010U;

UniqueHandle NewMemoryFile(const std::string& name) {
  const unsigned flags = MFD_CLOEXEC | MFD_ALLOW_SEALING;
  UniqueHandle file(memfd_create(name.c_str(), flags | kExecutable));
  if (!file && errno == EINVAL) {
    file = UniqueHandle(memfd_create(name.c_str(), flags));
  }
  // Never one of the standard descriptors, which the program gets as its input and output.
  if (file && file.get() <= STDERR_FILENO) {
    file = UniqueHandle(fcntl(file.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
  }
  return file;
}

// Owned by root and writable by no group or other: nobody else may change it.
bool RootsAlone(const UniqueHandle& handle) {
  struct stat info {};
  return fstat(handle.get(), &info) == 0 && info.st_uid == 0 &&
         (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The entry name in folder, opened as it is, never through a link; link gets its path when it
// is one. Nothing, with errno, when it cannot be opened.
UniqueHandle OpenEntry(const UniqueHandle& folder, const std::string& walked,
                       const std::string& name, bool isFolder, std::string& link) {
  struct stat info {};
  if (fstatat(folder.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return {};
  }
  if (S_ISLNK(info.st_mode)) {
    link = walked + name;
    return {};
  }
  // O_NOFOLLOW: had it become a link since, the open fails rather than follow it.
  const int flags = isFolder ? O_PATH | O_DIRECTORY : O_RDONLY | O_NONBLOCK;
  return UniqueHandle(openat(folder.get(), name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC));
}

// The sealed copy of what held holds.
UniqueHandle SealedCopy(const UniqueHandle& held, const std::string& name) {
  UniqueHandle copy = NewMemoryFile(name);
  if (!copy) {
    return {};
  }
  char buffer[64 * 1024];
  for (;;) {
    const std::ptrdiff_t read = ReadSome(held, buffer, sizeof buffer);
    if (read < 0) {
      return {};
    }
    if (read == 0) {
      break;
    }
    if (!WriteAll(copy, buffer, static_cast<size_t>(read))) {
      return {};
    }
  }
  if (fcntl(copy.get(), F_ADD_SEALS, kSeals) != 0 || !Rewind(copy)) {
    return {};
  }
  return copy;
}

}  // namespace

FixedProgram FixProgram(const std::string& path) {
  FixedProgram fixed;
  if (path.empty() || path.front() != '/' || path.back() == '/') {
    errno = EINVAL;
    return fixed;
  }
  // From the root down, each folder opened through the one above it.
  UniqueHandle folder(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  bool rootsAlone = folder && RootsAlone(folder);
  std::string walked = "/";
  size_t start = 1;
  for (size_t end = path.find('/', start); end != std::string::npos;
       start = end + 1, end = path.find('/', start)) {
    const std::string name = path.substr(start, end - start);
    if (name.empty() || name == ".") {
      continue;
    }
    UniqueHandle next = OpenEntry(folder, walked, name, true, fixed.link);
    if (!next) {
      return fixed;
    }
    rootsAlone = rootsAlone && RootsAlone(next);
    folder = std::move(next);
    walked += name + "/";
  }
  const std::string name = path.substr(start);
  const UniqueHandle held = OpenEntry(folder, walked, name, false, fixed.link);
  struct stat info {};
  if (!held || fstat(held.get(), &info) != 0) {
    return fixed;
  }
  if (!S_ISREG(info.st_mode)) {
    errno = S_ISDIR(info.st_mode) ? EISDIR : EACCES;
    return fixed;
  }
  fixed.administratorsOnly = rootsAlone && RootsAlone(held);
  fixed.file = SealedCopy(held, name);
  return fixed;
}

bool IsFixedProgram(const UniqueHandle& file) {
  const int seals = file ? fcntl(file.get(), F_GET_SEALS) : -1;  // -1 for a file on disk.
  return seals >= 0 && (seals & kSeals) == kSeals;
}

}  // namespace q73::platform
