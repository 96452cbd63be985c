/*
 * Answers from a security descriptor whether holders outside the administration could change an
 * object. The handle version fetches owner and access list and passes them to the descriptor
 * version, which checks the owner first and then walks the entries. Doubt counts as no: a failed
 * call, a foreign owner or one foreign entry with a changing right ends in false.
 */
#include "platform/administrators_only_win32.h"

#include <aclapi.h>

#include <cstring>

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
  // The count is compared before the loop so that indexes 0 to 5 exist in the SID; S-1-5-32-544
  // (Administrators), with two sub-authorities, stops here.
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
  // Validity comes first because the calls after it read the SID's inner fields.
  return IsValidSid(sid) && (IsWellKnownSid(sid, WinBuiltinAdministratorsSid) ||
                             IsWellKnownSid(sid, WinLocalSystemSid) || IsTrustedInstaller(sid));
}

}  // namespace

bool RightsLeaveItToAdministrators(PSECURITY_DESCRIPTOR descriptor) {
  PSID owner = nullptr;
  PACL access = nullptr;
  BOOL defaulted = FALSE;
  BOOL present = FALSE;
  // Owner and list come back as pointers into the descriptor, so they last as long as it does and
  // are not freed here.
  if (descriptor == nullptr || !GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) ||
      !GetSecurityDescriptorDacl(descriptor, &present, &access, &defaulted)) {
    return false;
  }
  // A list that is present but has no entries passes this test and the loop: it grants nobody
  // anything.
  if (owner == nullptr || !IsAdministration(owner) || !present || access == nullptr) {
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
        // Denials are skipped, not subtracted, so a foreign allowing entry counts even where an
        // earlier denial would cancel it.
        continue;
      case ACCESS_ALLOWED_ACE_TYPE:
      case ACCESS_ALLOWED_CALLBACK_ACE_TYPE: {
        // The SID lies inside the entry, starting at SidStart. An entry giving Users
        // FILE_GENERIC_READ shares no bit with kChanging and passes; FILE_APPEND_DATA alone would
        // give false.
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

bool OnlyAdministratorsMayChange(HANDLE object) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(object, SE_FILE_OBJECT,
                      OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr, nullptr,
                      nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  const bool only = RightsLeaveItToAdministrators(descriptor);
  // GetSecurityInfo allocated the descriptor, so it is released here, after the verdict that reads
  // it.
  LocalFree(descriptor);
  return only;
}

}  // namespace q73::platform
