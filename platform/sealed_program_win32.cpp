#include <windows.h>

#include "platform/sealed_program.h"
#include "platform/utf16_win32.h"

namespace q73::platform {

namespace {

bool SameText(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// The folder that holds path, with its separator: C:\a\b\ for C:\a\b\x.exe or C:\a\b\x\.
std::wstring ParentOf(std::wstring path) {
  while (!path.empty() && (path.back() == L'\\' || path.back() == L'/')) {
    path.pop_back();
  }
  const size_t separator = path.find_last_of(L"\\/");
  return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator + 1);
}

}  // namespace

FixedProgram FixProgram(UniqueHandle held, const std::string& path) {
  // HoldForReading shares only reading: nobody changes, renames or removes the file while it
  // is held. A rename of a folder on its path would still lead its name elsewhere: each folder
  // up to the volume's root is held without delete sharing, which a rename needs.
  FixedProgram fixed;
  if (!held) {
    return fixed;
  }
  const std::wstring program = Widen(path);
  wchar_t root[MAX_PATH + 1] = {};
  if (!GetVolumePathNameW(program.c_str(), root, MAX_PATH)) {
    return fixed;
  }
  for (std::wstring folder = ParentOf(program);
       folder.size() > wcslen(root) && !SameText(folder, root); folder = ParentOf(folder)) {
    // Listing access, so that the hold counts in every later open's sharing check.
    UniqueHandle hold(CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!hold) {
      return {};
    }
    fixed.folders.push_back(std::move(hold));
  }
  fixed.file = std::move(held);
  return fixed;
}

bool IsFixedProgram(const UniqueHandle&) {
  return false;  // Run by its name, which leads to the held file.
}

}  // namespace q73::platform
