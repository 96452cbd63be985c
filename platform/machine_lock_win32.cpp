#include <windows.h>

#include "platform/machine_lock.h"
#include "platform/utf16_win32.h"

namespace q73::platform {

MachineLock::Attempt MachineLock::TryTake(std::string_view name) {
  // Global\: one object for every session of the computer, not one per logged-on user.
  const std::wstring fullName = L"Global\\Q73_Fit." + Widen(name);
  UniqueHandle mutex(CreateMutexW(nullptr, FALSE, fullName.c_str()));
  Attempt attempt;
  attempt.place = Narrow(fullName);
  if (!mutex) {
    // Made by another user, who holds it: the object lives only while someone has it open.
    attempt.error = GetLastError();
    attempt.heldElsewhere = attempt.error == ERROR_ACCESS_DENIED;
    return attempt;
  }
  const DWORD waited = WaitForSingleObject(mutex.get(), 0);
  // Abandoned: its last holder ended without letting go, and it is ours now.
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
    attempt.lock = MachineLock(std::move(mutex));
  } else if (waited == WAIT_TIMEOUT) {
    attempt.heldElsewhere = true;
  } else {
    attempt.error = GetLastError();
  }
  return attempt;
}

MachineLock::~MachineLock() {
  if (handle_) {
    ReleaseMutex(handle_.get());
  }
}

}  // namespace q73::platform
