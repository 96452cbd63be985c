/*
 * Reads a file through one Windows handle that the object owns; handle_ is null while nothing is
 * open, and Read and Close test for that.
 */
#include <windows.h>

#include "platform/file_reader.h"
#include "platform/utf16_win32.h"

namespace q73::platform {

FileReader::~FileReader() {
  Close();
}

bool FileReader::Open(const std::string& path) {
  Close();
  // Without FILE_FLAG_BACKUP_SEMANTICS a directory does not open.
  HANDLE handle = CreateFileW(
      Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  // CreateFileW reports failure with this value, not with null; returning before the assignment
  // leaves handle_ null.
  if (handle == INVALID_HANDLE_VALUE) {
    return false;
  }
  handle_ = handle;
  return true;
}

std::ptrdiff_t FileReader::Read(void* buffer, size_t size) {
  if (handle_ == nullptr) {
    return -1;
  }
  // ReadFile takes a DWORD, so one call asks for at most 0x40000000 bytes; a larger request is
  // answered in part and the caller reads on.
  const DWORD request = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
  DWORD count = 0;
  if (!ReadFile(static_cast<HANDLE>(handle_), buffer, request, &count, nullptr)) {
    return -1;
  }
  return static_cast<std::ptrdiff_t>(count);
}

void FileReader::Close() {
  if (handle_ != nullptr) {
    CloseHandle(static_cast<HANDLE>(handle_));
    handle_ = nullptr;
  }
}

}  // namespace q73::platform
