# Sourced by the scripts that run the Windows programs: the project's Wine prefix, quiet,
# Chinese, with fonts that have Chinese glyphs for the window, its caption and its menu.
export WINEPREFIX=${Q73_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/q73-wine}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml="}
export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8

q73_wine_prefix() {
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1
    wineserver -w
  fi
  if [ ! -f "$WINEPREFIX/q73-fonts.done" ]; then
    local reg
    reg=$(mktemp --suffix=.reg)
    cat >"$reg" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"Tahoma"="WenQuanYi Micro Hei"
"Microsoft Sans Serif"="WenQuanYi Micro Hei"
"MS Shell Dlg"="WenQuanYi Micro Hei"
"MS Shell Dlg 2"="WenQuanYi Micro Hei"
"SimSun"="WenQuanYi Micro Hei"
REG
    wine regedit "$reg" >/dev/null 2>&1
    wineserver -w
    rm -f "$reg"
    touch "$WINEPREFIX/q73-fonts.done"
  fi
}

# Starts a virtual display when there is none; its process id in Q73_XVFB_PID.
q73_display() {
  Q73_XVFB_PID=""
  if [ -z "${DISPLAY:-}" ]; then
    local number=${1:-73}
    Xvfb ":$number" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    Q73_XVFB_PID=$!
    export DISPLAY=":$number"
    for _ in $(seq 50); do
      xdpyinfo >/dev/null 2>&1 && return 0
      sleep 0.1
    done
    echo "Xvfb did not start" >&2
    return 1
  fi
}
