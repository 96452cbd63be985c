/*
 * Implements the writer with Win32 calls: a uniquely named file is created beside the target,
 * filled, flushed, closed and moved over it. The handle and the temporary path record what is
 * still open or on disk, and Discard, which also runs first in Create, releases both.
 */
#include <windows.h>

#include "platform/atomic_file_writer.h"
#include "platform/paths.h"
#include "platform/utf16_win32.h"

namespace q73::platform {

AtomicFileWriter::~AtomicFileWriter() {
  Discard();
}

bool AtomicFileWriter::Create(const std::string& path) {
  Discard();
  if (IsDirectory(path)) {
    return false;
  }
  // A name no other writer uses at the same time: our process id and a counter.
  static unsigned attempt = 0;
  // CREATE_NEW fails on a name already taken, and the counter then gives the next one: process
  // 4120 tries .tmp-4120-1, then .tmp-4120-2. Any other error, such as a missing folder, ends the
  // search at once.
  for (int tries = 0; tries < 100; ++tries) {
    const std::string candidate =
        path + ".tmp-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++attempt);
    HANDLE handle = CreateFileW(Widen(candidate).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      handle_ = handle;
      path_ = path;
      temporaryPath_ = candidate;
      return true;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
      return false;
    }
  }
  return false;
}

bool AtomicFileWriter::Write(const void* data, size_t size) {
  if (handle_ == nullptr) {
    return false;
  }
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    // WriteFile takes a 32-bit length, so large data goes in pieces of at most 1 GiB; 2.5 GiB
    // needs at least three calls.
    const DWORD request = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(static_cast<HANDLE>(handle_), bytes, request, &written, nullptr)) {
      return false;
    }
    bytes += written;
    size -= written;
  }
  return true;
}

bool AtomicFileWriter::Commit() {
  if (handle_ == nullptr) {
    return false;
  }
  HANDLE handle = static_cast<HANDLE>(handle_);
  handle_ = nullptr;
  const bool flushed = FlushFileBuffers(handle) != 0;
  // Closed before the move, since the file was opened without sharing and an open handle would
  // block the rename.
  CloseHandle(handle);
  if (!flushed) {
    Discard();
    return false;
  }
  if (!MoveFileExW(Widen(temporaryPath_).c_str(), Widen(path_).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    Discard();
    return false;
  }
  temporaryPath_.clear();
  return true;
}

void AtomicFileWriter::Discard() {
  if (handle_ != nullptr) {
    // The handle goes first: a file opened without delete sharing cannot be deleted while it is
    // open.
    CloseHandle(static_cast<HANDLE>(handle_));
    handle_ = nullptr;
  }
  if (!temporaryPath_.empty()) {
    DeleteFileW(Widen(temporaryPath_).c_str());
    temporaryPath_.clear();
  }
}

}  // namespace q73::platform
