#!/usr/bin/env bash
# Server benchmark on loopback: replies/s and round-trip latency of
#   (a) talvora-reply-loop, a bare recvmmsg/sendmmsg reply loop of the same
#       shape as the server (the limit of this machine),
#   (b) talvora-server (limiter on, both roles, default settings),
#   (c) coturn answering STUN Binding requests (no TLS, no auth),
# each driven by talvora-loadgen from many loopback sources in distinct /24s,
# then a single-source flood against (b) to show the per-source budget.
#
# The servers share the CPUs in SERVER_CPUS (one worker per CPU there) and the
# load generator runs on LOADGEN_CPUS, so that the generator's own cost does
# not cap what is measured; only the server under test runs while measured.
#
# usage: bench/server-bench.sh [BUILD_DIR]   (default build/native-release)
# env:   DURATION (s, default 3), ROUNDS (default 3),
#        SERVER_CPUS (default: all but CPU 0), LOADGEN_CPUS (default 0),
#        NICE (default -10 as root: measure the servers, not the other work
#        on the machine; every process of the benchmark gets the same)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
build=${1:-build/native-release}
duration=${DURATION:-3}
rounds=${ROUNDS:-3}
cpus=$(nproc)
if ((cpus > 2)); then default_server_cpus="1-$((cpus - 1))"; elif ((cpus == 2)); then default_server_cpus=1; else default_server_cpus=0; fi
server_cpus=${SERVER_CPUS:-$default_server_cpus}
loadgen_cpus=${LOADGEN_CPUS:-0}
workers=$(taskset -c "$server_cpus" nproc)
if [[ $(id -u) -eq 0 ]]; then nice_level=${NICE:--10}; else nice_level=${NICE:-0}; fi
run() { nice -n "$nice_level" taskset -c "$@"; }
# Starts a server in the background; nice and taskset exec it, so $! is the
# server itself (stop, resume and kill reach it).
launch() { nice -n "$nice_level" taskset -c "$server_cpus" "$@" >/dev/null & pids+=($!); }
host=127.0.0.1

if [[ ! -x $build/server/talvora-server || ! -x $build/bench/talvora-loadgen ]]; then
  cmake --preset native-release -B "$build" >/dev/null
fi
cmake --build "$build" -j2 --target talvora-server talvora-loadgen talvora-reply-loop >/dev/null

free_port() { # a UDP port free on $host whose successor is free too
  python3 - "$host" <<'PY'
import socket, sys
while True:
    a = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); a.bind((sys.argv[1], 0)); p = a.getsockname()[1]
    b = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    try:
        b.bind((sys.argv[1], p + 1)); print(p); break
    except OSError:
        pass
    finally:
        a.close(); b.close()
PY
}

