/*
 * Implements the writer with POSIX calls: mkostemp makes the temporary file, write fills it, and
 * fsync, close and rename put it in place. An open descriptor and a non-empty temporary path mark
 * what Discard still has to clean up, so each step clears them once they no longer apply.
 */
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/atomic_file_writer.h"
#include "platform/paths.h"

namespace q73::platform {

namespace {

// The mode a plain new file would get, or that of the file being replaced.
mode_t ModeForNewFile(const std::string& path) {
  struct stat existing {};
  if (stat(path.c_str(), &existing) == 0) {
    return existing.st_mode & 07777;
  }
  // The mask can be read only by setting it, so it is put back at once. With a mask of 022 the
  // result is 0644.
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

void SyncDirectoryOf(const std::string& path) {
  std::string directory = DirectoryOf(path);
  if (directory.empty()) {
    directory = ".";
  }
  const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);  // Best effort: the rename itself has already succeeded.
    close(fd);
  }
}

}  // namespace

AtomicFileWriter::~AtomicFileWriter() {
  Discard();
}

bool AtomicFileWriter::Create(const std::string& path) {
  Discard();
  if (IsDirectory(path)) {
    return false;
  }
  // In the target's own folder, so that rename stays within one file system.
  std::string pattern = path + ".tmp-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  // mkostemp creates the file with mode 0600, which the target would otherwise end up with.
  fchmod(fd, ModeForNewFile(path));
  fd_ = fd;
  path_ = path;
  temporaryPath_ = name.data();
  return true;
}

bool AtomicFileWriter::Write(const void* data, size_t size) {
  if (fd_ < 0) {
    return false;
  }
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t count = write(fd_, bytes, size);
    if (count < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    // write may take fewer bytes than asked, so the loop goes on from where it stopped.
    bytes += count;
    size -= static_cast<size_t>(count);
  }
  return true;
}

bool AtomicFileWriter::Commit() {
  if (fd_ < 0) {
    return false;
  }
  const bool synced = fsync(fd_) == 0;
  const bool closed = close(fd_) == 0;
  // Cleared even when close failed, so that Discard does not close the same number again.
  fd_ = -1;
  if (!synced || !closed || rename(temporaryPath_.c_str(), path_.c_str()) != 0) {
    Discard();
    return false;
  }
  temporaryPath_.clear();
  // Syncing the file does not cover its directory entry; this asks for the new name to reach the
  // disk too.
  SyncDirectoryOf(path_);
  return true;
}

void AtomicFileWriter::Discard() {
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  if (!temporaryPath_.empty()) {
    unlink(temporaryPath_.c_str());
    temporaryPath_.clear();
  }
}

}  // namespace q73::platform
