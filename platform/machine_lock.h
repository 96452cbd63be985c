// A lock that every process on this computer sees, whichever user runs it: a named mutex
// on Windows, a lock file in /tmp elsewhere. It is held until its owner ends, and a process
// that ends, however, lets it go.
//
//   MachineLock::Attempt attempt = MachineLock::TryTake("flashloader");
//   if (attempt.heldElsewhere) ... someone else holds it
//   attempt.lock: ours until it ends (nothing when the system offers no such lock)
//
// On Windows the lock belongs to the thread that took it: keep it on that thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/unique_handle.h"

namespace q73::platform {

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
};

}  // namespace q73::platform
