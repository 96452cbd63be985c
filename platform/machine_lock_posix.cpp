#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/machine_lock.h"

namespace q73::platform {

namespace {

constexpr uid_t kAdministrator = 0;

// Whether nobody but the administrator can add, replace or remove the files of folder: it is
// the administrator's and writable by nobody else, or it is sticky (as /tmp), where each may
// only remove what is their own.
bool FolderKeepsOthersOut(const std::string& folder, bool stickyWillDo) {
  struct stat info {};
  return lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
         info.st_uid == kAdministrator &&
         ((info.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (stickyWillDo && (info.st_mode & S_ISVTX)));
}

// The lock file, opened for reading (flock needs no more) and, when allowed, made by whoever
// needs it first, readable by all. A link is never followed, a pipe never waited on, and only
// a regular file is a lock file: anything else in its place is refused, never worked around.
UniqueHandle OpenLockFile(const std::string& path, bool mayCreate, struct stat& info,
                          MachineLock::Attempt& attempt) {
  constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  for (int tries = 0; tries < 5; ++tries) {
    UniqueHandle file(open(path.c_str(), kFlags));
    if (!file && errno == ENOENT && mayCreate) {
      file = UniqueHandle(open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0644));
      if (!file && errno == EEXIST) {
        continue;  // Made by someone else meanwhile: open theirs.
      }
      if (file) {
        fchmod(file.get(), 0644);  // Whatever the umask: others must be able to open it.
      }
    }
    if (!file) {
      attempt.notALockFile = errno == ELOOP;  // O_NOFOLLOW met a link.
      attempt.error = attempt.notALockFile ? 0 : static_cast<unsigned long>(errno);
      return file;
    }
    if (fstat(file.get(), &info) != 0) {
      attempt.error = static_cast<unsigned long>(errno);
      return {};
    }
    if (!S_ISREG(info.st_mode)) {
      attempt.notALockFile = true;
      return {};
    }
    return file;
  }
  attempt.error = EEXIST;
  return {};
}

}  // namespace

MachineLock::Attempt TryTakeMachineLock(std::string_view name, const MachineLockFolders& folders) {
  MachineLock::Attempt attempt;
  struct stat folder {};
  // The administrator's folder, once made, is the only place: nobody else can make it.
  const bool administrators = lstat(folders.administrator.c_str(), &folder) == 0;
  attempt.place = administrators ? folders.administrator + "/" + std::string(name) + ".lock"
                                 : folders.shared + "/q73fit-" + std::string(name) + ".lock";
  if (!FolderKeepsOthersOut(administrators ? folders.administrator : folders.shared,
                            /*stickyWillDo=*/!administrators)) {
    attempt.untrusted = true;
    return attempt;
  }
  for (int tries = 0; tries < 5; ++tries) {
    struct stat info {};
    // In the administrator's folder only the administrator makes the file.
    UniqueHandle file =
        OpenLockFile(attempt.place, !administrators || geteuid() == kAdministrator, info, attempt);
    if (!file) {
      return attempt;
    }
    // Only a file nobody else can remove or replace while it is held: the administrator's, or,
    // in the shared folder, this account's own.
    if (info.st_uid != kAdministrator && (administrators || info.st_uid != geteuid())) {
      attempt.untrusted = true;
      attempt.foreignOwner = info.st_uid;
      return attempt;
    }
    while (flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno != EINTR) {
        attempt.heldElsewhere = errno == EWOULDBLOCK;
        attempt.error = static_cast<unsigned long>(errno);
        return attempt;
      }
    }
    // Taken: the path must still lead to it, or another file stands there now that others
    // would lock instead.
    struct stat now {};
    if (lstat(attempt.place.c_str(), &now) == 0 && now.st_dev == info.st_dev &&
        now.st_ino == info.st_ino) {
      attempt.lock = MachineLock(std::move(file));
      return attempt;
    }
  }
  attempt.error = ESTALE;
  return attempt;
}

MachineLock::Attempt MachineLock::TryTake(std::string_view name) {
  return TryTakeMachineLock(name, MachineLockFolders{});
}

MachineLock::~MachineLock() = default;  // Closing the file lets the lock go.

}  // namespace q73::platform
