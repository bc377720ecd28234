#!/usr/bin/env bash
# conntest.exe under Wine against the real talvora-server (a native build) on
# a loopback address of this test's own: a passing test (GO), the same as
# JSON, a server that has no test server (MAYBE), and bad usage (64).
#
#   conntest_wine_test.sh <conntest.exe> <talvora-server> <address> <server port> <local port>
#
# The test server listens on <server port> + 1. Wine's prefix and display come
# from the environment or from the prefix that scripts/wine-env.sh prepared.
# Every case runs even after a failure; each failure names its case.
set -uo pipefail

exe=$1 server=$2 address=$3 server_port=$4 local_port=$5
test_port=$((server_port + 1))
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)

work=$(mktemp -d /tmp/conntest-wine.XXXXXX)
server_pid=
stop_server() {
    if [[ -n $server_pid ]]; then
        kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
        server_pid=
    fi
}
cleanup() {
    stop_server
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

failures=0
fail() {
    echo "FAIL [$1]: $2"
    failures=$((failures + 1))
}

# start_server <log name> <server options...>. The server's life is bounded
# too, should this script be killed without a chance to stop it.
start_server() {
    local log="$work/server-$1.log"
    shift
    [[ -x $server ]] || { echo "conntest_wine_test: talvora-server not built at $server" >&2; exit 1; }
    timeout 120 "$server" --workers 1 --rate-limit 1000 --rate-burst 1000 "$@" 2>"$log" &
    server_pid=$!
    for _ in $(seq 1 100); do
        grep -q 'event=start' "$log" 2>/dev/null && return 0
        kill -0 "$server_pid" 2>/dev/null || break
        sleep 0.05
    done
    echo "conntest_wine_test: talvora-server did not start:" >&2
    cat "$log" >&2
    exit 1
}

# Runs conntest.exe with output to files (not pipes: Wine's helpers would hold
# a pipe open). The program writes CR LF line ends to its console; the checks
# compare lines, so the CRs go.
status=0
run_conntest() {
    status=0
    timeout 30 "$root/scripts/wine-exec.sh" "$exe" "$@" >"$work/out.raw" 2>"$work/err.raw" </dev/null || status=$?
    tr -d '\r' <"$work/out.raw" >"$work/out"
    tr -d '\r' <"$work/err.raw" >"$work/err"
}

# The local address is whatever the host's name resolves to under Wine.
normalise_local_ip() {
    sed -E '2s/^Local IP: ([0-9]{1,3}(\.[0-9]{1,3}){3}|unknown), Port: /Local IP: <local>, Port: /'
}

# expect <case> <exit status> <stdout> <stderr>
expect() {
    local name=$1 want_status=$2 want_out=$3 want_err=$4 ok=1
    if ((status != want_status)); then
        fail "$name" "exit status $status, expected $want_status"
        ok=0
    fi
    if [[ $(normalise_local_ip <"$work/out") != "$want_out" ]]; then
        fail "$name" "unexpected output"
        diff <(printf '%s\n' "$want_out") <(normalise_local_ip <"$work/out") | sed 's/^/    /'
        ok=0
    fi
    if [[ $(cat "$work/err") != "$want_err" ]]; then
        fail "$name" "unexpected error output"
        diff <(printf '%s\n' "$want_err") "$work/err" | sed 's/^/    /'
        ok=0
    fi
    ((ok)) && echo "ok [$name]"
}

header="Local Network Information:
Local IP: <local>, Port: $local_port
Server IP: $address, Port: $server_port

>>> Sending test data to Talvora server, waiting for server reply ..."
target=(--server "$address" --server-port "$server_port" --local-port "$local_port")

# --- Both roles up: GO, as text and as JSON.
start_server go --server-listen "$address:$server_port" --test-listen "$address:$test_port"

run_conntest "${target[@]}"
expect go 0 "$header
<<< Talvora server replied OK, waiting for Peer-to-Peer test ...
<<< Receive Peer-to-Peer test data OK !
GO" ""

run_conntest "${target[@]}" --json
if ((status != 0)); then
    fail json "exit status $status, expected 0"
fi
if ! json_problem=$(python3 - "$work/out" "$address" "$server_port" "$local_port" 2>&1 <<'PY'
import json, re, sys
path, address, server_port, local_port = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
text = open(path).read()
if text.count("\n") != 1 or not text.endswith("\n"):
    sys.exit("expected one object on one line, got: %r" % text)
report = json.loads(text)
want = {"state": 4, "verdict": "GO", "verdictCode": 0, "exitStatus": 0,
        "server": address, "serverPort": server_port, "localPort": local_port}
for key, value in want.items():
    if report.get(key) != value:
        sys.exit("%s is %r, expected %r" % (key, report.get(key), value))
log = report.get("log")
if not isinstance(log, list) or len(log) != 7:
    sys.exit("log is %r" % (log,))
if not re.fullmatch(r"Local IP: (\d{1,3}(\.\d{1,3}){3}|unknown), Port: %d" % local_port, log[1]):
    sys.exit("log line 2 is %r" % log[1])
want_log = ["Local Network Information:", log[1], "Server IP: %s, Port: %d" % (address, server_port), "",
            ">>> Sending test data to Talvora server, waiting for server reply ...",
            "<<< Talvora server replied OK, waiting for Peer-to-Peer test ...",
            "<<< Receive Peer-to-Peer test data OK !"]
if log != want_log:
    sys.exit("log is %r" % (log,))
elapsed = report.get("elapsedMs")
if not isinstance(elapsed, (int, float)) or not 0 <= elapsed < 30000:
    sys.exit("elapsedMs is %r" % (elapsed,))
PY
); then
    fail json "$json_problem"
    sed 's/^/    /' "$work/out"
elif ((status == 0)); then
    echo "ok [json]"
fi

# --- The server says no test server is available: MAYBE.
stop_server
start_server maybe --server-listen "$address:$server_port" --test-server-state down

run_conntest "${target[@]}"
expect maybe 2 "$header
<<< Talvora server replied OK, but test server is not available, the test procedure is aborted.
MAYBE" ""
stop_server

# --- Bad usage: nothing on stdout, the reason on stderr, 64.
usage_cases=(
    "--frobnicate|unknown argument '--frobnicate'"
    "--server-port 0|--server-port needs a port number from 1 to 65535, got '0'"
    "--local-port 12x|--local-port needs a port number from 0 to 65535, got '12x'"
    "--json=yes|option --json takes no value"
)
for row in "${usage_cases[@]}"; do
    read -r -a args <<<"${row%%|*}"
    message=${row#*|}
    run_conntest "${args[@]}"
    expect "usage ${row%%|*}" 64 "" "conntest: $message
Try 'conntest --help' for the options."
done

if ((failures > 0)); then
    for log in "$work"/server-*.log; do
        echo "--- talvora-server log: $(basename "$log" .log)"
        cat "$log"
    done
    echo "$failures check(s) failed"
    exit 1
fi
