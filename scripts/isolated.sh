#!/usr/bin/env bash
# Runs a command (as root) where no other checkout's test run can see it: private mount,
# process and network namespaces, a /tmp of its own and a Wine prefix of this checkout's.
#
# A burn is refused while any flashloader.exe runs on the computer or the machine-wide lock (in
# /tmp, or in /var/lib/q73fit where the administrator made that folder) is held, and virtual
# displays share one socket namespace per network namespace, so two test runs on one machine
# would refuse each other's burns and take each other's displays.
#
#   scripts/isolated.sh make test-linux
#   scripts/isolated.sh ctest --preset windows
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
if [ "$(id -u)" -ne 0 ]; then
  echo "isolated: run as root (unshare needs it)" >&2
  exit 1
fi
# One wineserver per prefix: two namespaces must not share one.
export Q73_WINEPREFIX=${Q73_WINEPREFIX:-$repo/build/wine-prefix}
exec unshare --mount --propagation private --pid --net --fork --mount-proc -- sh -euc '
  ip link set lo up
  mount -t tmpfs -o mode=1777 tmpfs /tmp
  if [ -d /var/lib/q73fit ]; then mount -t tmpfs -o mode=0755 tmpfs /var/lib/q73fit; fi
  exec "$@"' sh "$@"
