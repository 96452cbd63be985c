#include "platform/freed_memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace q73::platform {

void ReturnFreedMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);  // Every arena's free pages, not only the top of the heap.
#endif
}

}  // namespace q73::platform
