#!/usr/bin/env bash
# The DLLs each program imports at load time, read from its import table: every one must be a
# known DLL, which Windows maps from System32 whatever lies beside the program, or comctl32
# when the program's manifest names Common Controls 6, which then comes from WinSxS. Any other
# DLL of that name in the program's folder (an unpacked zip, a folder a user may write) would
# be loaded and run instead.
#
#   tests/dll_imports_test.sh Q73_Fit.exe q73fit.exe
set -u

# Windows 10 and 11's own list, HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\KnownDLLs
# (the WOW64 and ARM emulation entries left out), not Wine's, which differs. ntdll.dll is in
# no list: the system maps it into every process before anything is loaded.
known="advapi32 clbcatq combase comdlg32 coml2 difxapi gdi32 gdiplus imagehlp imm32 kernel32
msctf msvcrt normaliz nsi ole32 oleaut32 psapi rpcrt4 sechost setupapi shcore shell32 shlwapi
user32 wldap32 ws2_32 ntdll"

failures=0
for program in "$@"; do
  imports=$(x86_64-w64-mingw32-objdump -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p' |
    tr 'A-Z' 'a-z' | tr -d '\r')
  if [ -z "$imports" ]; then
    echo "FAIL  ${program##*/}: no import table read"
    failures=$((failures + 1))
    continue
  fi
  before=$failures
  for dll in $imports; do
    name=${dll%.dll}
    if printf '%s\n' $known | grep -qx "$name"; then
      continue
    fi
    if [ "$name" = comctl32 ] && grep -q 'Microsoft.Windows.Common-Controls' "$program"; then
      continue
    fi
    echo "FAIL  ${program##*/} imports $dll at load time: not a known DLL"
    failures=$((failures + 1))
  done
  [ "$failures" -eq "$before" ] && echo "ok    ${program##*/}: $(echo $imports)"
done
[ "$failures" -eq 0 ]
