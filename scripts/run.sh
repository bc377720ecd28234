#!/usr/bin/env bash
# The main job: builds what is needed, starts talvora-server on loopback (the
# server role on 127.0.0.1:80, which is what the program contacts by default,
# and the test server role beside it), runs the connectivity test against it,
# and stops the server again.
#   - With a display (DISPLAY set): opens ConnTest.exe under Wine; press Test.
#   - Without one: runs the same test headless with conntest and prints the
#     log and the verdict.
# Needs root: it installs packages and binds UDP port 80 (the server drops its
# privileges right after binding).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

server_addr=127.0.0.1
test_port=3479

bash scripts/install-deps.sh
cmake --preset native-release >/dev/null
cmake --build --preset native-release -j "$(nproc)" --target talvora-server conntest

gui=0
if [[ -n "${DISPLAY:-}" && "${TALVORA_HEADLESS:-0}" != 1 ]]; then
  gui=1
  cmake --preset windows >/dev/null
  cmake --build --preset windows -j "$(nproc)" --target ConnTest
fi

server_log=$(mktemp)
build/native-release/server/talvora-server \
  --server-listen "$server_addr:80" \
  --test-listen "$server_addr:$test_port" \
  --user nobody 2>"$server_log" &
server_pid=$!
cleanup() {
  kill "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
  echo "--- talvora-server log"
  cat "$server_log"
  rm -f "$server_log"
}
trap cleanup EXIT
sleep 0.3
if ! kill -0 "$server_pid" 2>/dev/null; then
  echo "run: talvora-server did not start" >&2
  exit 1
fi

if ((gui)); then
  # A folder of its own, as a user would have it: the .exe, and Config.ini
  # beside it once the program has run.
  app_dir=build/run
  mkdir -p "$app_dir"
  cp build/windows/dialogs/ConnTest.exe "$app_dir/"
  export WINEPREFIX="${WINEPREFIX:-$root/build/wineprefix-run}" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  source scripts/wine-env.sh
  wine_prefix_prepare
  echo "run: ConnTest.exe is open on $DISPLAY; press Test. Close it to stop the server."
  wine "$app_dir/ConnTest.exe"
else
  set +e
  build/native-release/cli/conntest --server "$server_addr" --server-port 80
  status=$?
  set -e
  exit "$status"
fi
