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

. /etc/os-release
release=${VERSION_CODENAME:?no release name in /etc/os-release}
# The first Debian archive apt here is configured with, for this release.
archive_of_release() {
  grep -h -E '^(URIs|Suites):' /etc/apt/sources.list.d/*.sources 2>/dev/null |
    awk -v release="$release" '/^URIs:/ {uri = $2}
      /^Suites:/ {for (i = 2; i <= NF; i++) if ($i == release) print uri}' || true
  grep -h -E "^deb +(\[[^]]*\] +)?[^ ]+ +$release( |$)" /etc/apt/sources.list 2>/dev/null |
    sed -E 's/^deb +(\[[^]]*\] +)?([^ ]+).*/\2/' || true
}
mirror=$(archive_of_release | head -n 1) || true
mirror=${mirror:-http://deb.debian.org/debian}

work=$(mktemp -d /var/tmp/q73-fresh.XXXXXX)
# Tests run some programs as nobody, who must be able to walk into the root.
chmod 755 "$work"
root=$work/root
logs=$work/logs
mkdir -p "$root" "$logs"
cleanup() {
  # Everything was mounted in a private namespace that has ended; refuse to remove
  # anything should a mount still show up under the root.
  if grep -q " $root" /proc/self/mounts; then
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
    echo "   FAILED after $(($(date +%s) - start)) s (exit $status); the end of its log:"
    tail -n 60 "$log" | sed 's/^/   | /'
    exit "$status"
  fi
}

make_root() {
  debootstrap --variant=minbase --include=make "$release" "$root" "$mirror"
  # The same archives, updates and security included, as this machine uses.
  rm -f "$root/etc/apt/sources.list"
  cp /etc/apt/sources.list "$root/etc/apt/" 2>/dev/null || true
  find /etc/apt/sources.list.d -maxdepth 1 \( -name '*.sources' -o -name '*.list' \) \
    -exec cp {} "$root/etc/apt/sources.list.d/" \;
  cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
}

# Under /root, which only root may enter (mode 0700), as a root user's clone lands: tests
# that run programs as another user must not read from the checkout.
copy_tree() {
  mkdir -p "$root/root/q73"
  chmod 700 "$root/root"
  git -C "$repo" archive --format=tar "$commit" | tar -x -C "$root/root/q73"
}

# In a private mount and process namespace: the mounts and every process started in it
# (Xvfb, wineserver) end with it, whatever happens.
run_tests() {
  unshare --mount --propagation private --pid --fork -- sh -euc '
    root=$1
    # A mount point of its own, so that tests may make private mount namespaces inside it.
    mount --bind "$root" "$root"
    mount -t proc proc "$root/proc"
    mount --rbind /dev "$root/dev"
    mount -t sysfs -o ro sysfs "$root/sys"
    mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
    exec chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin \
      TERM=dumb LANG=C.UTF-8 sh -c "cd /root/q73 && make test"
  ' sh "$root"
}

echo "fresh-test: Debian $release from $mirror, commit $(git -C "$repo" rev-parse --short "$commit")"
step "debootstrap $release (minbase, make)" make_root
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
