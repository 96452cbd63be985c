/* The control of the planted-DLL test: a program that imports version.dll at load time, as ours
   did, so that a stub beside it is seen to load under Wine's native-first mode. */
#include <windows.h>

int main(void) {
  DWORD handle = 0;
  return GetFileVersionInfoSizeW(L"C:\\windows\\system32\\kernel32.dll", &handle) > 0 ? 0 : 1;
}
