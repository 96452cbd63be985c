// A lock that every process on this computer sees, whichever user runs it: a named mutex
// on Windows, a lock file elsewhere. It is held until its owner ends, and a process that
// ends, however, lets it go.
//
//   MachineLock::Attempt attempt = MachineLock::TryTake("flashloader");
//   if (attempt.heldElsewhere) ... someone else holds it
//   attempt.lock: ours until it ends (nothing when the system offers no such lock)
//
// On Windows the lock belongs to the thread that took it: keep it on that thread.
//
// On Linux the lock file is NAME.lock in /var/lib/q73fit when the administrator made that
// folder: then only a folder and a file of the administrator's count (owned by root, the folder
// writable by nobody else), so no other account can make, replace or remove the file, and
// whoever may not read it (its mode and group, as the administrator sets them) cannot hold it.
// Without that folder it is /tmp/q73fit-NAME.lock, made by the first who needs it, and only a
// file of the administrator's or of this account is used: in /tmp nobody else can remove or
// replace those, so no two processes ever both take the lock; one of another account is refused
// (it could remove it from under a burn), and says whose it is. Once the lock is taken, the
// path must still lead to the file locked: one removed or replaced meanwhile is opened again.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/unique_handle.h"

namespace q73::platform {

struct MachineLockFolders;

class MachineLock {
 public:
  struct Attempt;
  // Takes the lock without waiting.
  static Attempt TryTake(std::string_view name);

  MachineLock(MachineLock&& other) noexcept = default;
  MachineLock& operator=(MachineLock&& other) noexcept = default;
  ~MachineLock();

 private:
  explicit MachineLock(UniqueHandle handle) : handle_(std::move(handle)) {}
#ifndef _WIN32
  friend Attempt TryTakeMachineLock(std::string_view name, const MachineLockFolders& folders);
#endif
  UniqueHandle handle_;
};

struct MachineLock::Attempt {
  std::optional<MachineLock> lock;
  bool heldElsewhere = false;
  unsigned long error = 0;  // Neither taken nor held elsewhere: the OS error code.
  std::string place;        // The lock file, or the mutex's name: for a message.
  // Not taken, and not held elsewhere: the lock file is no lock file (a link, a pipe, a
  // folder); error is then 0.
  bool notALockFile = false;
  // Not taken: the lock file or its folder is one that another account could remove or replace
  // while it is held (foreignOwner: the account that owns the file, -1 when it is the folder);
  // error is then 0.
  bool untrusted = false;
  long long foreignOwner = -1;
};

#ifndef _WIN32
// Where the lock files lie: the administrator's folder, when it is there, and the shared one.
struct MachineLockFolders {
  std::string administrator = "/var/lib/q73fit";
  std::string shared = "/tmp";
};
// TryTake with other folders (the tests'); the file's name is NAME.lock in the administrator's
// folder, q73fit-NAME.lock in the shared one.
MachineLock::Attempt TryTakeMachineLock(std::string_view name, const MachineLockFolders& folders);
#endif

}  // namespace q73::platform
