#!/usr/bin/env bash
# Runs the real Q73_Fit.exe under Wine on a virtual display and drives it with
# ui_automation.exe, in a station folder of its own with the simulator as flashloader.exe.
set -u
bin=$1 example=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/wine-env.sh"
q73_wine_prefix
unset DISPLAY
q73_display 74 || exit 1

station=$(mktemp -d)
cleanup() {
  [ -n "${app_pid:-}" ] && kill "$app_pid" 2>/dev/null
  [ -n "${shooter_pid:-}" ] && kill "$shooter_pid" 2>/dev/null
  [ -n "$Q73_XVFB_PID" ] && kill "$Q73_XVFB_PID" 2>/dev/null
  rm -rf "$station"
}
trap cleanup EXIT

cp "$bin/Q73_Fit.exe" "$bin/q73fit.exe" "$bin/q73_parameters.hex" "$bin/ui_automation.exe" "$station/"
cp "$bin/flashsim.exe" "$station/flashloader.exe"
cp "$example" "$station/Q72parameters.txt"
# Section 2 with 99 values: its first value removed.
sed 's/^"mem2:[0-9]* /"mem2:/' "$example" >"$station/short.txt"
printf ':10B000000000000000000000000000000000000041\r\n:00000001FF\r\n' >"$station/bad.hex"
printf ':10B000000000000000000000000000000000000040\r\n:00000001FF\r\n' >"$station/good.hex"
# The burn record goes into the station.
printf 'record_folder=%s\r\n' "$(winepath -w "$station")\\records" >"$station/Q73_Fit.ini"
# A parameter file the import refuses: a section key without its quoted values.
printf 'x mem1:1 2\r\n' >"$station/noquote.txt"

# The test asks for screenshots by making a file shoot-NAME in the station; they go into
# build/screenshots.
shots=$(cd "$here/../.." && pwd)/build/screenshots
mkdir -p "$shots"
(
  while :; do
    for request in "$station"/shoot-*; do
      [ -e "$request" ] || continue
      import -window root "$shots/${request##*/shoot-}.png" 2>/dev/null
      rm -f "$request"
    done
    sleep 0.2
  done
) &
shooter_pid=$!

cd "$station"
wine Q73_Fit.exe &
app_pid=$!
wine ui_automation.exe "$(winepath -w "$station")"
status=$?

# The program must then end by itself, within 10 seconds.
ended() {
  for _ in $(seq 100); do
    kill -0 "$app_pid" 2>/dev/null || { app_pid=""; return 0; }
    sleep 0.1
  done
  echo "FAIL  Q73_Fit.exe is still running after $1"
  return 1
}
ended 退出 || status=1

# A second run with a tool that takes 40 seconds, past the 30 the window waits, and a
# Q73_Fit.ini saved in the ANSI code page (GBK) that names a Chinese record folder.
printf 'record_folder=%s\\记录\r\n' "$(winepath -w "$station")" | iconv -f UTF-8 -t GBK >"$station/Q73_Fit.ini"
FLASHSIM_RUN_MS=40000 FLASHSIM_IMAGE="$(winepath -w "$station")\image.txt" wine Q73_Fit.exe &
app_pid=$!
wine ui_automation.exe --late-burn "$(winepath -w "$station")" || status=1
ended "the late burn" || status=1
kill "$shooter_pid" 2>/dev/null
exit $status
