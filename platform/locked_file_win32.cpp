#include <windows.h>

#include "platform/file_system.h"
#include "platform/locked_file.h"
#include "platform/utf16_win32.h"

namespace q73::platform {

namespace {

// The lock: one byte far beyond any real end of file, so that readers can read all the
// while (LockFileEx locks keep other handles from reading the bytes they cover).
OVERLAPPED LockMark() {
  OVERLAPPED mark{};
  mark.Offset = 0xFFFFFFE0;
  mark.OffsetHigh = 0x7FFFFFFF;
  return mark;
}

}  // namespace

LockedFile LockedFile::OpenOnce(const std::string& path, IfMissing ifMissing, IfLocked ifLocked) {
  LockedFile opened;
  // FILE_APPEND_DATA without FILE_WRITE_DATA: every write goes to the end, whatever others
  // wrote meanwhile.
  opened.file_ =
      UniqueHandle(CreateFileW(Widen(path).c_str(), GENERIC_READ | FILE_APPEND_DATA | SYNCHRONIZE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               ifMissing == IfMissing::kCreate ? OPEN_ALWAYS : OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!opened.file_) {
    opened.error_ = GetLastError();
    opened.heldElsewhere_ =
        opened.error_ == ERROR_SHARING_VIOLATION || opened.error_ == ERROR_LOCK_VIOLATION;
    return opened;
  }
  OVERLAPPED mark = LockMark();
  const DWORD how =
      LOCKFILE_EXCLUSIVE_LOCK | (ifLocked == IfLocked::kWait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
  if (!LockFileEx(opened.file_.get(), how, 0, 1, 0, &mark)) {
    opened.lockedElsewhere_ = GetLastError() == ERROR_LOCK_VIOLATION;
    opened.Fail();
  }
  return opened;
}

LockedFile::~LockedFile() {
  if (file_) {
    OVERLAPPED mark = LockMark();
    UnlockFileEx(file_.get(), 0, 1, 0, &mark);
  }
}

bool LockedFile::Fail() {
  error_ = GetLastError();
  file_.Reset();
  return false;
}

bool LockedFile::Failed() {
  error_ = GetLastError();
  return false;
}

bool LockedFile::WriteAtEnd(std::string_view bytes) {
  // Through a handle of its own, closed at once: the file's time of change is set for good
  // when the handle that changed it closes, and is then what Stamp() tells.
  const UniqueHandle appender(ReOpenFile(file_.get(), FILE_APPEND_DATA | SYNCHRONIZE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         0));
  return (appender && WriteAll(appender, bytes.data(), bytes.size())) || Failed();
}

bool LockedFile::Truncate(std::uint64_t size) {
  if (!file_) {
    return false;
  }
  // Our handle may only append; setting the end needs write access, on the same file.
  const UniqueHandle writable(ReOpenFile(
      file_.get(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0));
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  if (!writable ||
      !SetFileInformationByHandle(writable.get(), FileEndOfFileInfo, &end, sizeof end) ||
      !FlushFileBuffers(writable.get())) {
    return Failed();
  }
  return true;
}

std::optional<std::uint64_t> LockedFile::Size() {
  LARGE_INTEGER size{};
  if (!file_ || !GetFileSizeEx(file_.get(), &size)) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(size.QuadPart);
}

std::optional<char> LockedFile::LastByte() {
  const std::optional<std::uint64_t> size = Size();
  if (!size || *size == 0) {
    return std::nullopt;
  }
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>((*size - 1) & 0xFFFFFFFF);
  at.OffsetHigh = static_cast<DWORD>((*size - 1) >> 32);
  char byte = 0;
  DWORD count = 0;
  if (!ReadFile(file_.get(), &byte, 1, &count, &at) || count != 1) {
    return std::nullopt;
  }
  return byte;
}

std::optional<std::string> LockedFile::ReadAll() {
  const std::optional<std::uint64_t> size = Size();
  if (!size) {
    return std::nullopt;
  }
  std::string bytes;
  char block[64 * 1024];
  for (std::uint64_t offset = 0; offset < *size;) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFF);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD count = 0;
    if (!ReadFile(file_.get(), block, sizeof block, &count, &at)) {
      return std::nullopt;
    }
    if (count == 0) {
      break;
    }
    bytes.append(block, count);
    offset += count;
  }
  return bytes;
}

}  // namespace q73::platform