pids=()
tmp=$(mktemp -d)
cleanup() {
  for p in "${pids[@]}"; do kill -CONT "$p" 2>/dev/null; kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

wait_udp() { # until something listens on UDP $1
  for _ in $(seq 100); do
    ss -Hlun "sport = :$1" | grep -q . && return 0
    sleep 0.05
  done
  echo "nothing listens on UDP $1" >&2
  return 1
}

port_a=$(free_port); launch "$build/bench/talvora-reply-loop" "$host:$port_a" "$workers" 2>/dev/null
port_b=$(free_port)
launch "$build/server/talvora-server" --server-listen "$host:$port_b" --test-listen "$host:$((port_b + 1))" \
  --workers "$workers" 2>"$tmp/server.log"
pid_b=${pids[1]}
port_c=$(free_port)
launch turnserver -n --listening-ip="$host" --listening-port="$port_c" --no-tls --no-dtls --no-cli --stun-only \
  --no-auth --log-file="$tmp/turn.log" --simple-log --pidfile="$tmp/turn.pid" 2>&1
wait_udp "$port_a"; wait_udp "$port_b"; wait_udp "$port_c"

# Only the server under test is running while it is measured.
stop_all() { for p in "${pids[@]}"; do kill -STOP "$p" 2>/dev/null || true; done; }
resume() { kill -CONT "$1" 2>/dev/null || true; }

field() { sed -n "s/.*\b$1=\([0-9.]*\).*/\1/p"; }

declare -A rps p50 p99 last
for name in a b c; do rps[$name]=""; p50[$name]=""; p99[$name]=""; done
ratio_ba=""
ratio_bc=""
stop_all
for round in $(seq "$rounds"); do
  # Alternate the order so that a drift in the machine's load favours no one.
  order=(a b c)
  ((round % 2 == 0)) && order=(c b a)
  for name in "${order[@]}"; do
    case $name in
      a) pid=${pids[0]}; args=(--target "$host:$port_a") ;;
      b) pid=${pids[1]}; args=(--target "$host:$port_b") ;;
      c) pid=${pids[2]}; args=(--target "$host:$port_c" --stun) ;;
    esac
    resume "$pid"
    out=$(run "$loadgen_cpus" "$build/bench/talvora-loadgen" "${args[@]}" --duration "$duration")
    kill -STOP "$pid"
    echo "round $round ($name): $out" >&2
    last[$name]=$(field replies_per_s <<<"$out")
    rps[$name]+="${last[$name]} "
    p50[$name]+="$(field p50_us <<<"$out") "
    p99[$name]+="$(field p99_us <<<"$out") "
  done
  ratio_ba+="$(awk -v b="${last[b]}" -v a="${last[a]}" 'BEGIN{printf "%.3f", b/a}') "
  ratio_bc+="$(awk -v b="${last[b]}" -v c="${last[c]}" 'BEGIN{printf "%.3f", b/c}') "
done
median() { tr ' ' '\n' | grep . | sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

resume "$pid_b"
flood=$(run "$loadgen_cpus" "$build/bench/talvora-loadgen" --target "$host:$port_b" --flood --duration "$duration")
for p in "${pids[@]}"; do kill -CONT "$p" 2>/dev/null || true; done

ra=$(median <<<"${rps[a]}"); rb=$(median <<<"${rps[b]}"); rc=$(median <<<"${rps[c]}")
printf '\nLoopback; servers on CPUs %s (%s workers), loadgen on CPU %s; median of %s rounds of %s s;\n' \
  "$server_cpus" "$workers" "$loadgen_cpus" "$rounds" "$duration"
printf 'loadgen: 16384 sources in distinct /24s of 127.0.0.0/8, 256 requests in flight;\n'
printf 'ratio: median over rounds of the ratio within each round (b/a, b/c)\n'
printf '| %-34s | %12s | %8s | %8s | %10s |\n' "server" "replies/s" "p50 us" "p99 us" "ratio"
printf '|%s|%s|%s|%s|%s|\n' "------------------------------------" "--------------" "----------" "----------" "------------"
printf '| %-34s | %12.0f | %8s | %8s | %10s |\n' "(a) recvmmsg/sendmmsg reply loop" "$ra" \
  "$(median <<<"${p50[a]}")" "$(median <<<"${p99[a]}")" "1.00 x (a)"
printf '| %-34s | %12.0f | %8s | %8s | %10s |\n' "(b) talvora-server" "$rb" \
  "$(median <<<"${p50[b]}")" "$(median <<<"${p99[b]}")" "$(median <<<"$ratio_ba") x (a)"
printf '| %-34s | %12.0f | %8s | %8s | %10s |\n' "(c) coturn, STUN Binding" "$rc" \
  "$(median <<<"${p50[c]}")" "$(median <<<"${p99[c]}")" "(b) = $(median <<<"$ratio_bc") x (c)"
printf 'per-round b/a: %s\nper-round b/c: %s\n' "$ratio_ba" "$ratio_bc"
printf '\nSingle-source flood against (b) (rate limit 20/s, burst 60): %s\n' "$flood"
