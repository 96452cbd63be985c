#!/usr/bin/env bash
# Runs a Windows program under Wine, in the project's own Wine prefix, quietly.
# Used by CTest as the emulator of the Windows build.
set -u
source "$(dirname "$0")/wine-env.sh"
q73_wine_prefix
exec wine "$@"
