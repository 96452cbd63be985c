// A program's bytes fixed from their check to their run, so that what was hashed is what runs.
//
//   UniqueHandle program = FixProgram(HoldForReading(path), FileNameOf(path));
//   if (!program) ... LastSystemError() says why
//   hash it from its start, then run it: ProcessRequest::heldProgram = &program
//
// On Windows the held file is fixed already: held without write or delete sharing, nobody can
// change, replace, rename or remove it until the handle closes, and it is run by its name. On
// Linux nothing stops whoever may write a file from rewriting it in place, whatever we hold, so
// its bytes are copied into a memory file sealed against every change (memfd_create, F_SEAL_WRITE,
// F_SEAL_GROW, F_SEAL_SHRINK, F_SEAL_SEAL), and that is what runs: machine code directly, a
// script (#!) by its interpreter, which reads the sealed copy as /proc/self/fd/N.
#pragma once

#include <string>

#include "platform/unique_handle.h"

namespace q73::platform {

// The program as it will run, from the file HoldForReading opened; nothing when it cannot be
// fixed (a read error, no memory). On Linux the memory file bears the program's file name, so
// that the running program is known by it (/memfd:flashloader.exe).
UniqueHandle FixProgram(UniqueHandle held, const std::string& fileName);

// Whether file is a program FixProgram fixed, which the runner runs from the handle itself.
bool IsFixedProgram(const UniqueHandle& file);

}  // namespace q73::platform
