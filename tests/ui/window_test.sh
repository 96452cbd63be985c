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
# Every check's line of every run, for the summary at the end.
results=$(mktemp)
cleanup() {
  [ -n "${app_pid:-}" ] && kill "$app_pid" 2>/dev/null
  [ -n "${shooter_pid:-}" ] && kill "$shooter_pid" 2>/dev/null
  [ -n "$Q73_XVFB_PID" ] && kill "$Q73_XVFB_PID" 2>/dev/null
  rm -rf "$station" "$results"
}
trap cleanup EXIT

cp "$bin/Q73_Fit.exe" "$bin/q73fit.exe" "$bin/q73_parameters.hex" "$bin/ui_automation.exe" "$station/"
cp "$bin/flashsim.exe" "$station/flashloader.exe"
cp "$example" "$station/Q72parameters.txt"
# Section 2 with 99 values: its first value removed.
sed 's/^"mem2:[0-9]* /"mem2:/' "$example" >"$station/short.txt"
printf ':10B000000000000000000000000000000000000041\r\n:00000001FF\r\n' >"$station/bad.hex"
printf ':10B000000000000000000000000000000000000040\r\n:00000001FF\r\n' >"$station/good.hex"
# The burn record goes into the station; no serial-number row: the window is its template's.
printf 'record_folder=%s\r\nserial=off\r\n' "$(winepath -w "$station")\\records" >"$station/Q73_Fit.ini"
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

# The test's client, its lines kept for the summary.
client() {
  local run=first code
  case $1 in --*) run=${1#--} ;; esac
  wine ui_automation.exe "$@" | tr -d '\r' | tee -a "$results"
  code=${PIPESTATUS[0]}
  if [ "$code" -ne 0 ] && ! grep -q "^FAIL  \[$run\]" "$results"; then
    fail "the client of the run $run ended with exit $code before a check failed"
  fi
  return "$code"
}
# A failure of this script's own, kept for the summary too.
fail() {
  echo "FAIL  [script] $*" | tee -a "$results"
}

cd "$station"
wine Q73_Fit.exe &
app_pid=$!
client "$(winepath -w "$station")"
status=$?

# The program must then end by itself, within 10 seconds.
ended() {
  for _ in $(seq 100); do
    kill -0 "$app_pid" 2>/dev/null || { app_pid=""; return 0; }
    sleep 0.1
  done
  fail "Q73_Fit.exe is still running after $1"
  # Ended here, so that the next run drives a window of its own.
  kill "$app_pid" 2>/dev/null
  wait "$app_pid" 2>/dev/null
  app_pid=""
  return 1
}
ended 退出 || status=1

# A second run with a tool that takes 40 seconds, past the 30 the window waits, and a
# Q73_Fit.ini saved in the ANSI code page (GBK) that names a Chinese record folder and
# requires a serial number.
printf 'record_folder=%s\\记录\r\nserial=required\r\n' "$(winepath -w "$station")" |
  iconv -f UTF-8 -t GBK >"$station/Q73_Fit.ini"
FLASHSIM_RUN_MS=40000 FLASHSIM_IMAGE="$(winepath -w "$station")\image.txt" wine Q73_Fit.exe &
app_pid=$!
client --late-burn "$(winepath -w "$station")" || status=1
ended "the late burn" || status=1

# A third run with the serial-number row and only the simulator approved, by the SHA-256
# that sha256sum gives (q73fit tool-hash must say the same). The simulator leaves its
# arguments in tool-args.txt when it starts, so that the test sees whether a tool started.
tool_sha256=$(sha256sum "$station/flashloader.exe" | cut -d' ' -f1)
told=$(wine q73fit.exe tool-hash flashloader.exe 2>/dev/null | tr -d '\r')
if [ "$told" != "$tool_sha256" ]; then
  fail "q73fit tool-hash says $told, sha256sum $tool_sha256"
  status=1
fi
printf 'record_folder=%s\r\ntool_sha256=%s\r\nudi_ais=01 21 10\r\n' "$(winepath -w "$station")\\records" \
  "$tool_sha256" >"$station/Q73_Fit.ini"
python3 - "$station/Q72parameters.txt" "$station" <<'PY'
import struct, sys, zlib
example, station = sys.argv[1], sys.argv[2]
# The example with mem3's first three values no bytes and its sixth changed.
lines = open(example, encoding="utf-8").read().split("\n")
for i, line in enumerate(lines):
    if line.startswith('"mem3:'):
        values = line[len('"mem3:'):].split(" ")
        values[0:3] = ["300", "256", "1000"]
        values[5] = str((int(values[5]) + 1) % 256)
        lines[i] = '"mem3:' + " ".join(values)
