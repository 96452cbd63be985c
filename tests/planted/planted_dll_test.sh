#!/usr/bin/env bash
# A version.dll and a bcrypt.dll planted beside the programs, as anyone who may write their
# folder could: Wine told to prefer a DLL beside a program to its own (native first, as Windows
# searches), the stub says when it is loaded. A program that imports version.dll loads it (the
# control); q73fit.exe burning (its tool's version and SHA-256 read) and Q73_Fit.exe showing
# its window never do.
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
[ -s loaded.txt ]
check $? "the control: a program that imports version.dll loads the one planted beside it"
rm -f loaded.txt

wine q73fit.exe burn fit.hex >"$station/burn.log" 2>&1
check $? "q73fit.exe burns with the DLLs planted beside it"
recorded=$(wine q73fit.exe history --json 2>/dev/null | tr -d '\r' |
  sed -n 's/.*"tool_sha256": *"\([0-9a-f]*\)".*/\1/p' | tail -n 1)
[ "$recorded" = "$(sha256sum flashloader.exe | cut -d' ' -f1)" ]
check $? "the record names the tool by the system's SHA-256 ($recorded)"
[ ! -e loaded.txt ]
check $? "q73fit.exe loaded neither planted DLL"
[ -e loaded.txt ] && iconv -f UTF-16LE -t UTF-8 loaded.txt

wine Q73_Fit.exe >/dev/null 2>&1 &
app_pid=$!
wine ui_automation.exe --appears >"$station/window.log" 2>&1
grep -q "2 passed, 0 failed" "$station/window.log"
check $? "Q73_Fit.exe shows its window with the DLLs planted beside it"
wait "$app_pid" 2>/dev/null
app_pid=""
[ ! -e loaded.txt ]
check $? "Q73_Fit.exe loaded neither planted DLL"
[ -e loaded.txt ] && iconv -f UTF-16LE -t UTF-8 loaded.txt

[ "$failures" -eq 0 ]
