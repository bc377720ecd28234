#!/usr/bin/env bash
# One end-to-end test of ConnTest.exe under Wine: prepares a folder with a
# copy of the program (and a Config.ini where the scenario needs one), starts
# talvora-server on a loopback address of its own where the scenario needs a
# server, and lets the driver operate the program.
#
#   gui_test.sh <scenario> <ConnTest.exe> <conntest_driver.exe> <talvora-server> [address]
#
# Scenarios: startup, advance, report, go, maybe, nogo-server, nogo-peer.
# Wine's prefix and display come from the environment or from the prefix that
# scripts/wine-env.sh prepared (as for every Windows test).
#
# The server port is 80 (fixed in the program), so each scenario uses its own
# loopback address; the program's local port 2350 is fixed too, so tests that
# run the program's test hold a CTest resource lock, or run in a network
# namespace of their own (TALVORA_NETNS=1, see netns_run below).
set -euo pipefail

scenario=$1 app=$2 driver=$3 server=$4 address=${5:-127.0.0.2}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
default_ip=${TALVORA_DEFAULT_SERVER_IP:-127.0.0.1}
test_port=3479

work=$(mktemp -d /tmp/conntest-gui.XXXXXX)
server_pid=
netns=
in_ns=()
cleanup() {
    if [[ -n $server_pid ]]; then
        kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
    if [[ -n $netns ]]; then
        WINEPREFIX="$work/prefix" wineserver -k >/dev/null 2>&1 || true
        ip netns del "$netns" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# The long waits run in parallel with everything else: in a network
# namespace of their own, port 2350 and the server's port 80 are theirs
# alone. Wine's sockets belong to the namespace of the prefix's wineserver,
# so the test takes a copy of the prefix (under a second) and starts that
# copy's wineserver inside the namespace.
if [[ ${TALVORA_NETNS:-0} == 1 ]]; then
    source_prefix=${WINEPREFIX:-$root/build/wineprefix}
    [[ -f $source_prefix/system.reg ]] || { echo "gui_test: no Wine prefix at $source_prefix" >&2; exit 1; }
    netns="talvora-gui-$$"
    ip netns add "$netns"
    ip netns exec "$netns" ip link set lo up
    cp -a "$source_prefix" "$work/prefix"
    export WINEPREFIX="$work/prefix"
    in_ns=(ip netns exec "$netns")
    # Warm-up with detached output, so that Wine's helpers hold no pipe of ours.
    "${in_ns[@]}" env WINEDEBUG=-all DISPLAY="${DISPLAY:-$(cat "$WINEPREFIX/.talvora-display" 2>/dev/null)}" \
        wine cmd /c exit >/dev/null 2>&1 </dev/null
fi

mkdir -p "$work/app" "$work/bin"
cp "$app" "$work/app/ConnTest.exe"
winpath() { printf 'Z:%s' "${1//\//\\}"; }

start_server() {
    [[ -x $server ]] || { echo "gui_test: talvora-server not built at $server" >&2; exit 1; }
    "${in_ns[@]}" "$server" --workers 1 --rate-limit 1000 --rate-burst 1000 "$@" 2>"$work/server.log" &
    server_pid=$!
    for _ in $(seq 1 100); do
        grep -q 'event=start' "$work/server.log" 2>/dev/null && return 0
        kill -0 "$server_pid" 2>/dev/null || break
        sleep 0.05
    done
    echo "gui_test: talvora-server did not start:" >&2
    cat "$work/server.log" >&2
    exit 1
}

config() {
    printf '[IP Setting]\r\nUserDefinedIP=%s\r\nDefaultIP=%s\r\n' "$1" "$default_ip" >"$work/app/Config.ini"
}

args=()
case $scenario in
startup) ;;
advance)
    config 10.0.0.1
    args=(default="$default_ip" user=10.0.0.1)
    ;;
report)
    # A server address the run refuses at once: the quickest failed test.
    config 0.0.0.0
    # The mail program is found on PATH (Wine's mailto handler runs
    # xdg-email); ours writes the URL it was given to a file.
    cat >"$work/bin/xdg-email" <<'STUB'
#!/bin/sh
printf '%s\n' "$1" >"$TALVORA_MAIL_CAPTURE.tmp" && mv "$TALVORA_MAIL_CAPTURE.tmp" "$TALVORA_MAIL_CAPTURE"
STUB
    chmod +x "$work/bin/xdg-email"
    export PATH="$work/bin:$PATH" TALVORA_MAIL_CAPTURE="$work/mail-url.txt"
    args=(capture="$(winpath "$work/mail-url.txt")")
    ;;
go)
    config "$address"
    start_server --server-listen "$address:80" --test-listen "$address:$test_port"
    args=(server="$address")
    ;;
maybe)
    config "$address"
    start_server --server-listen "$address:80" --test-server-state down
    args=(server="$address")
    ;;
nogo-server)
    # Nobody listens at this address: three requests, then NO GO at 15 s.
    config "$address"
    args=(server="$address" timeout=25000)
    ;;
nogo-peer)
    # The reply names a test server that never sends: NO GO 18 s after it.
    config "$address"
    start_server --server-listen "$address:80" --test-server "$address:$((test_port + 7))"
    args=(server="$address" timeout=30000)
    ;;
*)
    echo "gui_test: unknown scenario $scenario" >&2
    exit 2
    ;;
esac

status=0
"${in_ns[@]}" "$root/scripts/wine-exec.sh" "$driver" "$scenario" "$(winpath "$work/app")" "${args[@]}" </dev/null || status=$?
if ((status != 0)) && [[ -f $work/server.log ]]; then
    echo "--- talvora-server log"
    cat "$work/server.log"
fi
exit "$status"
