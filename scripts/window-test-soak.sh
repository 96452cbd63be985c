#!/usr/bin/env bash
# The window test run again and again where CI runs it, to find what fails now and then: in a
# clean Debian root (as make fresh-test makes it), once alone and once beside a -j2 build
# of the Linux programs. Each run's output is kept; at the end a table names each run and the
# checks that failed in it, with what they saw. As root.
#
#   scripts/window-test-soak.sh [RUNS [RUNS_BESIDE_A_BUILD]]     (default 20 and 10)
#
# Q73_SOAK_ROOT=DIR keeps the root (its packages and builds) in DIR for the next soak, which
# then only copies the committed tree in again; without it the root is made and removed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
runs=${1:-20}
beside=${2:-10}

if [ "$(id -u)" -ne 0 ]; then
  echo "window-test-soak: run as root (debootstrap, chroot and mounts need it)" >&2
  exit 1
fi
"$here/install-deps.sh" fresh
. "$here/clean-root.sh"

if [ -n "${Q73_SOAK_ROOT:-}" ]; then
  root=$Q73_SOAK_ROOT keep=1
else
  root=$(mktemp -d /var/tmp/q73-soak.XXXXXX)/root keep=""
fi
logs=$repo/build/soak/$(date +%Y%m%d-%H%M%S)
mkdir -p "$root" "$logs"
chmod 755 "$(dirname "$root")"
cleanup() {
  [ -n "$keep" ] && return
  if clean_root_has_mounts "$root"; then
    echo "window-test-soak: $root still has mounts; left in place" >&2
    return
  fi
  rm -rf --one-file-system "$(dirname "$root")"
}
trap cleanup EXIT

if [ ! -x "$root/usr/bin/make" ]; then
  echo "== a clean root in $root"
  clean_root_make "$root" >"$logs/root.log" 2>&1
fi
# The tree anew, its builds kept.
[ -d "$root/root/q73" ] &&
  find "$root/root/q73" -mindepth 1 -maxdepth 1 ! -name build -exec rm -rf {} +
clean_root_copy_tree "$root" "$repo" HEAD
echo "== the packages and the builds (commit $(git -C "$repo" rev-parse --short HEAD))"
clean_root_run "$root" "make deps build-windows build-linux" >"$logs/build.log" 2>&1 ||
  { tail -n 40 "$logs/build.log"; exit 1; }

# One run of the window test; its log in run-N.log, its screenshots beside it.
one_run() {  # name
  local name=$1 start status=0
  start=$(date +%s)
  clean_root_run "$root" --no-net \
    "rm -rf build/screenshots; ctest --preset windows -R q73_fit_window --output-on-failure" \
    >"$logs/$name.log" 2>&1 || status=$?
  cp -r "$root/root/q73/build/screenshots" "$logs/$name-screenshots" 2>/dev/null || true
  local verdict=passed
  [ "$status" -eq 0 ] || verdict="FAILED (exit $status)"
  printf '%-12s %-22s %4d s\n' "$name" "$verdict" $(($(date +%s) - start)) | tee -a "$logs/table"
  grep -E '^FAIL  ' "$logs/$name.log" | sed 's/^/             /' | tee -a "$logs/table" || true
}

for n in $(seq "$runs"); do one_run "alone-$n"; done

if [ "$beside" -gt 0 ]; then
  # A -j2 build of the Linux programs from scratch, over and over, while the test runs.
  rm -f "$root/root/q73/build/soak-stop"
  clean_root_run "$root" "while [ ! -e build/soak-stop ]; do
      cmake --build --preset linux --clean-first -j2 >/dev/null 2>&1 || sleep 5; done" &
  builder=$!
  for n in $(seq "$beside"); do one_run "beside-$n"; done
  touch "$root/root/q73/build/soak-stop"
  wait "$builder" 2>/dev/null || true
fi

echo "== window-test-soak: $(grep -c ' passed ' "$logs/table" || true) of $((runs + beside)) passed; logs in $logs"
