/*
 * Carries new content from a temporary file beside the target to the target's name, with the
 * system calls left to the platform helpers. A failing step stores its error code for the caller.
 */
#include "platform/atomic_file_writer.h"

#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/system_error.h"

namespace q73::platform {

bool AtomicFileWriter::Create(const std::string& path) {
  Discard();
  if (IsDirectory(path)) {
    error_ = IsADirectoryError();
    return false;
  }
  std::optional<NewFile> created = CreateFileBeside(path);
  if (!created) {
    error_ = LastSystemError();
    return false;
  }
  file_ = std::move(created->handle);
  temporaryPath_ = std::move(created->path);
  path_ = path;
  return true;
}

bool AtomicFileWriter::Write(const void* data, size_t size) {
  if (!file_ || !WriteAll(file_, data, size)) {
    error_ = LastSystemError();
    return false;
  }
  return true;
}

bool AtomicFileWriter::Commit(Replacing replacing) {
  if (!file_) {
    return false;
  }
  // The order matters: content reaches the disk, the handle closes, and then the name changes. The
  // first failure skips the rest, so an unflushed file does not replace the target.
  const bool done = FlushToDisk(file_) && file_.Reset() &&
                    (replacing == Replacing::kUnlessHeld ? MoveIntoPlace(temporaryPath_, path_)
                                                         : MoveOver(temporaryPath_, path_));
  if (!done) {
    // Read before Discard, whose own system calls could overwrite the code.
    error_ = LastSystemError();
    Discard();
    return false;
  }
  temporaryPath_.clear();
  return true;
}

void AtomicFileWriter::Discard() {
  file_.Reset();
  if (!temporaryPath_.empty()) {
    RemoveFile(temporaryPath_);
    temporaryPath_.clear();
  }
}

}  // namespace q73::platform
