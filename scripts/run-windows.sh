#!/usr/bin/env bash
# Starts Q73_Fit.exe under Wine. With a display, the program runs until it is closed.
# Without one, a virtual display is started, the main window is photographed into
# build/screenshots/main-window.png, and the program is closed again; Q73_HEADLESS=1
# asks for that even where there is a display.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "${1:-build/windows/bin}" && pwd)
source "$here/wine-env.sh"
q73_wine_prefix

if [ -z "${Q73_HEADLESS:-}" ] && [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  cd "$bin"
  exec wine Q73_Fit.exe
fi

shots=$(cd "$here/.." && pwd)/build/screenshots
mkdir -p "$shots"
[ -n "${Q73_HEADLESS:-}" ] && unset DISPLAY
q73_display 73
trap '[ -n "$Q73_XVFB_PID" ] && kill "$Q73_XVFB_PID" 2>/dev/null || true' EXIT
cd "$bin"
# A Wine desktop draws the window frame and caption that a bare X server lacks.
wine explorer /desktop=q73,1024x768 Q73_Fit.exe >/dev/null 2>&1 &
# Wait for the main window by its caption, then give it a moment to draw.
appeared() { xwininfo -root -tree 2>/dev/null | grep -q '"Q73验配参数烧录软件-'; }
for _ in $(seq 150); do
  appeared && break
  sleep 0.2
done
if ! appeared; then
  echo "The main window did not appear" >&2
  exit 1
fi
sleep 2
import -window root "$shots/main-window.png"
wineserver -k || true
echo "Screenshot of the main window: $shots/main-window.png"
