#!/usr/bin/env bash
# Installs what is needed, builds and runs the whole test suite.
# Usage: scripts/test.sh [--asan]
set -euo pipefail
cd "$(dirname "$0")/.."

echo "test.sh: checking the Debian packages Quib needs..."
scripts/install-deps.sh
dir=build
[ "${1:-}" = "--asan" ] && dir=build-asan
scripts/build.sh "$@"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp:print_suppressions=0}
echo "test.sh: running the test suite in $dir..."
ctest --test-dir "$dir" --output-on-failure -j"$(nproc)"
