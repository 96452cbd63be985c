// A program's bytes fixed from their check to their run, so that what was hashed is what runs.
//
//   FixedProgram program = FixProgram(HoldForReading(path), path);
//   if (!program) ... LastSystemError() says why
//   hash program.file from its start, then run it: ProcessRequest::heldProgram = &program.file
//
// On Windows the held file is fixed already: held without write or delete sharing, nobody can
// change, replace, rename or remove it until the handle closes, and it is run by its name. The
// folders on its path are held as well, without delete sharing, so that nobody renames one of
// them and puts another program where the name leads. On Linux nothing stops whoever may write a
// file from rewriting it in place, whatever we hold, so its bytes are copied into a memory file
// sealed against every change (memfd_create, F_SEAL_WRITE, F_SEAL_GROW, F_SEAL_SHRINK,
// F_SEAL_SEAL), and that is what runs: machine code directly, a script (#!) by its interpreter,
// which reads the sealed copy as /proc/self/fd/N.
#pragma once

#include <string>
#include <vector>

#include "platform/unique_handle.h"

namespace q73::platform {

struct FixedProgram {
  UniqueHandle file;                  // What is hashed and what runs.
  std::vector<UniqueHandle> folders;  // Windows: the folders on its path, held until the end.
  explicit operator bool() const { return static_cast<bool>(file); }
};

// The program at path as it will run, from the file HoldForReading opened there; nothing when it
// cannot be fixed (a read error, no memory, a folder that cannot be held). On Linux the memory
// file bears the program's file name, so that the running program is known by it
// (/memfd:flashloader.exe).
FixedProgram FixProgram(UniqueHandle held, const std::string& path);

// Whether file is a program FixProgram copied, which the runner runs from the handle itself.
bool IsFixedProgram(const UniqueHandle& file);

}  // namespace q73::platform
