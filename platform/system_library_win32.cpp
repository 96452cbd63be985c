#include "platform/system_library_win32.h"

#include <string>

namespace q73::platform {

namespace {

// Windows 7 knows these only with its update KB2533623; without it the flags are refused.
using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);
constexpr DWORD kSearchSystem32 = 0x00000800;  // LOAD_LIBRARY_SEARCH_SYSTEM32

// By its full path in System32: a DLL of the same name loaded already from elsewhere (by a
// system DLL that imports it) is not the one given, as it would be for the bare name.
HMODULE LoadFromSystem32(const wchar_t* dll) {
  wchar_t folder[MAX_PATH] = {};
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) {
    return nullptr;
  }
  const std::wstring path = std::wstring(folder, length) + L"\\" + dll;
  // Its own imports from System32 too; a system without the flag searches from its folder.
  if (HMODULE module = LoadLibraryExW(path.c_str(), nullptr, kSearchSystem32); module != nullptr) {
    return module;
  }
  return GetLastError() == ERROR_INVALID_PARAMETER
             ? LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)
             : nullptr;
}

}  // namespace

void LoadLibrariesFromSystemOnly() {
  // kernel32 is loaded in every process: looking it up loads nothing.
  const auto setDefault =
      reinterpret_cast<SetDefaultDllDirectoriesFunction>(reinterpret_cast<void*>(
          GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
  if (setDefault == nullptr || !setDefault(kSearchSystem32)) {
    // At least not the current folder, which a file dialog may leave anywhere.
    SetDllDirectoryW(L"");
  }
}

FARPROC SystemProcedure(const wchar_t* dll, const char* function) {
  // LoadLibraryEx of a DLL that is loaded already only counts it once more; it is never freed.
  const HMODULE module = LoadFromSystem32(dll);
  return module == nullptr ? nullptr : GetProcAddress(module, function);
}

}  // namespace q73::platform
