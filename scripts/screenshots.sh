#!/usr/bin/env bash
# Takes the README's screenshots of ConnTest.exe under Wine on a virtual
# display: the main window idle, during a run, after each verdict with the
# result dialog, the server selection dialog, the About box and the system
# menu. Writes docs/screenshots/*.png.
#
# Needs root (talvora-server binds UDP port 80 on loopback addresses) and the
# builds: ConnTest.exe and the test driver (preset windows), talvora-server
# (preset native-release); it builds them when they are missing. Other build
# trees can be named with TALVORA_WIN_BUILD and TALVORA_SERVER_BIN.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

win_build=${TALVORA_WIN_BUILD:-build/windows}
server_bin=${TALVORA_SERVER_BIN:-build/native-release/server/talvora-server}
out=docs/screenshots

if [[ ! -f $win_build/dialogs/ConnTest.exe || ! -f $win_build/tests/dialogs/conntest_driver.exe ]]; then
    cmake --preset windows -B "$win_build" >/dev/null
    cmake --build "$win_build" -j 2 --target ConnTest conntest_driver
fi
if [[ ! -x $server_bin ]]; then
    cmake --preset native-release >/dev/null
    cmake --build --preset native-release -j 2 --target talvora-server
    server_bin=build/native-release/server/talvora-server
fi

work=$(mktemp -d /tmp/conntest-shots.XXXXXX)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
    if declare -F wine_env_stop >/dev/null; then wine_env_stop; fi
    rm -rf "$work"
}
trap cleanup EXIT

# GO at .2 (server and test server), MAYBE at .3 (no test server); nothing
# answers at .5, which gives the running window and NO GO.
go_ip=127.0.0.2 maybe_ip=127.0.0.3 silent_ip=127.0.0.5
"$server_bin" --workers 1 --server-listen "$go_ip:80" --test-listen "$go_ip:3479" 2>"$work/go.log" &
pids+=($!)
"$server_bin" --workers 1 --server-listen "$maybe_ip:80" --test-server-state down 2>"$work/maybe.log" &
pids+=($!)

export WINEPREFIX=${WINEPREFIX:-$root/build/wineprefix-screenshots}
source scripts/wine-env.sh
wine_env_start

mkdir -p "$work/app" "$work/shots" "$out"
cp "$win_build/dialogs/ConnTest.exe" "$work/app/"
printf '[IP Setting]\r\nUserDefinedIP=%s\r\nDefaultIP=127.0.0.1\r\n' "$silent_ip" >"$work/app/Config.ini"
winpath() { printf 'Z:%s' "${1//\//\\}"; }

wine "$win_build/tests/dialogs/conntest_driver.exe" screens "$(winpath "$work/app")" \
    shots="$(winpath "$work/shots")" go="$go_ip" maybe="$maybe_ip" >"$work/driver.log" 2>&1 </dev/null &
driver_pid=$!
pids+=("$driver_pid")

# Serve the driver's requests until it ends: each .req names a window
# rectangle to cut from a picture of the whole screen.
while kill -0 "$driver_pid" 2>/dev/null; do
    for req in "$work"/shots/*.req; do
        [[ -e $req ]] || continue
        name=$(basename "$req" .req)
        read -r x y w h <"$req"
        import -display "$DISPLAY" -window root -crop "${w}x${h}+${x}+${y}" +repage "$out/$name.png"
        rm -f "$req"
        echo taken >"$work/shots/$name.png"
        echo "screenshots: $out/$name.png"
    done
    sleep 0.1
done
status=0
wait "$driver_pid" || status=$?
cat "$work/driver.log"
exit "$status"
