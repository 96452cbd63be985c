#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, if any is missing, then checks
# that every command the Makefile and the scripts call for that group is there.
# Usage: install-deps.sh [native|windows|all|tools|fresh]
#   native: the Linux build and its tests; windows: the cross build and Wine; all: both,
#   and the packaging (NSIS, the 32-bit compiler, signing); tools: what make bench and
#   make fuzz add; fresh: what make fresh-test needs on the host.
set -eu
what=${1:-all}

# Each group: the packages, and the commands they must bring as "command:package".
# chromium and poppler-utils: the production report rendered, printed to PDF and read back;
# python3-cryptography and openssl: journals signed and keys read as a station does, apart from it.
native_packages="cmake ninja-build g++ make libgtest-dev libgmock-dev googletest
  srecord python3 python3-cryptography openssl util-linux libssl-dev chromium poppler-utils
  fonts-wqy-microhei"
native_commands="cmake:cmake ninja:ninja-build g++:g++ make:make srec_cat:srecord
  python3:python3 setpriv:util-linux unshare:util-linux script:bsdutils chromium:chromium
  pdftotext:poppler-utils pdfinfo:poppler-utils openssl:openssl"
windows_packages="g++-mingw-w64-x86-64-posix mingw-w64-tools wine wine64 xvfb xauth x11-utils
  imagemagick fonts-wqy-microhei locales"
windows_commands="x86_64-w64-mingw32-g++-posix:g++-mingw-w64-x86-64-posix
  x86_64-w64-mingw32-windres:binutils-mingw-w64-x86-64 wine:wine wineserver:wine
  winepath:wine wineboot:wine Xvfb:xvfb xauth:xauth xdpyinfo:x11-utils xwininfo:x11-utils
  import:imagemagick locale-gen:locales"
# Signing: osslsigncode signs and verifies, openssl opens the certificate (and makes the
# package test's throwaway ones), ca-certificates lets a commercial time stamp verify.
packaging_packages="nsis g++-mingw-w64-i686-posix osslsigncode openssl ca-certificates"
packaging_commands="makensis:nsis i686-w64-mingw32-g++-posix:g++-mingw-w64-i686-posix cpack:cmake
  osslsigncode:osslsigncode openssl:openssl"
tools_packages="libbenchmark-dev hyperfine time clang libclang-rt-dev"
tools_commands="hyperfine:hyperfine /usr/bin/time:time clang++:clang"
fresh_packages="debootstrap util-linux git"
fresh_commands="debootstrap:debootstrap unshare:util-linux git:git"

case $what in
  native) groups="native" ;;
  windows) groups="native windows" ;;
  all) groups="native windows packaging" ;;
  tools) groups="native tools" ;;
  fresh) groups="fresh" ;;
  *) echo "usage: $0 [native|windows|all|tools|fresh]" >&2; exit 2 ;;
esac

wanted="" commands=""
for group in $groups; do
  eval "wanted=\"\$wanted \$${group}_packages\""
  eval "commands=\"\$commands \$${group}_commands\""
done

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
case " $groups " in
  *" windows "*)
    if ! locale -a 2>/dev/null | grep -qi '^zh_CN.utf8$' && [ "$(id -u)" -eq 0 ]; then
      sed -i 's/^# *zh_CN.UTF-8 UTF-8/zh_CN.UTF-8 UTF-8/' /etc/locale.gen
      locale-gen >/dev/null
    fi
    ;;
esac

# A package can be installed and still not bring a command (wine64 alone has no wine):
# check what the scripts actually call.
absent=""
for entry in $commands; do
  command=${entry%%:*} package=${entry#*:}
  command -v "$command" >/dev/null 2>&1 || absent="$absent
  $command (package $package)"
done
if [ -n "$absent" ]; then
  echo "install-deps: these commands are still missing after the install:$absent" >&2
  exit 1
fi
