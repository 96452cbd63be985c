/*
 * Closes the owned handle with the platform's own call.
 */
#include "platform/unique_handle.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace q73::platform {

// Release empties the owner before the close, so no handle is closed twice.
bool UniqueHandle::Reset() {
  if (handle_ == kNone) {
    return true;
  }
#ifdef _WIN32
  return CloseHandle(Release()) != 0;
#else
  return close(Release()) == 0;
#endif
}

}  // namespace q73::platform
