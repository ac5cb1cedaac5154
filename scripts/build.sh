#!/usr/bin/env bash
# Configures and builds Quib. Usage: scripts/build.sh [--asan] [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."

flags=()
dir=build
if [ "${1:-}" = "--asan" ]; then
  # The sanitizer run covers the core; Qt's own allocations would only add noise.
  flags+=(-DQUIB_SANITIZE=ON -DQUIB_BENCH=OFF -DQUIB_GUI=OFF -DCMAKE_BUILD_TYPE=Debug)
  dir=build-asan
  shift
fi
[ -n "${1:-}" ] && dir=$1

# The first configure looks for every library (half a minute on a fresh machine).
[ -f "$dir/build.ninja" ] || echo "build.sh: configuring $dir with cmake..."
cmake -S . -B "$dir" -G Ninja "${flags[@]}" >/dev/null
echo "build.sh: building $dir..."
cmake --build "$dir"
