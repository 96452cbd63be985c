/*
 * Adds bytes to a shared file in one locked sequence: open or create, lock the whole range, look
 * at the size, write, flush, unlock. Because the size is read under the lock, two processes that
 * start on the same empty file do not both write the header.
 */
#include <windows.h>

#include "platform/file_system.h"
#include "platform/locked_append.h"
#include "platform/utf16_win32.h"

namespace q73::platform {

bool AppendLocked(const std::string& path, std::string_view header, std::string_view bytes,
                  unsigned long& error) {
  // FILE_APPEND_DATA alone: every write goes to the end, whatever others wrote meanwhile.
  const UniqueHandle file(CreateFileW(Widen(path).c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    error = GetLastError();
    return false;
  }
  OVERLAPPED everything{};
  if (!LockFileEx(file.get(), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &everything)) {
    error = GetLastError();
    return false;
  }
  std::string whole;
  LARGE_INTEGER size{};
  if (GetFileSizeEx(file.get(), &size) && size.QuadPart == 0) {
    whole = header;
  }
  whole += bytes;
  const bool written = WriteAll(file, whole.data(), whole.size()) && FlushToDisk(file);
  // Read before UnlockFileEx, which could replace the thread's last error.
  if (!written) {
    error = GetLastError();
  }
  UnlockFileEx(file.get(), 0, MAXDWORD, MAXDWORD, &everything);
  return written;
}

}  // namespace q73::platform
