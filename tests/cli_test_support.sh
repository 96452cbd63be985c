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
