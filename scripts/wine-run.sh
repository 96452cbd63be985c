#!/usr/bin/env bash
# Runs a Windows program under Wine, in the project's own Wine prefix, quietly.
# Used by CTest as the emulator of the Windows build.
set -u
export WINEPREFIX=${Q73_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/q73-wine}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml="}
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1
  wineserver -w
fi
exec wine "$@"
