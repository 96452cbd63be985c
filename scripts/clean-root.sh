# Sourced by the scripts that test in a clean Debian root (fresh-test.sh, window-test-soak.sh):
# a root of this machine's release from the archive apt here uses, with nothing in it but make;
# a clean copy of the committed tree in it; commands run in it as root.

. /etc/os-release
clean_root_release=${VERSION_CODENAME:?no release name in /etc/os-release}

# The first Debian archive apt here is configured with, for this release.
clean_root_archive() {
  local mirror
  mirror=$({
    grep -h -E '^(URIs|Suites):' /etc/apt/sources.list.d/*.sources 2>/dev/null |
      awk -v release="$clean_root_release" '/^URIs:/ {uri = $2}
        /^Suites:/ {for (i = 2; i <= NF; i++) if ($i == release) print uri}' || true
    grep -h -E "^deb +(\[[^]]*\] +)?[^ ]+ +$clean_root_release( |$)" /etc/apt/sources.list \
      2>/dev/null | sed -E 's/^deb +(\[[^]]*\] +)?([^ ]+).*/\2/' || true
  } | head -n 1)
  echo "${mirror:-http://deb.debian.org/debian}"
}

# clean_root_make ROOT: debootstrap minbase with make, and this machine's archives.
clean_root_make() {
  local root=$1
  debootstrap --variant=minbase --include=make "$clean_root_release" "$root" "$(clean_root_archive)"
  # The same archives, updates and security included, as this machine uses.
  rm -f "$root/etc/apt/sources.list"
  cp /etc/apt/sources.list "$root/etc/apt/" 2>/dev/null || true
  find /etc/apt/sources.list.d -maxdepth 1 \( -name '*.sources' -o -name '*.list' \) \
    -exec cp {} "$root/etc/apt/sources.list.d/" \;
  cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
}

# clean_root_copy_tree ROOT REPO COMMIT: the committed tree at /root/q73, under /root, which
# only root may enter (mode 0700), as a root user's clone lands: tests that run programs as
# another user must not read from the checkout.
clean_root_copy_tree() {
  local root=$1 repo=$2 commit=$3
  mkdir -p "$root/root/q73"
  chmod 700 "$root/root"
  git -C "$repo" archive --format=tar "$commit" | tar -x -C "$root/root/q73"
}

# clean_root_run ROOT [--no-net] COMMAND: COMMAND (a shell command line) in /root/q73 of the
# root, as root with a bare environment, in a private mount and process namespace: the
# mounts and every process started in it (Xvfb, wineserver) end with it, whatever happens.
# --no-net adds a network namespace of its own (loopback only), so that its virtual displays
# never meet another run's.
clean_root_run() {
  local root=$1 net=""
  shift
  if [ "$1" = --no-net ]; then
    net=--net
    shift
  fi
  unshare --mount --propagation private --pid $net --fork -- sh -euc '
    root=$1 command=$2
    if [ -n "$3" ]; then ip link set lo up 2>/dev/null || true; fi
    # A mount point of its own, so that tests may make private mount namespaces inside it.
    mount --bind "$root" "$root"
    mount -t proc proc "$root/proc"
    mount --rbind /dev "$root/dev"
    mount -t sysfs -o ro sysfs "$root/sys"
    mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
    exec chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin \
      TERM=dumb LANG=C.UTF-8 sh -c "cd /root/q73 && $command"
  ' sh "$root" "$1" "$net"
}

# Whether anything is still mounted under ROOT (then nothing under it may be removed).
clean_root_has_mounts() {
  grep -q " $1" /proc/self/mounts
}
