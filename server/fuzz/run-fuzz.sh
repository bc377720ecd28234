#!/usr/bin/env bash
# Fuzzes the datagram handler for a bounded time (default 60 s) with
# libFuzzer, starting from the stored corpus; new finds stay in a scratch
# corpus under the build directory.
# usage: server/fuzz/run-fuzz.sh [SECONDS] [BUILD_DIR]   (default build/server-fuzz)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root"
seconds=${1:-60}
build=${2:-build/server-fuzz}
if [[ ! -f $build/CMakeCache.txt ]]; then
  cmake --preset fuzz -B "$build" >/dev/null
fi
cmake --build "$build" -j2 --target server_datagram_fuzz >/dev/null
scratch="$build/server-fuzz-corpus"
mkdir -p "$scratch"
"$build/server/fuzz/server_datagram_fuzz" -max_total_time="$seconds" -max_len=512 -print_final_stats=1 \
  "$scratch" server/fuzz/corpus
