#!/usr/bin/env bash
# A version.dll and a bcrypt.dll planted beside the programs, as anyone who may write their
# folder could, under Wine told to prefer a DLL beside a program to its own (native first, as
# Windows searches a DLL that is not a known DLL); the stub notes each time it is loaded.
#
# The control, a program that imports both at load time, loads both. q73fit.exe burning (the
# tool's SHA-256 from bcrypt, its version from version.dll) and Q73_Fit.exe showing its window
# never load the planted bcrypt.dll, and what the burn records comes from the system's DLLs.
# The planted version.dll is loaded under Wine whatever the programs do: Wine's own user32.dll
# imports version.dll, and Wine 8 has no KnownDLLs to take it from System32 (on Windows,
# user32.dll and what it imports are known DLLs, and user32.dll imports no version.dll). So for
# version.dll the test shows that the programs import it nowhere (dll_imports_test.sh) and take
# theirs from System32 by its full path: the version the burn records is the tool's, which the
# stub, answering "no version", could not have given.
#
#   tests/planted/planted_dll_test.sh BIN PLANTED
#   (PLANTED: the stub as version.dll and the control program, built beside each other)
set -u
bin=$1 planted=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/wine-env.sh"
q73_wine_prefix
unset DISPLAY
q73_display 77 || exit 1
export WINEDLLOVERRIDES="mscoree,mshtml=;version,bcrypt=n,b"

station=$(mktemp -d)
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$Q73_XVFB_PID" ] && kill "$Q73_XVFB_PID" 2>/dev/null
  rm -rf "$station"
}
trap cleanup EXIT
failures=0
check() {  # condition-status description
  if [ "$1" -eq 0 ]; then
    echo "ok    $2"
  else
    echo "FAIL  $2"
    failures=$((failures + 1))
  fi
}
# The planted DLLs loaded so far, by name, one a line.
loaded() {
  [ -e loaded.txt ] && iconv -f UTF-16LE -t UTF-8 loaded.txt | tr -d '\r' | sed 's/.*\\//' | tr 'A-Z' 'a-z' | sort -u
}

cp "$bin/Q73_Fit.exe" "$bin/q73fit.exe" "$bin/q73_parameters.hex" "$bin/ui_automation.exe" \
  "$planted/planted_probe.exe" "$station/"
cp "$bin/flashsim.exe" "$station/flashloader.exe"
cp "$planted/version.dll" "$station/version.dll"
cp "$planted/version.dll" "$station/bcrypt.dll"
printf ':10B000000102030405060708090A0B0C0D0E0F10B8\r\n:00000001FF\r\n' >"$station/fit.hex"
printf 'record_folder=%s\r\nserial=off\r\n' "$(winepath -w "$station")\\records" >"$station/Q73_Fit.ini"
export Q73_PLANTED_MARKER
Q73_PLANTED_MARKER=$(winepath -w "$station/loaded.txt")
cd "$station"

wine planted_probe.exe >/dev/null 2>&1
[ "$(loaded | tr '\n' ' ')" = "bcrypt.dll version.dll " ]
check $? "the control: a program that imports them loads both DLLs planted beside it"
rm -f loaded.txt

wine q73fit.exe burn fit.hex >"$station/burn.log" 2>&1
check $? "q73fit.exe burns with the DLLs planted beside it"
[ -z "$(loaded | grep -x bcrypt.dll)" ]
check $? "q73fit.exe never loads the planted bcrypt.dll"
history=$(wine q73fit.exe history --json 2>/dev/null | tr -d '\r' | tail -n 1)
[ "$(printf '%s' "$history" | sed -n 's/.*"tool_sha256": *"\([0-9a-f]*\)".*/\1/p')" = \
  "$(sha256sum flashloader.exe | cut -d' ' -f1)" ]
check $? "the record names the tool by the system's SHA-256"
printf '%s' "$history" | grep -q '"tool_version": *"7.3.0.1"'
check $? "the record names the tool's version as the system's version.dll reads it"
[ -z "$(loaded | grep -x bcrypt.dll)" ]
check $? "nor does q73fit.exe history"
rm -f loaded.txt

wine Q73_Fit.exe >/dev/null 2>&1 &
app_pid=$!
wine ui_automation.exe --appears >"$station/window.log" 2>&1
grep -q "2 passed, 0 failed" "$station/window.log"
check $? "Q73_Fit.exe shows its window with the DLLs planted beside it"
wait "$app_pid" 2>/dev/null
app_pid=""
[ -z "$(loaded | grep -x bcrypt.dll)" ]
check $? "Q73_Fit.exe never loads the planted bcrypt.dll"

[ "$failures" -eq 0 ]
