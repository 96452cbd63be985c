#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/machine_lock.h"

namespace q73::platform {

namespace {

// The lock file, made by whoever needs it first and readable by all: flock needs no write
// access. /tmp is sticky, so nobody can swap another file in under our name; a link is
// never followed.
UniqueHandle OpenLockFile(const std::string& path) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    UniqueHandle file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (file || errno != ENOENT) {
      return file;
    }
    file = UniqueHandle(
        open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (file) {
      fchmod(file.get(), 0644);  // Whatever the umask: others must be able to open it.
      return file;
    }
    if (errno != EEXIST) {
      return file;
    }
  }
  return {};
}

}  // namespace

MachineLock::Attempt MachineLock::TryTake(std::string_view name) {
  Attempt attempt;
  UniqueHandle file = OpenLockFile("/tmp/q73fit-" + std::string(name) + ".lock");
  if (!file) {
    attempt.error = static_cast<unsigned long>(errno);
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
