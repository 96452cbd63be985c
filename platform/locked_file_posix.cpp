/*
 * Carries out LockedFile's system calls with flock() on the open file. OpenOnce() makes a single
 * attempt, which Open() repeats when the path has come to name another file. Writes rely on
 * O_APPEND, while LastByte() and ReadAll() use pread() with explicit offsets, so neither depends
 * on a shared file position. Fail() and Failed() take their code from errno, so they must directly
 * follow the call that failed.
 */
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_system.h"
#include "platform/locked_file.h"

namespace q73::platform {

LockedFile LockedFile::OpenOnce(const std::string& path, IfMissing ifMissing, IfLocked ifLocked) {
  LockedFile opened;
  const int create = ifMissing == IfMissing::kCreate ? O_CREAT : 0;
  opened.file_ = UniqueHandle(open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC | create, 0666));
  if (!opened.file_) {
    opened.error_ = static_cast<unsigned long>(errno);
    return opened;
  }
  const int how = ifLocked == IfLocked::kWait ? LOCK_EX : LOCK_EX | LOCK_NB;
  while (flock(opened.file_.get(), how) != 0) {
    if (errno != EINTR) {
      opened.lockedElsewhere_ = errno == EWOULDBLOCK;
      opened.Fail();
      break;
    }
  }
  return opened;
}

LockedFile::~LockedFile() = default;  // Closing the file lets the lock go.

bool LockedFile::Fail() {
  // Saved first: closing the file in Reset() could change errno.
  error_ = static_cast<unsigned long>(errno);
  file_.Reset();
  return false;
}

bool LockedFile::Failed() {
  error_ = static_cast<unsigned long>(errno);
  return false;
}

bool LockedFile::WriteAtEnd(std::string_view bytes) {
  return WriteAll(file_, bytes.data(), bytes.size()) || Failed();
}

bool LockedFile::Truncate(std::uint64_t size) {
  if (!file_) {
    return false;
  }
  while (ftruncate(file_.get(), static_cast<off_t>(size)) != 0) {
    if (errno != EINTR) {
      return Failed();
    }
  }
  // A cut that cannot be flushed to disk counts as failed.
  return Flush();
}

std::optional<std::uint64_t> LockedFile::Size() {
  struct stat info {};
  if (!file_ || fstat(file_.get(), &info) != 0) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(info.st_size);
}

std::optional<char> LockedFile::LastByte() {
  const std::optional<std::uint64_t> size = Size();
  char byte = 0;
  // An empty file stops here, before *size - 1 would wrap round to the largest 64-bit number.
  if (!size || *size == 0 || pread(file_.get(), &byte, 1, static_cast<off_t>(*size - 1)) != 1) {
    return std::nullopt;
  }
  return byte;
}

std::optional<std::string> LockedFile::ReadAll() {
  if (!file_) {
    return std::nullopt;
  }
  std::string bytes;
  char block[64 * 1024];
  // Reads until pread() returns 0, not up to a size taken beforehand: 150,000 bytes can come as
  // 65,536, 65,536 and 18,928, then 0.
  for (off_t offset = 0;;) {
    const ssize_t count = pread(file_.get(), block, sizeof block, offset);
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count < 0) {
      return std::nullopt;
    }
    if (count == 0) {
      return bytes;
    }
    bytes.append(block, static_cast<size_t>(count));
    offset += count;
  }
}

}  // namespace q73::platform
