#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/machine_lock.h"

namespace q73::platform {

namespace {

// The lock file, made by whoever needs it first, readable by all (flock needs no write
// access). A link is never followed, a pipe never waited on, and only a regular file is a
// lock file: anything else in its place is refused, never worked around.
UniqueHandle OpenLockFile(const std::string& path, bool& notALockFile) {
  constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  for (int attempt = 0; attempt < 5; ++attempt) {
    UniqueHandle file(open(path.c_str(), kFlags));
    if (!file && errno == ENOENT) {
      file = UniqueHandle(open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0644));
      if (!file && errno == EEXIST) {
        continue;  // Made by someone else meanwhile: open theirs.
      }
      if (file) {
        fchmod(file.get(), 0644);  // Whatever the umask: others must be able to open it.
      }
    }
    if (!file) {
      notALockFile = errno == ELOOP;  // O_NOFOLLOW met a link.
      return file;
    }
    struct stat info {};
    if (fstat(file.get(), &info) != 0) {
      return {};
    }
    if (!S_ISREG(info.st_mode)) {
      notALockFile = true;
      return {};
    }
    return file;
  }
  return {};
}

}  // namespace

MachineLock::Attempt MachineLock::TryTake(std::string_view name) {
  Attempt attempt;
  attempt.place = "/tmp/q73fit-" + std::string(name) + ".lock";
  UniqueHandle file = OpenLockFile(attempt.place, attempt.notALockFile);
  if (!file) {
    attempt.error = attempt.notALockFile ? 0 : static_cast<unsigned long>(errno);
    return attempt;
  }
  while (flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno != EINTR) {
      attempt.heldElsewhere = errno == EWOULDBLOCK;
      attempt.error = static_cast<unsigned long>(errno);
      return attempt;
    }
  }
  attempt.lock = MachineLock(std::move(file));
  return attempt;
}

MachineLock::~MachineLock() = default;  // Closing the file lets the lock go.

}  // namespace q73::platform
