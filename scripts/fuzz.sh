#!/usr/bin/env bash
# Builds the fuzz preset and runs every libFuzzer target for a bounded time.
#   scripts/fuzz.sh [SECONDS_PER_TARGET]   (default 30)
# Corpora are kept under build/fuzz-corpus/<target>; a crash leaves its input
# in build/fuzz-artifacts/ and ends the script with a failure.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
seconds=${1:-30}
if ! [[ $seconds =~ ^[0-9]+$ ]] || ((seconds == 0)); then
  echo "usage: scripts/fuzz.sh [SECONDS_PER_TARGET]" >&2
  exit 64
fi

build=${TALVORA_FUZZ_BUILD:-build/fuzz}
cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" -j 2 --target $(cmake --build "$build" --target help | sed -n 's/^\(fuzz_[A-Za-z0-9_]*\):.*/\1/p' | sort -u)

mkdir -p build/fuzz-artifacts
status=0
while IFS= read -r target; do
  name=$(basename "$target")
  corpus=build/fuzz-corpus/$name
  mkdir -p "$corpus"
  echo "fuzz: $name for ${seconds}s"
  if ! "$target" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 \
      -artifact_prefix="build/fuzz-artifacts/$name-" "$corpus" >"build/fuzz-artifacts/$name.log" 2>&1; then
    echo "fuzz: $name FAILED, see build/fuzz-artifacts/$name.log" >&2
    tail -n 30 "build/fuzz-artifacts/$name.log" >&2
    status=1
  else
    grep -E 'stat::number_of_executed_units|cov:' "build/fuzz-artifacts/$name.log" | tail -n 2 || true
  fi
done < <(find "$build/tests/fuzz" -maxdepth 1 -type f -name 'fuzz_*' -perm -u+x | sort)
exit "$status"
