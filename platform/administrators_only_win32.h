// Whether only the computer's administration may change a file or a folder: its owner is
// theirs (an owner may always change the rights) and every entry of its access list that lets
// anyone change it, its entries or its rights is theirs (Administrators, SYSTEM,
// TrustedInstaller). Entries that deny only take rights away; an entry of a kind not known here
// that gives a right to change counts against it, as does a missing access list (everyone may
// do everything).
#pragma once

#include <windows.h>

namespace q73::platform {

// Of an open file or folder (opened with READ_CONTROL); false when its rights cannot be read.
bool OnlyAdministratorsMayChange(HANDLE object);
// The same as the rights in a security descriptor say.
bool RightsLeaveItToAdministrators(PSECURITY_DESCRIPTOR rights);

}  // namespace q73::platform
