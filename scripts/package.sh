#!/usr/bin/env bash
# The Windows packages, x86-64 and 32-bit x86, into build/packages: a zip and an installer
# each, signed when a certificate is given (scripts/sign-windows.sh names the variables),
# and otherwise unsigned, which the last line says. Expects the windows preset built.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$here/.."

# cpack and makensis run in folders of their own: the certificate's paths made absolute.
for variable in Q73_SIGN_PFX Q73_SIGN_PASSWORD_FILE; do
  if [ -n "${!variable:-}" ] && [ -e "${!variable}" ]; then
    export "$variable=$(realpath "${!variable}")"
  fi
done
# A certificate that cannot be used stops the packaging before the long builds.
"$here/sign-windows.sh" --check >/dev/null

# The user's guide shows a screenshot of the main window, taken headless.
Q73_HEADLESS=1 "$here/run-windows.sh" build/windows/bin
(cd build/windows && cpack)
cmake --preset windows-x86
cmake --build --preset windows-x86 -j "${JOBS:-$(nproc)}"
(cd build/windows-x86 && cpack)

"$here/sign-windows.sh" --check
