#!/usr/bin/env bash
# The packages: the zips hold exactly what they should, and the x86-64 installer installs
# silently into a fresh Wine prefix, the installed program starts, and the silent uninstall
# leaves nothing behind.
set -u
packages=$(cd "$1" && pwd) bin=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
failures=0 passes=0
check() {  # condition-status description
  if [ "$1" -eq 0 ]; then
    echo "ok    $2"
    passes=$((passes + 1))
  else
    echo "FAIL  $2"
    failures=$((failures + 1))
  fi
}

for arch in win64 win32; do
  name=Q73_Fit-1.0.0.1-$arch
  expected=$(printf '%s\n' Q73_Fit.exe q73fit.exe q73_parameters.hex user-guide.html main-window.png \
    licenses/gcc-runtime.txt licenses/mingw-w64.txt licenses/CLI11.txt | sed "s|^|$name/|" | sort)
  actual=$(cmake -E tar tf "$packages/$name.zip" 2>/dev/null | grep -v '/$' | sort)
  [ "$actual" = "$expected" ]
  check $? "$name.zip holds exactly the programs, the template, the guide and the licences"
  [ "$actual" = "$expected" ] || diff <(echo "$expected") <(echo "$actual")
  [ -s "$packages/$name.exe" ]
  check $? "$name.exe, the installer, is there"
  if [ "$arch" = win32 ]; then
    unpacked=$(mktemp -d)
    cmake -E chdir "$unpacked" cmake -E tar xf "$packages/$name.zip"
    for program in Q73_Fit.exe q73fit.exe; do
      x86_64-w64-mingw32-objdump -p "$unpacked/$name/$program" | grep -q "large address aware"
      check $? "$name: $program is linked large-address-aware"
    done
    rm -rf "$unpacked"
  fi
done

source "$here/../scripts/wine-env.sh"
export WINEPREFIX
WINEPREFIX=$(mktemp -d)/prefix
unset DISPLAY
q73_display 76 || exit 1
cleanup() {
  wineserver -k 2>/dev/null
  [ -n "$Q73_XVFB_PID" ] && kill "$Q73_XVFB_PID" 2>/dev/null
  rm -rf "$(dirname "$WINEPREFIX")"
}
trap cleanup EXIT
wineboot -i >/dev/null 2>&1
wineserver -w

installed="$WINEPREFIX/drive_c/Program Files/Q73_Fit"
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Q73_Fit"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Q73_Fit'

wine "$packages/Q73_Fit-1.0.0.1-win64.exe" /S >/dev/null 2>&1
wineserver -w
[ -f "$installed/Q73_Fit.exe" ] && [ -f "$installed/q73fit.exe" ]
check $? "the installer puts the programs into Program Files"
[ -f "$installed/q73_parameters.hex" ]
check $? "q73_parameters.hex lies beside the installed program"
[ -f "$menu/Q73_Fit.lnk" ]
check $? "a Start-menu shortcut"
wine reg query "$uninstall_key" 2>/dev/null | grep -q "1.0.0.1"
check $? "an uninstaller registered in Apps & features, with version 1.0.0.1"

cp "$bin/ui_automation.exe" "$(dirname "$WINEPREFIX")/"
(cd "$installed" && wine Q73_Fit.exe >/dev/null 2>&1 &)
wine "$(dirname "$WINEPREFIX")/ui_automation.exe" --appears >"$(dirname "$WINEPREFIX")/ui.log" 2>&1
grep -q "2 passed, 0 failed" "$(dirname "$WINEPREFIX")/ui.log"
check $? "the installed Q73_Fit.exe shows its window and closes"
grep FAIL "$(dirname "$WINEPREFIX")/ui.log"
wineserver -w

# The installed program with its folder read-only, as Program Files is for a user under UAC:
# the import goes to the user's own folder, and a burn (the simulator beside the program)
# burns it. As root, file modes do not stop Wine; a read-only bind mount in a private mount
# namespace does, with the wineserver started inside it.
scratch=$(dirname "$WINEPREFIX")
cp "$bin/flashsim.exe" "$installed/flashloader.exe"
cp "$here/../examples/Q72parameters.txt" "$scratch/Q72parameters.txt"
per_user="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Local/Q73_Fit/dst_q73_parameters.hex"
wineserver -k 2>/dev/null
unshare --mount --propagation private -- bash -c '
  installed=$1 scratch=$2
  mount --bind "$installed" "$installed" && mount -o remount,bind,ro "$installed" || exit 9
  touch "$installed/probe" 2>/dev/null && exit 8
  (cd "$installed" && wine Q73_Fit.exe >/dev/null 2>&1 &)
  wine "$scratch/ui_automation.exe" --import-elsewhere "$(winepath -w "$scratch/Q72parameters.txt")"
  status=$?
  wineserver -w
  exit $status
' _ "$installed" "$scratch" >"$scratch/readonly.log" 2>&1
check $? "the installed program, its folder read-only, imports into the user's folder and burns it"
grep FAIL "$scratch/readonly.log"
[ -f "$per_user" ] && [ ! -e "$installed/dst_q73_parameters.hex" ]
check $? "dst_q73_parameters.hex is in %LOCALAPPDATA%\\Q73_Fit, not in Program Files"
rm -f "$installed/flashloader.exe"

wine "$installed/Uninstall.exe" /S >/dev/null 2>&1
wineserver -w
[ ! -e "$installed" ]
check $? "the uninstaller removes the program folder"
[ ! -e "$menu" ]
check $? "the uninstaller removes the Start-menu entry"
! wine reg query "$uninstall_key" >/dev/null 2>&1
check $? "the uninstaller removes its Apps & features entry"
! wine reg query 'HKLM\Software\Q73_Fit' >/dev/null 2>&1
check $? "no registry key of the program is left"

echo "packages: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
