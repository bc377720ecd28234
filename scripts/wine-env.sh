# Source this file, then call wine_env_start / wine_env_stop.
# Prepares a headless Wine: an Xvfb display, a prefix with fonts, no window
# manager management (otherwise every hidden top-level window stalls ~2 s), and
# a warmed-up wineserver whose helpers do not hold our pipes open.

_wine_env_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Creates $WINEPREFIX when missing and gives it Wine's own fonts, which it
# does not find by itself here: without the TrueType ones dialogs fall back to
# other faces and come out a different size; without the bitmap ones the
# "System" font and the caption-button glyphs are wrong.
wine_prefix_prepare() {
  mkdir -p "$WINEPREFIX"
  if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
    wineboot -i >/dev/null 2>&1 </dev/null
    wineserver -w
  fi
  mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
  cp -n /usr/share/wine/fonts/*.ttf /usr/share/wine/fonts/*.fon "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
}

wine_env_start() {
  export WINEPREFIX="${WINEPREFIX:-$_wine_env_root/build/wineprefix}"
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="   # no Mono/Gecko install prompts
  local n
  for n in 91 92 93 94 95 96 97 98 99; do
    [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    _wine_env_xvfb_pid=$!
    local i
    for i in $(seq 1 50); do [[ -e /tmp/.X11-unix/X$n ]] && break; sleep 0.1; done
    if [[ -e /tmp/.X11-unix/X$n ]]; then
      export DISPLAY=":$n"
      break
    fi
  done
  if [[ -z "${DISPLAY:-}" ]]; then
    echo "wine-env: could not start Xvfb" >&2
    return 1
  fi
  wine_prefix_prepare
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 </dev/null
  wineserver -w
  echo "$DISPLAY" >"$WINEPREFIX/.talvora-display"
  wineserver -p
  wine cmd /c exit >/dev/null 2>&1 </dev/null
  echo "wine-env: prefix $WINEPREFIX on display $DISPLAY"
}

wine_env_stop() {
  wineserver -k >/dev/null 2>&1 || true
  if [[ -n "${_wine_env_xvfb_pid:-}" ]]; then
    kill "$_wine_env_xvfb_pid" 2>/dev/null || true
    wait "$_wine_env_xvfb_pid" 2>/dev/null || true
  fi
  rm -f "${WINEPREFIX:-/nonexistent}/.talvora-display"
  unset _wine_env_xvfb_pid
}
