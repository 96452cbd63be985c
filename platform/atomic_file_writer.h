// Writes a file so that readers only ever see the old content or the whole new one.
//
//   AtomicFileWriter out;
//   if (!out.Create(path)) ...;        // a temporary file beside path
//   out.Write(bytes, n) ...;           // as often as needed
//   if (!out.Commit()) ...;            // flushed to disk, then put in place of path
//
// Until Commit succeeds, an existing file at path is left as it was; a writer that is
// destroyed or discarded before that removes its temporary file.
#pragma once

#include <cstddef>
#include <string>

#include "platform/unique_handle.h"

namespace q73::platform {

class AtomicFileWriter {
 public:
  AtomicFileWriter() = default;
  ~AtomicFileWriter() { Discard(); }
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  // False when the folder does not take a new file, or path names a directory.
  bool Create(const std::string& path);
  bool Write(const void* data, size_t size);
  // kUnlessHeld refuses to replace a file held for a burn (MoveIntoPlace); kOverLocks replaces
  // a file whatever locks of ours are on it (MoveOver), for a file its own lock guards.
  enum class Replacing { kUnlessHeld, kOverLocks };
  bool Commit(Replacing replacing = Replacing::kUnlessHeld);
  void Discard();

  // Why the last call that returned false failed: an OS error code.
  unsigned long error() const { return error_; }

 private:
  std::string path_;
  std::string temporaryPath_;
  UniqueHandle file_;
  unsigned long error_ = 0;
};

}  // namespace q73::platform
