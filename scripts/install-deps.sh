#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, if any is missing.
# Usage: install-deps.sh [native|windows|all|tools]
#   native: the Linux build and its tests; windows: the cross build and Wine; all: both,
#   and the packaging (NSIS, the 32-bit compiler); tools: what make bench and make fuzz add.
set -eu
what=${1:-all}
native="cmake ninja-build g++ make libgtest-dev libgmock-dev googletest libcli11-dev srecord"
windows="g++-mingw-w64-x86-64-posix mingw-w64-tools wine64 xvfb xauth x11-utils imagemagick
  fonts-wqy-microhei locales"
tools="libbenchmark-dev hyperfine time python3 clang libclang-rt-14-dev"
packaging="nsis g++-mingw-w64-i686-posix"
case $what in
  native) wanted=$native ;;
  windows) wanted="$native $windows" ;;
  all) wanted="$native $windows $packaging" ;;
  tools) wanted="$native $tools" ;;
  *) echo "usage: $0 [native|windows|all|tools]" >&2; exit 2 ;;
esac

missing=""
for package in $wanted; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $package"
  fi
done
if [ -n "$missing" ]; then
  echo "Installing:$missing"
  if [ "$(id -u)" -ne 0 ]; then
    echo "These Debian packages are missing; run as root or install them:$missing" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends $missing
fi

# Chinese text in the Windows program needs a Chinese locale.
if { [ "$what" = windows ] || [ "$what" = all ]; } && ! locale -a 2>/dev/null | grep -qi '^zh_CN.utf8$'; then
  if [ "$(id -u)" -eq 0 ]; then
    sed -i 's/^# *zh_CN.UTF-8 UTF-8/zh_CN.UTF-8 UTF-8/' /etc/locale.gen
    locale-gen >/dev/null
  fi
fi
