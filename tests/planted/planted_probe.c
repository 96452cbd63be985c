/* The control of the planted-DLL test: a program that imports version.dll and bcrypt.dll at load
   time, as ours did, so that the stubs beside it are seen to load under Wine's native-first
   mode. */
#include <windows.h>

#include <bcrypt.h>

int main(void) {
  DWORD handle = 0;
  BCRYPT_ALG_HANDLE algorithm = NULL;
  const BOOL versioned =
      GetFileVersionInfoSizeW(L"C:\\windows\\system32\\kernel32.dll", &handle) > 0;
  const BOOL hashing =
      BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, NULL, 0));
  return versioned && hashing ? 0 : 1;
}
