#include <windows.h>

#include "platform/administrators_only_win32.h"
#include "platform/sealed_program.h"
#include "platform/utf16_win32.h"

namespace q73::platform {

namespace {

// How much of a full path is its root, which is not walked: C:\ , \\server\share\ , and the
// same after \\?\ (\\?\C:\ , \\?\UNC\server\share\).
size_t RootLength(const std::wstring& path) {
  size_t start = 0;
  bool unc = false;
  if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) {
    start = 8;
    unc = true;
  } else if (path.rfind(L"\\\\?\\", 0) == 0) {
    start = 4;
  } else if (path.rfind(L"\\\\", 0) == 0) {
    start = 2;
    unc = true;
  }
  if (!unc) {
    return path.size() >= start + 3 && path[start + 1] == L':' && path[start + 2] == L'\\'
               ? start + 3
               : std::wstring::npos;
  }
  const size_t server = path.find(L'\\', start);
  const size_t share = server == std::wstring::npos ? server : path.find(L'\\', server + 1);
  return share == std::wstring::npos ? share : share + 1;
}

std::wstring FullPathOf(const std::wstring& path) {
  const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) {
    return {};
  }
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  full.resize(length < size ? length : 0);
  return full;
}

// Opened without following it, when it is a link; nothing when it cannot be opened.
UniqueHandle OpenItself(const std::wstring& path, bool folder, BY_HANDLE_FILE_INFORMATION& about) {
  // A folder: listing access, so that the hold counts in every later open's sharing check, and
  // no delete sharing, which a rename needs. The file: no write or delete sharing either.
  UniqueHandle handle =
      folder ? UniqueHandle(CreateFileW(
                   path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | READ_CONTROL,
                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                   FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr))
             : UniqueHandle(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (handle && !GetFileInformationByHandle(handle.get(), &about)) {
    return {};
  }
  return handle;
}

}  // namespace

FixedProgram FixProgram(const std::string& path) {
  FixedProgram fixed;
  const std::wstring program = FullPathOf(Widen(path));
  const size_t root = RootLength(program);
  if (root == std::wstring::npos || root >= program.size()) {
    SetLastError(ERROR_BAD_PATHNAME);
    return fixed;
  }
  // From the root down: each folder is held before the next is opened through it, so the
  // path leads through what was held and checked.
  BY_HANDLE_FILE_INFORMATION about{};
  for (size_t end = program.find(L'\\', root); end != std::wstring::npos;
       end = program.find(L'\\', end + 1)) {
    const std::wstring folder = program.substr(0, end);
    UniqueHandle hold = OpenItself(folder, true, about);
    if (!hold) {
      return {};
    }
    if ((about.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      fixed.link = Narrow(folder);
      return fixed;
    }
    fixed.folders.push_back(std::move(hold));
  }
  UniqueHandle file = OpenItself(program, false, about);
  if (!file) {
    return {};
  }
  if ((about.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    fixed.link = Narrow(program);
    fixed.folders.clear();
    return fixed;
  }
  if ((about.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return {};
  }
  // Its folder: the last held, or the root it lies in.
  UniqueHandle rootFolder;
  if (fixed.folders.empty()) {
    rootFolder = OpenItself(program.substr(0, root), true, about);
  }
  const UniqueHandle& folder = fixed.folders.empty() ? rootFolder : fixed.folders.back();
  fixed.administratorsOnly = folder && OnlyAdministratorsMayChange(folder.get()) &&
                             OnlyAdministratorsMayChange(file.get());
  fixed.file = std::move(file);
  return fixed;
}

bool IsFixedProgram(const UniqueHandle&) {
  return false;  // Run by its name, which leads to the held file.
}

}  // namespace q73::platform
