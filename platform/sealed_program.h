// A program's bytes fixed from their check to their run, so that what was hashed is what runs.
//
//   FixedProgram program = FixProgram(path);
//   if (!program) ... program.link names a link on its path, or LastSystemError() says why
//   hash program.file from its start, then run it: ProcessRequest::heldProgram = &program.file
//
// Its path is walked from the root down, each folder held as it is reached: a link anywhere on
// it (a junction, a symbolic link, another reparse point) is refused, never followed, as it
// could lead the name elsewhere at any time. On Windows each folder is held without delete
// sharing, so that nobody renames one of them and puts another program where the name leads,
// and the file itself without write or delete sharing: nobody can change, replace, rename or
// remove it until the handles close, and it is run by its name. On Linux nothing stops whoever
// may write a file from rewriting it in place, whatever we hold, so its bytes are copied into a
// memory file sealed against every change (memfd_create, F_SEAL_WRITE, F_SEAL_GROW,
// F_SEAL_SHRINK, F_SEAL_SEAL), and that is what runs: machine code directly, a script (#!) by
// its interpreter, which reads the sealed copy as /proc/self/fd/N.
#pragma once

#include <string>
#include <vector>

#include "platform/unique_handle.h"

namespace q73::platform {

struct FixedProgram {
  UniqueHandle file;                  // What is hashed and what runs.
  std::vector<UniqueHandle> folders;  // Windows: the folders on its path, held until the end.
  // When it was refused for one: the folder or file on its path that is a link.
  std::string link;
  // Whether nobody but the administrators may change the file or its folder: on Windows as
  // their owners and access lists say (only Administrators, SYSTEM and TrustedInstaller may
  // write); on POSIX the file, its folder and every folder above it owned by root and
  // writable by no group or other. A program anyone else may change is only what it is called.
  bool administratorsOnly = false;
  explicit operator bool() const { return static_cast<bool>(file); }
};

// The program at path (a full path) as it will run; nothing when it cannot be fixed (a link on
// its path, a read error, no memory, a folder that cannot be held). On Linux the memory file
// bears the program's file name, so that the running program is known by it
// (/memfd:flashloader.exe).
FixedProgram FixProgram(const std::string& path);

// Whether file is a program FixProgram copied, which the runner runs from the handle itself.
bool IsFixedProgram(const UniqueHandle& file);

}  // namespace q73::platform
