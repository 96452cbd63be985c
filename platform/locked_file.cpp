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
  return file_ && (WriteAll(file_, bytes.data(), bytes.size()) || Fail());
}

bool LockedFile::Flush() {
  return file_ && (FlushToDisk(file_) || Fail());
}

}  // namespace q73::platform
