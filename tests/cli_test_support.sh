# Shared by the q73fit script tests: a work folder removed at the end, the burn record in it
# rather than in the user's own folder, and failures counted rather than ending the run.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME=$work/data
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
expect_status() {  # expected, description, command...
  local expected=$1 what=$2; shift 2
  "$@" >"$work/out" 2>"$work/err"
  local status=$?
  [ "$status" -eq "$expected" ] || fail "$what: exit $status, expected $expected; stderr: $(cat "$work/err")"
}
# The end of a run: its last line, and its status.
finish() {  # name
  if [ "$failures" -gt 0 ]; then
    echo "$failures failed"
    exit 1
  fi
  echo "$1: all passed"
}

# Stations burning into one record folder, each q73fit under a computer name of its own (a UTS
# namespace, as root). make_stations NAME STATION...: for the run called NAME, $work/records, the
# example imported as $work/fit.hex and with other bytes as $work/other.hex, and each station's
# program folder ($work/STATION/program: q73fit, the template, the simulator as flashloader.exe,
# Q73_Fit.ini naming the records) and data folder; ends the run when it cannot be root there.
make_stations() {
  local name=$1 station; shift
  if [ "$(id -u)" -ne 0 ] || ! unshare --uts true 2>/dev/null; then
    fail "$name: stations need root for a computer name of their own (unshare --uts)"
    finish "$name"
  fi
  records=$work/records
  mkdir -p "$records"
  template=$(dirname "$q73fit")/q73_parameters.hex
  "$q73fit" import "$example" --template "$template" --output "$work/fit.hex" >/dev/null ||
    fail "import"
  sed 's/^"mem1:\([0-9]*\) /"mem1:7 /' "$example" >"$work/other.txt"
  "$q73fit" import "$work/other.txt" --template "$template" --output "$work/other.hex" >/dev/null ||
    fail "import of other bytes"
  for station in "$@"; do
    mkdir -p "$work/$station/program" "$work/$station/data"
    cp "$q73fit" "$template" "$work/$station/program/"
    cp "$simulator" "$work/$station/program/flashloader.exe"
    printf 'record_folder=%s\n' "$records" >"$work/$station/program/Q73_Fit.ini"
  done
}
# as_station STATION COMMAND...: the command as that computer, the same process throughout.
as_station=(unshare --uts -- sh -c 'hostname "$1"; shift; exec "$@"' _)
