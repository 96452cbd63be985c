#!/usr/bin/env bash
# The README's test command on a fresh Debian machine: a clean Debian root of this
# machine's release, from the archive apt here uses, with nothing in it but make; a clean
# copy of the committed tree; `make test` in it as root. Each step prints its time; a
# failing step shows the tail of its log. The root is removed afterwards.
#
#   scripts/fresh-test.sh [COMMIT]      (default HEAD; run as root)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
commit=${1:-HEAD}

if [ "$(id -u)" -ne 0 ]; then
  echo "fresh-test: run as root (debootstrap, chroot and mounts need it)" >&2
  exit 1
fi
"$here/install-deps.sh" fresh

. "$here/clean-root.sh"

work=$(mktemp -d /var/tmp/q73-fresh.XXXXXX)
# Tests run some programs as nobody, who must be able to walk into the root.
chmod 755 "$work"
root=$work/root
logs=$work/logs
mkdir -p "$root" "$logs"
cleanup() {
  # Everything was mounted in a private namespace that has ended; refuse to remove
  # anything should a mount still show up under the root.
  if clean_root_has_mounts "$root"; then
    echo "fresh-test: $root still has mounts; left in place" >&2
    return
  fi
  rm -rf --one-file-system "$work"
}
trap cleanup EXIT

total_start=$(date +%s)
step() {  # name command...
  local name=$1 log
  shift
  log=$logs/$(echo "$name" | tr ' /' '__').log
  local start
  start=$(date +%s)
  echo "== $name"
  if "$@" >"$log" 2>&1; then
    echo "   done in $(($(date +%s) - start)) s"
  else
    local status=$?
    echo "   FAILED after $(($(date +%s) - start)) s (exit $status)"
    # The checks that failed, wherever they stand in a long log: the window test prints each
    # as "FAIL  name  what it saw", a GoogleTest as "[  FAILED  ]".
    if grep -q -E '(^|\] )FAIL  |\[  FAILED  \]' "$log"; then
      echo "   the failed checks:"
      grep -E '(^|\] )FAIL  |\[  FAILED  \]' "$log" | head -n 40 | sed 's/^/   ! /'
    fi
    echo "   the end of its log:"
    tail -n 60 "$log" | sed 's/^/   | /'
    exit "$status"
  fi
}

make_root() { clean_root_make "$root"; }
copy_tree() { clean_root_copy_tree "$root" "$repo" "$commit"; }
run_tests() { clean_root_run "$root" "make test"; }

echo "fresh-test: Debian $clean_root_release from $(clean_root_archive), commit $(git -C "$repo" rev-parse --short "$commit")"
step "debootstrap $clean_root_release (minbase, make)" make_root
step "copy the committed tree" copy_tree
# Each line of the run with the seconds since it began, so the log shows where time goes.
stamped() {
  "$@" 2>&1 | while IFS= read -r line; do printf '[%5d s] %s\n' "$SECONDS" "$line"; done
  return "${PIPESTATUS[0]}"
}
step "make test" stamped run_tests
echo "   where the time went (each command make ran, with when it started):"
grep -E '^\[ *[0-9]+ s\] (scripts/|cmake |ctest |tests/|cd build|build/)' "$logs/make_test.log" |
  sed 's/^/   /'
echo "fresh-test: done in $(($(date +%s) - total_start)) s"
# One closing count over the test runs: ctest's summaries and the package test's.
summaries=$(grep -E 'tests failed out of [0-9]+$|\] packages: [0-9]+ passed' "$logs/make_test.log" |
  sed -E 's/^\[ *[0-9]+ s\] //')
echo "$summaries" | sed 's/^/   /'
echo "$summaries" | awk '/out of/ {p += $NF - $4; f += $4} /^packages:/ {p += $2; f += $4}
  END {printf "fresh-test: %d passed, %d failed\n", p, f}'
