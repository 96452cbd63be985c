// The operating system's own error codes and its words for them.
#pragma once

#include <string>

namespace q73::platform {

// errno, or GetLastError on Windows: read it right after the call that failed.
unsigned long LastSystemError();

// The code for "that is a directory, not a file".
unsigned long IsADirectoryError();

// The code for "a burn holds that file": MoveIntoPlace refuses to replace it.
unsigned long FileHeldError();

// A readable description of an OS error code, in the system's language.
std::string SystemErrorText(unsigned long code);

}  // namespace q73::platform
