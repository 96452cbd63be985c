// Memory the program has freed goes back to the system: a report of a whole period frees the
// lines it counted before it writes its file, and without this the process would still hold
// them while the file is made (the C library keeps freed memory for its own later use).
#pragma once

namespace q73::platform {

void ReturnFreedMemory();

}  // namespace q73::platform
