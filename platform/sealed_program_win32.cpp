#include <windows.h>

#include <aclapi.h>

#include <memory>

#include "platform/sealed_program.h"
#include "platform/utf16_win32.h"

namespace q73::platform {

namespace {

// What lets a holder change a file or a folder's entries, its attributes or its rights.
constexpr ACCESS_MASK kChanging = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA |
                                  FILE_DELETE_CHILD | FILE_WRITE_ATTRIBUTES | DELETE | WRITE_DAC |
                                  WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

// NT SERVICE\TrustedInstaller, owner of the system's own folders.
bool IsTrustedInstaller(PSID sid) {
  static constexpr DWORD kRids[] = {80, 956008885, 3418522649, 1831038044, 1853292631, 2271478464};
  static constexpr SID_IDENTIFIER_AUTHORITY kNt = SECURITY_NT_AUTHORITY;
  const SID_IDENTIFIER_AUTHORITY* authority = GetSidIdentifierAuthority(sid);
  if (memcmp(authority, &kNt, sizeof kNt) != 0 || *GetSidSubAuthorityCount(sid) != 6) {
    return false;
  }
  for (DWORD i = 0; i < 6; ++i) {
    if (*GetSidSubAuthority(sid, i) != kRids[i]) {
      return false;
    }
  }
  return true;
}

bool IsAdministration(PSID sid) {
  return IsValidSid(sid) && (IsWellKnownSid(sid, WinBuiltinAdministratorsSid) ||
                             IsWellKnownSid(sid, WinLocalSystemSid) || IsTrustedInstaller(sid));
}

// Whether only the administration may change what object is: its owner is theirs (an owner may
// always change the rights), and every entry of its access list that gives a right to change
// it is theirs. Entries that deny only take rights away; one of a kind not known here counts
// against it.
bool OnlyAdministrationMayChange(HANDLE object) {
  PSID owner = nullptr;
  PACL access = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(object, SE_FILE_OBJECT,
                      OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                      &access, nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  const std::unique_ptr<void, decltype(&LocalFree)> release(descriptor, &LocalFree);
  // No access list at all lets everyone do everything.
  if (owner == nullptr || !IsAdministration(owner) || access == nullptr) {
    return false;
  }
  for (DWORD i = 0; i < access->AceCount; ++i) {
    ACE_HEADER* header = nullptr;
    if (!GetAce(access, i, reinterpret_cast<void**>(&header))) {
      return false;
    }
    if ((header->AceFlags & INHERIT_ONLY_ACE) != 0) {
      continue;  // For what is made inside it later, not for itself.
    }
    switch (header->AceType) {
      case ACCESS_DENIED_ACE_TYPE:
      case ACCESS_DENIED_OBJECT_ACE_TYPE:
      case ACCESS_DENIED_CALLBACK_ACE_TYPE:
      case ACCESS_DENIED_CALLBACK_OBJECT_ACE_TYPE:
        continue;
      case ACCESS_ALLOWED_ACE_TYPE:
      case ACCESS_ALLOWED_CALLBACK_ACE_TYPE: {
        const auto* allowed = reinterpret_cast<const ACCESS_ALLOWED_ACE*>(header);
        if ((allowed->Mask & kChanging) != 0 &&
            !IsAdministration(const_cast<DWORD*>(&allowed->SidStart))) {
          return false;
        }
        continue;
      }
      default:
        // An allowing entry of another layout: its mask comes first, its holder is not read.
        if ((reinterpret_cast<const ACCESS_ALLOWED_ACE*>(header)->Mask & kChanging) != 0) {
          return false;
        }
    }
  }
  return true;
}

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
  fixed.administratorsOnly = folder && OnlyAdministrationMayChange(folder.get()) &&
                             OnlyAdministrationMayChange(file.get());
  fixed.file = std::move(file);
  return fixed;
}

bool IsFixedProgram(const UniqueHandle&) {
  return false;  // Run by its name, which leads to the held file.
}

}  // namespace q73::platform
