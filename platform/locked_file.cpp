#include "platform/locked_file.h"

#include "platform/file_system.h"

namespace q73::platform {

LockedFile LockedFile::Open(const std::string& path, IfMissing ifMissing, IfLocked ifLocked) {
  // Whoever replaces a locked file does so holding its lock, so a second look after ours is
  // taken sees the file that is there for good.
  for (int attempt = 0;; ++attempt) {
    LockedFile opened = OpenOnce(path, ifMissing, ifLocked);
    if (!opened.ok() || NamesSameFile(opened.file_, path) || attempt == 100) {
      return opened;
    }
  }
}

std::optional<std::string> LockedFile::ReadAt(std::uint64_t offset, size_t size) {
  if (!file_) {
    return std::nullopt;
  }
  return ReadBytesAt(file_, offset, size);
}

bool LockedFile::Append(std::string_view bytes) {
  if (!file_) {
    return false;
  }
  const std::optional<std::uint64_t> before = Size();
  if (!before) {
    return Failed();
  }
  if (WriteAtEnd(bytes)) {
    return true;
  }
  Failed();
  const unsigned long cause = error_;
  Truncate(*before);
  error_ = cause;  // Why the append failed, not whether the cut did.
  return false;
}

bool LockedFile::Flush() {
  return file_ && (FlushToDisk(file_) || Failed());
}

bool LockedFile::AppendFlushed(std::string_view bytes) {
  const std::optional<std::uint64_t> before = Size();
  if (!before || !Append(bytes)) {
    return false;
  }
  if (Flush()) {
    return true;
  }
  const unsigned long cause = error_;
  Truncate(*before);
  error_ = cause;
  return false;
}

}  // namespace q73::platform
