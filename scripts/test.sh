#!/usr/bin/env bash
# Runs every test: builds the native tree (under AddressSanitizer and UBSan),
# the Windows tree (MinGW-w64, run under Wine and Xvfb) and the fuzz targets,
# then runs both test suites in one CTest run so that it ends with one summary.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

bash scripts/install-deps.sh

jobs=$(nproc)
cmake --preset native >/dev/null
cmake --build --preset native -j "$jobs"
cmake --preset native-release >/dev/null
cmake --build --preset native-release -j "$jobs"
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"

source scripts/wine-env.sh
wine_env_start
trap wine_env_stop EXIT

# A CTest file that takes in both trees: one run, one summary.
mkdir -p build/all
cat >build/all/CTestTestfile.cmake <<CTEST
subdirs("$root/build/native")
subdirs("$root/build/windows")
CTEST
ctest --test-dir build/all --output-on-failure -j "$jobs" "$@"
