/* A DLL planted beside a program under the name of a system DLL (version.dll, bcrypt.dll): when
   anything loads it, it says so in the file Q73_PLANTED_MARKER names, with the path it was
   loaded from. Its functions do nothing. */
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID reserved) {
  (void)reserved;
  if (reason != DLL_PROCESS_ATTACH) {
    return TRUE;
  }
  wchar_t marker[MAX_PATH];
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(self, path, MAX_PATH);
  if (GetEnvironmentVariableW(L"Q73_PLANTED_MARKER", marker, MAX_PATH) == 0 || length == 0) {
    return TRUE;
  }
  HANDLE file = CreateFileW(marker, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(file, path, length * sizeof(wchar_t), &written, NULL);
    WriteFile(file, L"\n", sizeof(wchar_t), &written, NULL);
    CloseHandle(file);
  }
  return TRUE;
}

DWORD WINAPI PlantedVersionInfoSize(LPCWSTR path, LPDWORD handle) {
  (void)path;
  (void)handle;
  return 0;
}

LONG WINAPI PlantedOpenAlgorithm(void* algorithm, LPCWSTR id, LPCWSTR implementation, ULONG flags) {
  (void)algorithm;
  (void)id;
  (void)implementation;
  (void)flags;
  return (LONG)0xC0000001L; /* STATUS_UNSUCCESSFUL */
}
