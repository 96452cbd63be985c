/*
 * Asks Windows for the same paths, folders, environment values and error texts, through the
 * wide-character calls: Widen converts names on the way in, Narrow converts results on the way
 * out. Texts of unknown length are fetched either by growing a buffer or by asking for the size
 * first. Memory that the system allocates is copied into a string and then released here.
 */
#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <vector>

#include "platform/paths.h"
#include "platform/system_error.h"
#include "platform/utf16_win32.h"

namespace q73::platform {

std::optional<std::string> ExecutablePath() {
  // Long paths do not fit MAX_PATH; grow until the whole path is there.
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) {
      return std::nullopt;
    }
    // A path that does not fit is cut and the buffer's full size returned, so 260 of 260 means
    // another try with 520.
    if (length < buffer.size()) {
      return Narrow(std::wstring_view(buffer.data(), length));
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::optional<std::string> CurrentDirectory() {
  // This size counts the terminating NUL, the length below does not. A length that reaches it
  // means the directory changed to a longer one between the two calls.
  const DWORD needed = GetCurrentDirectoryW(0, nullptr);
  if (needed == 0) {
    return std::nullopt;
  }
  std::vector<wchar_t> buffer(needed);
  const DWORD length = GetCurrentDirectoryW(needed, buffer.data());
  if (length == 0 || length >= needed) {
    return std::nullopt;
  }
  return Narrow(std::wstring_view(buffer.data(), length));
}

bool IsDirectory(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Widen(path).c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing path would pass
  // for a directory.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::string TemporaryFolder() {
  wchar_t folder[MAX_PATH + 2] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 2, folder);  // Ends with a backslash.
  // A length above MAX_PATH + 1 is the size needed, not what was written, so the buffer must not
  // be read that far.
  return length > 0 && length <= MAX_PATH + 1 ? Narrow(std::wstring_view(folder, length)) : "";
}

bool IsExistingFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Widen(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool CreateFolder(const std::string& folder) {
  return CreateDirectoryW(Widen(folder).c_str(), nullptr) != 0;
}

bool IsRunnableFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Widen(path).c_str());
  // Windows has no execute bit to ask for, so anything that is there and is not a directory
  // passes.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::optional<std::string> EnvironmentVariable(const std::string& name) {
  const std::wstring wideName = Widen(name);
  // Cleared first, so that an ERROR_ENVVAR_NOT_FOUND left by an earlier call cannot make a
  // variable look unset.
  SetLastError(ERROR_SUCCESS);
  const DWORD needed = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
  if (needed == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
      return std::nullopt;
    }
    return std::string();
  }
  std::vector<wchar_t> buffer(needed);
  const DWORD length = GetEnvironmentVariableW(wideName.c_str(), buffer.data(), needed);
  return Narrow(std::wstring_view(buffer.data(), length));
}

std::optional<std::string> UserDataHome() {
  wchar_t* folder = nullptr;
  std::optional<std::string> home;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder))) {
    home = Narrow(folder) + "\\";
  }
  // Needed after a failed call too; a null pointer does no harm.
  CoTaskMemFree(folder);
  return home;
}

std::optional<std::string> DocumentsFolder() {
  wchar_t* folder = nullptr;
  std::optional<std::string> documents;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &folder))) {
    documents = Narrow(folder) + "\\";
  }
  CoTaskMemFree(folder);
  return documents;
}

unsigned long LastSystemError() {
  return GetLastError();
}

unsigned long IsADirectoryError() {
  return ERROR_DIRECTORY;  // "The directory name is invalid."
}

unsigned long FileHeldError() {
  return ERROR_LOCK_VIOLATION;
}

std::string SystemErrorText(unsigned long code) {
  wchar_t* text = nullptr;
  // Without IGNORE_INSERTS, a message holding a placeholder such as %1 would look for arguments
  // that are not passed.
  const DWORD flags =
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  const DWORD length = FormatMessageW(flags, nullptr, static_cast<DWORD>(code), 0,
                                      reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message;
  if (length > 0 && text != nullptr) {
    message.assign(text, length);
  }
  LocalFree(text);
  // System messages end with a line break, which would split a line they are put into.
  while (!message.empty() &&
         (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' ')) {
    message.pop_back();
  }
  // A code the system has no text for still yields something to report: 12345 gives "error 12345".
  if (message.empty()) {
    return "error " + std::to_string(code);
  }
  return Narrow(message);
}

}  // namespace q73::platform
