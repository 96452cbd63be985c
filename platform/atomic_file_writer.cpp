#include "platform/atomic_file_writer.h"

#include "platform/file_system.h"
#include "platform/paths.h"

namespace q73::platform {

bool AtomicFileWriter::Create(const std::string& path) {
  Discard();
  if (IsDirectory(path)) {
    return false;
  }
  std::optional<NewFile> created = CreateFileBeside(path);
  if (!created) {
    return false;
  }
  file_ = std::move(created->handle);
  temporaryPath_ = std::move(created->path);
  path_ = path;
  return true;
}

bool AtomicFileWriter::Write(const void* data, size_t size) {
  return file_ && WriteAll(file_, data, size);
}

bool AtomicFileWriter::Commit() {
  if (!file_) {
    return false;
  }
  const bool flushed = FlushToDisk(file_);
  const bool closed = file_.Reset();
  if (!flushed || !closed || !MoveIntoPlace(temporaryPath_, path_)) {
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
