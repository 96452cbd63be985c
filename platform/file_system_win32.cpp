#include <windows.h>

#include <atomic>

#include "platform/file_system.h"
#include "platform/utf16_win32.h"

namespace q73::platform {

namespace {

// ReadFile and WriteFile take a DWORD; larger requests go in pieces.
constexpr DWORD kLargestRequest = 0x40000000;

DWORD RequestSize(size_t size) {
  return size > kLargestRequest ? kLargestRequest : static_cast<DWORD>(size);
}

// A held file carries a shared lock on one byte far beyond any real end of file: a mark that
// MoveIntoPlace can test for, which locks none of the bytes the file holds.
OVERLAPPED HoldMark() {
  OVERLAPPED mark{};
  mark.Offset = 0xFFFFFFF0;
  mark.OffsetHigh = 0x7FFFFFFF;
  return mark;
}

bool IsHeld(const std::string& path) {
  const UniqueHandle file(CreateFileW(Widen(path).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    return false;  // Missing, or open for writing elsewhere: the move itself will tell.
  }
  OVERLAPPED mark = HoldMark();
  if (!LockFileEx(file.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                  &mark)) {
    return GetLastError() == ERROR_LOCK_VIOLATION;
  }
  UnlockFileEx(file.get(), 0, 1, 0, &mark);
  return false;
}

}  // namespace

UniqueHandle HoldForReading(const std::string& path) {
  // Others may read it too, the programmer among them; nobody may write, rename or delete it.
  UniqueHandle file(CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    return file;
  }
  OVERLAPPED mark = HoldMark();
  if (!LockFileEx(file.get(), LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &mark)) {
    const DWORD error = GetLastError();
    file.Reset();
    SetLastError(error);
  }
  return file;
}

bool Rewind(const UniqueHandle& file) {
  LARGE_INTEGER start{};
  return SetFilePointerEx(file.get(), start, nullptr, FILE_BEGIN) != 0;
}

UniqueHandle OpenForReading(const std::string& path) {
  // Without FILE_FLAG_BACKUP_SEMANTICS a directory does not open.
  return UniqueHandle(CreateFileW(
      Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
}

std::ptrdiff_t ReadSome(const UniqueHandle& file, void* buffer, size_t size) {
  DWORD count = 0;
  if (!ReadFile(file.get(), buffer, RequestSize(size), &count, nullptr)) {
    return -1;
  }
  return static_cast<std::ptrdiff_t>(count);
}

std::ptrdiff_t ReadAt(const UniqueHandle& file, std::uint64_t offset, void* buffer, size_t size) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFF);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD count = 0;
  if (!ReadFile(file.get(), buffer, RequestSize(size), &count, &at)) {
    return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
  }
  return static_cast<std::ptrdiff_t>(count);
}

std::optional<std::uint64_t> FileSize(const UniqueHandle& file) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.get(), &size)) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(size.QuadPart);
}

std::optional<FileStamp> StampOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(Widen(path).c_str(), GetFileExInfoStandard, &data)) {
    return std::nullopt;
  }
  return FileStamp{(static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow,
                   static_cast<std::int64_t>(
                       (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                       data.ftLastWriteTime.dwLowDateTime)};
}

std::optional<FileStamp> StampOf(const UniqueHandle& file) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!file || !GetFileInformationByHandle(file.get(), &info)) {
    return std::nullopt;
  }
  return FileStamp{(static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow,
                   static_cast<std::int64_t>(
                       (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                       info.ftLastWriteTime.dwLowDateTime)};
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::string pattern = folder;
  if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/') {
    pattern.push_back('\\');
  }
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW(Widen(pattern + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    return names;
  }
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      names.push_back(Narrow(found.cFileName));
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

std::optional<NewFile> CreateFileBeside(const std::string& path) {
  // A name no other writer uses at the same time: our process id and a counter.
  static std::atomic<unsigned> attempt{0};
  for (int tries = 0; tries < 100; ++tries) {
    std::string candidate =
        path + ".tmp-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++attempt);
    UniqueHandle file(CreateFileW(Widen(candidate).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file) {
      return NewFile{std::move(file), std::move(candidate)};
    }
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

bool WriteAll(const UniqueHandle& file, const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    DWORD written = 0;
    if (!WriteFile(file.get(), bytes, RequestSize(size), &written, nullptr)) {
      return false;
    }
    bytes += written;
    size -= written;
  }
  return true;
}

bool FlushToDisk(const UniqueHandle& file) {
  return FlushFileBuffers(file.get()) != 0;
}

bool MoveIntoPlace(const std::string& from, const std::string& to) {
  if (IsHeld(to)) {
    SetLastError(ERROR_LOCK_VIOLATION);
    return false;
  }
  // A hold that begins now makes the move fail: it denies delete sharing.
  return MoveOver(from, to);
}

bool MoveOver(const std::string& from, const std::string& to) {
  const std::wstring source = Widen(from);
  const std::wstring target = Widen(to);
  if (MoveFileExW(source.c_str(), target.c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  // A file that is open (with delete sharing) cannot be replaced, but it can be renamed: the
  // old one steps aside, the new one takes its name, and the old one goes once it is closed.
  const DWORD error = GetLastError();
  const std::wstring aside = target + L".replaced-" + std::to_wstring(GetCurrentProcessId());
  if (!MoveFileExW(target.c_str(), aside.c_str(), MOVEFILE_WRITE_THROUGH)) {
    SetLastError(error);
    return false;
  }
  if (!MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
    const DWORD failed = GetLastError();
    MoveFileExW(aside.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
    SetLastError(failed);
    return false;
  }
  DeleteFileW(aside.c_str());
  return true;
}

bool RenameFile(const std::string& from, const std::string& to) {
  return MoveFileExW(Widen(from).c_str(), Widen(to).c_str(), MOVEFILE_WRITE_THROUGH) != 0;
}

bool NamesSameFile(const UniqueHandle& file, const std::string& path) {
  // No access asked for: opening to look at it disturbs nobody.
  const UniqueHandle named(
      CreateFileW(Widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION a{}, b{};
  return named && GetFileInformationByHandle(file.get(), &a) &&
         GetFileInformationByHandle(named.get(), &b) &&
         a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

void RemoveFile(const std::string& path) {
  DeleteFileW(Widen(path).c_str());
}

}  // namespace q73::platform