open(station + "/odd.txt", "w", encoding="utf-8", newline="").write("\n".join(lines))
# A photo: a PNG of 16 by 16 grey pixels.
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
pixels = b"".join(b"\0" + b"\x80" * 16 for _ in range(16))
open(station + "/photo.png", "wb").write(
    b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 16, 16, 8, 0, 0, 0, 0)) +
    chunk(b"IDAT", zlib.compress(pixels)) + chunk(b"IEND", b""))
# 50 MB: mem0 with 25 million values.
with open(station + "/big.txt", "w") as big:
    big.write('"mem0:' + "1 " * 25_000_000 + '"\n')
PY
FLASHSIM_ARGS="$(winepath -w "$station")\tool-args.txt" wine Q73_Fit.exe &
app_pid=$!
client --serial-and-tool "$(winepath -w "$station")" "$tool_sha256" || status=1
ended "the serial-number run" || status=1

# A fourth run with mistakes in Q73_Fit.ini: said at start-up in the progress area and the log.
printf 'record_folder=%s\r\nserial=yes\r\ntool_sha256=abc123\r\n' "$(winepath -w "$station")\\records" \
  >"$station/Q73_Fit.ini"
wine Q73_Fit.exe &
app_pid=$!
client --settings-mistakes "$(winepath -w "$station")" || status=1
ended "the run with mistakes in Q73_Fit.ini" || status=1

# A fifth run: 文件 > 生产记录报告... over three stations' record whose last day is today and a
# station of 200,000 lines beside them. The browser is a stand-in: .html opens with
# ui_automation.exe --opened, which notes the path it was given.
python3 "$here/../report_record.py" "$station/report-records" --today --big 200000
printf 'record_folder=%s\r\n' "$(winepath -w "$station")\report-records" >"$station/Q73_Fit.ini"
wine reg add 'HKCR\.html' /ve /d Q73ReportTest /f >/dev/null 2>&1
wine reg add 'HKCR\Q73ReportTest\shell\open\command' /ve \
  /d "\"$(winepath -w "$station")\ui_automation.exe\" --opened \"%1\"" /f >/dev/null 2>&1
wine Q73_Fit.exe &
app_pid=$!
client --report "$(winepath -w "$station")" || status=1
ended "the report run" || status=1

# A sixth run: the window ended during a burn whose tool takes 25 seconds, and started again
# while the tool still writes; a record folder of its own.
printf 'record_folder=%s\r\nserial=off\r\n' "$(winepath -w "$station")\records-killed" >"$station/Q73_Fit.ini"
FLASHSIM_RUN_MS=25000 wine Q73_Fit.exe &
app_pid=$!
client --kill-during-a-burn "$(winepath -w "$station")" || status=1
wait "$app_pid" 2>/dev/null
app_pid=""
wine Q73_Fit.exe &
app_pid=$!
client --follow-after-restart "$(winepath -w "$station")" || status=1
ended "the followed burn" || status=1
kill "$shooter_pid" 2>/dev/null

# The chain of every record the window wrote, by its definition: each line's last column is
# the SHA-256 of the previous line's chain (64 zeros before the first), a line end, and the
# line up to the comma before its chain.
for record in "$station"/records/burns-*.csv "$station"/记录/burns-*.csv \
  "$station"/records-killed/burns-*.csv; do
  case $record in *.pending.csv) continue ;; esac
  python3 "$here/../check_record_chain.py" --ends-with-line-end "$record" ||
    { fail "the chain of $record"; status=1; }
done

# After a failure, the station's records and settings beside the screenshots, to be read.
if [ "$status" -ne 0 ]; then
  rm -rf "$shots/failed-station"
  mkdir -p "$shots/failed-station"
  cp -r "$station"/records* "$station"/记录 "$station"/Q73_Fit.ini "$shots/failed-station/" 2>/dev/null
fi

# The end of the output, which a CI log keeps: every check that failed, by run.
echo "== window test: $(grep -c '^ok ' "$results") checks passed, $(grep -c '^FAIL ' "$results") failed"
grep '^FAIL ' "$results"
[ "$status" -eq 0 ] || echo "the station's records and settings: build/screenshots/failed-station"
exit $status
