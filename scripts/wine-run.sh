#!/usr/bin/env bash
# Runs a Windows program under Wine, in the project's own Wine prefix, quietly.
# Used by CTest as the emulator of the Windows build.
set -u
source "$(dirname "$0")/wine-env.sh"
q73_wine_prefix
# Windows need a display, if only a virtual one.
if [ -z "${DISPLAY:-}" ]; then
  q73_display $((80 + $$ % 100)) || exit 1
  wine "$@"
  status=$?
  kill "$Q73_XVFB_PID" 2>/dev/null
  exit $status
fi
exec wine "$@"
