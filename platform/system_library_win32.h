// DLLs that are not known DLLs, loaded from System32 when first needed instead of imported at
// load time: the loader looks for an imported DLL beside the program first, where whoever may
// write that folder (an unpacked zip, say) could put one of the same name that runs with us.
//
//   using Open = decltype(&BCryptOpenAlgorithmProvider);
//   const auto open = SystemFunction<Open>(L"bcrypt.dll", "BCryptOpenAlgorithmProvider");
//   if (open == nullptr) ... GetLastError() says why
#pragma once

#include <windows.h>

namespace q73::platform {

// Before anything else in a program: every DLL loaded later (by us or by the system on our
// behalf) comes from System32 alone, never from the program's folder or the current one.
void LoadLibrariesFromSystemOnly();

// The function of a DLL in System32, loaded by its full path and kept for the program's life;
// nullptr when the DLL or the function is not there.
FARPROC SystemProcedure(const wchar_t* dll, const char* function);

template <typename Function>
Function SystemFunction(const wchar_t* dll, const char* function) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(SystemProcedure(dll, function)));
}

}  // namespace q73::platform
