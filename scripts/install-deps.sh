#!/usr/bin/env bash
# Installs every Debian package the build, the run and the tests need.
# Idempotent: packages already present are left alone; safe to run again.
set -euo pipefail

packages=(
  # native build and tests
  build-essential cmake ninja-build pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang clang-format libclang-rt-14-dev
  # Windows cross build, run and GUI tests
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine wine64 xvfb xdotool imagemagick x11-utils
  # the fonts dialogs are laid out with: Wine's own (System, MS Sans Serif
  # stand-ins) and Liberation Sans, metric-compatible with Arial
  fonts-wine fonts-liberation
  # server, integration and network-namespace tests, benchmarks
  iproute2 iptables libcap2-bin procps psmisc coturn python3
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]} == 0)); then
  echo "install-deps: all packages present"
  exit 0
fi

if [[ $(id -u) -ne 0 ]]; then
  echo "install-deps: missing packages: ${missing[*]}; run this script as root" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
echo "install-deps: installing ${missing[*]}"
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
# coturn's package enables a system service; we start our own instance only in benchmarks.
if command -v systemctl >/dev/null 2>&1; then systemctl disable --now coturn >/dev/null 2>&1 || true; fi
echo "install-deps: done"
