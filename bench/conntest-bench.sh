#!/usr/bin/env bash
# conntest on loopback: time from Start to GO (measured inside conntest, the
# --json elapsedMs), next to the loopback round-trip time measured in the same
# run, the whole-process wall time, and conntest's peak RSS.
# Goals: start-to-GO within 1 ms of two round trips; peak RSS under 4 MB.
#
# usage: bench/conntest-bench.sh [RUNS]   (default 200, at least 100)
# env:   BUILD_DIR (default build/native-release, the native-release preset)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
runs=${1:-200}
if ! [[ $runs =~ ^[0-9]+$ ]] || ((runs < 100)); then
  echo "usage: bench/conntest-bench.sh [RUNS >= 100]" >&2
  exit 64
fi
build=${BUILD_DIR:-build/native-release}

cmake --preset native-release -B "$build" >/dev/null
cmake --build "$build" -j 2 --target conntest conntest-responder conntest-roundtrip >/dev/null

responder_out=$(mktemp)
"$build/tests/cli/conntest-responder" >"$responder_out" &
responder_pid=$!
trap 'kill "$responder_pid" 2>/dev/null || true; wait "$responder_pid" 2>/dev/null || true; rm -f "$responder_out"' EXIT
for _ in $(seq 1 50); do [[ -s $responder_out ]] && break; sleep 0.05; done
read -r server_port _ <"$responder_out"
if [[ -z ${server_port:-} ]]; then
  echo "conntest-bench: the responder did not start" >&2
  exit 1
fi

python3 - "$build/cli/conntest" "$build/bench/conntest/conntest-roundtrip" "$server_port" "$runs" <<'PY'
import json, subprocess, sys, time

conntest, roundtrip, port, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])

def quantile(values, q):
    values = sorted(values)
    return values[min(len(values) - 1, int(q * len(values)))]

def round_trip():
    out = subprocess.run([roundtrip, port, "1000"], check=True, capture_output=True, text=True).stdout.split()
    return float(out[0]), float(out[1])

rtt_before = round_trip()
go, wall, failures = [], [], 0
for _ in range(runs):
    start = time.perf_counter()
    done = subprocess.run([conntest, "--server", "127.0.0.1", "--server-port", port, "--local-port", "0", "--json"],
                          capture_output=True, text=True)
    wall.append((time.perf_counter() - start) * 1000)
    if done.returncode != 0:
        failures += 1
        continue
    go.append(json.loads(done.stdout)["elapsedMs"])
rtt_after = round_trip()

rtt_median = (rtt_before[0] + rtt_after[0]) / 2
rtt_p99 = max(rtt_before[1], rtt_after[1])
if not go:
    sys.exit("conntest-bench: no run reached GO")
go_median, go_p99 = quantile(go, 0.5), quantile(go, 0.99)
print(f"runs:                       {runs} ({failures} without GO)")
print(f"loopback round trip:        median {rtt_median:.3f} ms, p99 {rtt_p99:.3f} ms (2 x median = {2 * rtt_median:.3f} ms)")
print(f"start to GO (in conntest):  median {go_median:.3f} ms, p99 {go_p99:.3f} ms")
print(f"  minus two round trips:    median {go_median - 2 * rtt_median:+.3f} ms, p99 {go_p99 - 2 * rtt_median:+.3f} ms (goal: within 1 ms)")
print(f"whole process (wall):       median {quantile(wall, 0.5):.3f} ms, p99 {quantile(wall, 0.99):.3f} ms (for information)")
PY

# Peak RSS of conntest itself: the largest over 20 runs under /usr/bin/time
# (getrusage of the children would count the forking parent's pages too).
peak_kb=0
for _ in $(seq 1 20); do
  kb=$(/usr/bin/time -f '%M' "$build/cli/conntest" --server 127.0.0.1 --server-port "$server_port" \
      --local-port 0 --json 2>&1 >/dev/null | tail -n 1)
  ((kb > peak_kb)) && peak_kb=$kb
done
awk -v kb="$peak_kb" 'BEGIN { printf "peak RSS of conntest:       %.2f MB over 20 runs (goal: under 4 MB)\n", kb / 1024 }'
