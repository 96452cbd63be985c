/*
 * Reads the four-part file version out of a program's version resource, through functions looked
 * up in version.dll at run time. The size is asked for first, then the resource is copied into a
 * buffer, and the fixed block inside it is found and printed. A step that fails gives an empty
 * string.
 */
#include <windows.h>

#include <vector>

#include "platform/file_version.h"
#include "platform/system_library_win32.h"
#include "platform/utf16_win32.h"

namespace q73::platform {

namespace {

// version.dll is no known DLL: taken from System32 when first needed (system_library_win32.h).
struct VersionFunctions {
  // decltype names the member being declared, so the pointer has the function's own type.
  decltype(&GetFileVersionInfoSizeW) size =
      SystemFunction<decltype(size)>(L"version.dll", "GetFileVersionInfoSizeW");
  decltype(&GetFileVersionInfoW) info =
      SystemFunction<decltype(info)>(L"version.dll", "GetFileVersionInfoW");
  decltype(&VerQueryValueW) query =
      SystemFunction<decltype(query)>(L"version.dll", "VerQueryValueW");
  bool found() const { return size && info && query; }
};

}  // namespace

std::string FileVersion(const std::string& path) {
  // Looked up once, on the first call; a failed lookup is kept as well.
  static const VersionFunctions version;
  if (!version.found()) {
    return {};
  }
  const std::wstring widePath = Widen(path);
  DWORD ignored = 0;
  const DWORD size = version.size(widePath.c_str(), &ignored);
  if (size == 0) {
    return {};
  }
  std::vector<char> data(size);
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  // The order matters: info fills data, then query points fixed into it, so data must outlive
  // fixed.
  if (!version.info(widePath.c_str(), 0, size, data.data()) ||
      !version.query(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) ||
      fixed == nullptr || length < sizeof(VS_FIXEDFILEINFO)) {
    return {};
  }
  return std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
         std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
         std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." +
         std::to_string(LOWORD(fixed->dwFileVersionLS));
}

}  // namespace q73::platform
