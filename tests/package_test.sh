#!/usr/bin/env bash
# The packages, made here twice. Without a certificate: the packaging says so in one line and
# signs nothing. Then with a throwaway certificate authority, a code-signing certificate in a
# PKCS#12 file and a local RFC 3161 time-stamp authority: every program in the zips, every
# installer and the installed uninstaller verifies against that authority with its time stamp,
# and fails with one byte changed; the password is in no build folder, no output and on no
# command line. The zips hold exactly what they should, and the x86-64 installer installs
# silently into a fresh Wine prefix, the installed program starts, and the silent uninstall
# leaves nothing behind. The programs in both zips import no DLL at load time that is not a
# known DLL. The installer installs into Program Files whatever folder it is given, never runs
# an earlier uninstaller that lies elsewhere, and its uninstaller says what it leaves.
set -u
mkdir -p "$1"
packages=$(cd "$1" && pwd) bin=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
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

work=$(mktemp -d)
timestamp_server_pid="" Q73_XVFB_PID=""
cleanup() {
  [ -n "$timestamp_server_pid" ] && kill "$timestamp_server_pid" 2>/dev/null
  wineserver -k 2>/dev/null
  [ -n "$Q73_XVFB_PID" ] && kill "$Q73_XVFB_PID" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Without a certificate.
env -u Q73_SIGN_PFX -u Q73_SIGN_PASSWORD_FILE -u Q73_SIGN_TIMESTAMP_URL \
  "$repo/scripts/package.sh" >"$work/unsigned.log" 2>&1
status=$?
check $status "the packages are made without a certificate"
[ $status -eq 0 ] || tail -n 40 "$work/unsigned.log"
[ "$(grep -ci 'unsigned' "$work/unsigned.log")" -eq 1 ] &&
  tail -n 1 "$work/unsigned.log" | grep -q '^Unsigned packages: no certificate given'
check $? "an unsigned packaging says so in one line, its last"
mkdir "$work/unsigned"
cmake -E chdir "$work/unsigned" cmake -E tar xf "$packages/Q73_Fit-1.0.0.1-win64.zip"
for file in "$work/unsigned/Q73_Fit-1.0.0.1-win64/Q73_Fit.exe" \
  "$packages/Q73_Fit-1.0.0.1-win64.exe"; do
  osslsigncode verify -in "$file" 2>&1 | grep -q 'No signature found'
  check $? "unsigned: ${file##*/} carries no signature"
done

# A throwaway certificate authority that issues the code-signing certificate and the
# time-stamp authority's, each with the usage Windows asks of it.
ca=$work/ca
mkdir -m 700 "$ca"
(
  set -e
  umask 077
  cd "$ca"
  openssl req -x509 -new -newkey rsa:2048 -noenc -keyout ca.key -out ca.pem -days 2 \
    -subj "/CN=Q73 Test Root" -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign"
  issue() {  # name subject extended-key-usage
    openssl req -new -newkey rsa:2048 -noenc -keyout "$1.key" -out "$1.csr" -subj "$2"
    printf '%s\n' basicConstraints=CA:FALSE keyUsage=critical,digitalSignature \
      "extendedKeyUsage=$3" >"$1.ext"
    openssl x509 -req -in "$1.csr" -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 \
      -extfile "$1.ext" -out "$1.pem"
  }
  issue publisher "/CN=Q73 Test Publisher/O=Q73 Test" codeSigning
  issue tsa "/CN=Q73 Test Time Stamps" critical,timeStamping
  openssl rand -hex 16 >password
  openssl pkcs12 -export -inkey publisher.key -in publisher.pem -certfile ca.pem \
    -name "Q73 Test Publisher" -passout file:password -out publisher.pfx
  echo 01 >tsa.serial
  cat >tsa.cnf <<CONFIG
[ tsa ]
default_tsa = test_tsa
[ test_tsa ]
serial = $ca/tsa.serial
signer_cert = $ca/tsa.pem
signer_key = $ca/tsa.key
certs = $ca/ca.pem
signer_digest = sha256
default_policy = 1.2.3.4.1
digests = sha1, sha256, sha384, sha512
accuracy = secs:1
ess_cert_id_alg = sha256
CONFIG
) >"$work/ca.log" 2>&1 && [ "$(stat -c %a "$ca/password")" = 600 ]
check $? "a throwaway certificate authority, publisher and time-stamp authority (password file 0600)"
password=$(cat "$ca/password")

python3 "$here/timestamp_server.py" "$ca/tsa.cnf" "$work/tsa.port" 2>"$work/tsa.log" &
timestamp_server_pid=$!
for _ in $(seq 300); do
  [ -s "$work/tsa.port" ] && break
  sleep 0.1
done
[ -s "$work/tsa.port" ]
check $? "the local time-stamp authority listens"

# osslsigncode and openssl, the programs that open the certificate, each logging its command
# line: the password must be on none.
mkdir "$work/logging"
for program in osslsigncode openssl; do
  printf '#!/bin/sh\nprintf "%%s\\n" "$0 $*" >>"%s"\nexec "%s" "$@"\n' \
    "$work/command-lines.log" "$(command -v "$program")" >"$work/logging/$program"
  chmod +x "$work/logging/$program"
done

PATH="$work/logging:$PATH" Q73_SIGN_PFX="$ca/publisher.pfx" Q73_SIGN_PASSWORD_FILE="$ca/password" \
  Q73_SIGN_TIMESTAMP_URL="http://127.0.0.1:$(cat "$work/tsa.port")" \
  "$repo/scripts/package.sh" >"$work/signed.log" 2>&1
status=$?
check $status "the packages are made with the certificate and the time-stamp authority"
[ $status -eq 0 ] || { tail -n 40 "$work/signed.log"; cat "$work/tsa.log"; }
tail -n 1 "$work/signed.log" |
  grep -q '^Signed packages: CN=Q73 Test Publisher, O=Q73 Test, time-stamped'
check $? "a signed packaging names the publisher in its last line"

grep -q -- '-readpass' "$work/command-lines.log" &&
  ! grep -qF -- "$password" "$work/command-lines.log"
check $? "the password is on no command line of osslsigncode or openssl"
! grep -rqF -- "$password" "$repo/build/windows" "$repo/build/windows-x86" "$packages" \
  "$work/signed.log"
check $? "the password is nowhere in the build folders, the packages or the output"

# Signed by the test publisher and time-stamped, as that authority and no other vouches;
# and the same file with one byte changed does not verify.
verify() {  # file
  osslsigncode verify -CAfile "$ca/ca.pem" -TSA-CAfile "$ca/ca.pem" -in "$1"
}
verify_signed() {  # file description
  verify "$1" >"$work/verify.log" 2>&1 &&
    grep -q '^Signature verification: ok' "$work/verify.log" &&
    grep -q '^Timestamp Server Signature verification: ok' "$work/verify.log"
  local status=$?
  check $status "$2 is signed and time-stamped, and verifies against the test authority"
  [ $status -eq 0 ] || grep -i 'verif\|error\|fail\|found' "$work/verify.log"
  # The middle of the file: program code, or the installer's compressed payload.
  cp "$1" "$work/changed.exe"
  python3 -c 'import os, sys
with open(sys.argv[1], "r+b") as f:
    f.seek(os.path.getsize(sys.argv[1]) // 2)
    byte = f.read(1)[0]
    f.seek(-1, 1)
    f.write(bytes([byte ^ 0xFF]))' "$work/changed.exe"
  ! cmp -s "$1" "$work/changed.exe" &&
    ! verify "$work/changed.exe" >/dev/null 2>&1
  check $? "$2 with one byte changed fails verification"
}

for arch in win64 win32; do
  name=Q73_Fit-1.0.0.1-$arch
  expected=$(printf '%s\n' Q73_Fit.exe q73fit.exe q73_parameters.hex user-guide.html main-window.png \
    line-outcome.png line-question.png \
    licenses/gcc-runtime.txt licenses/mingw-w64.txt | sed "s|^|$name/|" | sort)
  actual=$(cmake -E tar tf "$packages/$name.zip" 2>/dev/null | grep -v '/$' | sort)
  [ "$actual" = "$expected" ]
  check $? "$name.zip holds exactly the programs, the template, the guide and the licences"
  [ "$actual" = "$expected" ] || diff <(echo "$expected") <(echo "$actual")
  [ -s "$packages/$name.exe" ]
  check $? "$name.exe, the installer, is there"
  unpacked=$work/unpacked-$arch
  mkdir "$unpacked"
  cmake -E chdir "$unpacked" cmake -E tar xf "$packages/$name.zip"
  for program in Q73_Fit.exe q73fit.exe; do
    verify_signed "$unpacked/$name/$program" "$name.zip: $program"
  done
  verify_signed "$packages/$name.exe" "$name.exe, the installer,"
  "$here/dll_imports_test.sh" "$unpacked/$name/Q73_Fit.exe" "$unpacked/$name/q73fit.exe" \
    >"$work/imports.log" 2>&1
  check $? "$name: the programs import only known DLLs at load time (and comctl32 by manifest)"
  grep FAIL "$work/imports.log"
  # The installer's script: no folder page; the uninstaller names what it leaves.
  script=$packages/_CPack_Packages/$arch/NSIS/project.nsi
  [ -f "$script" ] && ! grep -q 'MUI_PAGE_DIRECTORY' "$script" &&
    grep -q 'Function un.onUninstSuccess' "$script" && grep -qF '%LOCALAPPDATA%\Q73_Fit' "$script"
  check $? "$name.exe shows no folder page, and its uninstaller says what it leaves"
  if [ "$arch" = win32 ]; then
    for program in Q73_Fit.exe q73fit.exe; do
      x86_64-w64-mingw32-objdump -p "$unpacked/$name/$program" | grep -q "large address aware"
      check $? "$name: $program is linked large-address-aware"
    done
  fi
done

source "$here/../scripts/wine-env.sh"
export WINEPREFIX
mkdir "$work/wine"
WINEPREFIX=$work/wine/prefix
unset DISPLAY
q73_display 76 || exit 1
wineboot -i >/dev/null 2>&1
wineserver -w

installed="$WINEPREFIX/drive_c/Program Files/Q73_Fit"
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Q73_Fit"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Q73_Fit'

# An earlier installation in a folder of its own (an earlier installer let one be chosen): its
# uninstaller, which anyone who may write that folder could have replaced, must not run. Here it
# is the simulator, which notes its arguments when it runs.
scratch=$(dirname "$WINEPREFIX")
mkdir -p "$WINEPREFIX/drive_c/Q73_Old"
cp "$bin/flashsim.exe" "$WINEPREFIX/drive_c/Q73_Old/Uninstall.exe"
wine reg add "$uninstall_key" /v UninstallString /d '"C:\Q73_Old\Uninstall.exe"' /f >/dev/null 2>&1
# Given a folder of its own (/D= through cmd, the way Wine passes it on), it still installs into
# Program Files.
installer_windows=$(winepath -w "$packages/Q73_Fit-1.0.0.1-win64.exe")
FLASHSIM_ARGS="$(winepath -w "$scratch/old-uninstaller-ran.txt")" \
  wine cmd /c "$installer_windows /S /D=C:\Q73_Elsewhere" >/dev/null 2>&1
wineserver -w
[ -f "$installed/Q73_Fit.exe" ] && [ -f "$installed/q73fit.exe" ]
check $? "the installer puts the programs into Program Files"
[ ! -e "$WINEPREFIX/drive_c/Q73_Elsewhere" ]
check $? "a folder given with /D= is not used"
[ ! -e "$scratch/old-uninstaller-ran.txt" ]
check $? "the uninstaller of an earlier installation elsewhere is not run"
rm -rf "$WINEPREFIX/drive_c/Q73_Old"
[ -f "$installed/q73_parameters.hex" ]
check $? "q73_parameters.hex lies beside the installed program"
[ -f "$menu/Q73_Fit.lnk" ]
check $? "a Start-menu shortcut"
wine reg query "$uninstall_key" 2>/dev/null | grep -q "1.0.0.1"
check $? "an uninstaller registered in Apps & features, with version 1.0.0.1"

cp "$bin/ui_automation.exe" "$scratch/"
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

verify_signed "$installed/Uninstall.exe" "the installed Uninstall.exe"
for program in Q73_Fit.exe q73fit.exe; do
  verify_signed "$installed/$program" "the installed $program"
done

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
