#!/usr/bin/env bash
# Runs a Windows executable under Wine in the prefix and display that
# scripts/wine-env.sh prepared. CTest uses it as the cross-compiling emulator.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
: "${WINEPREFIX:=$here/../build/wineprefix}"
: "${WINEDEBUG:=-all}"
export WINEPREFIX WINEDEBUG
if [[ -z "${DISPLAY:-}" && -f "$WINEPREFIX/.talvora-display" ]]; then
  DISPLAY=$(cat "$WINEPREFIX/.talvora-display")
  export DISPLAY
fi
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  echo "wine-exec: no Wine prefix at $WINEPREFIX; run: source scripts/wine-env.sh && wine_env_start" >&2
  exit 125
fi
exec wine "$@"
