/*
 * Has the C runtime hand its heap's unused memory back to Windows.
 */
#include <malloc.h>

#include "platform/freed_memory.h"

namespace q73::platform {

void ReturnFreedMemory() {
  _heapmin();
}

}  // namespace q73::platform
