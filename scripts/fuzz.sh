#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each one, in parallel, for the
# given number of seconds (default 60) from its seed corpus under
# tests/fuzz-corpus/<target>. Fails when a target finds a crash.
set -euo pipefail
cd "$(dirname "$0")/.."

secs=${1:-60}
dir=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DQUIB_FUZZ=ON -DQUIB_GUI=OFF -DQUIB_TESTS=OFF \
  -DQUIB_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir"

shopt -s nullglob
targets=("$dir"/fuzz/fuzz_*)
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets"
  exit 0
fi
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp:print_suppressions=0}
# Freed memory goes back to the system, so the RSS limit measures what the
# inputs hold and not what the sanitizer's allocator keeps cached (a run was
# once stopped at 2.2 GB resident with 24 MB live).
export ASAN_OPTIONS=${ASAN_OPTIONS:-allocator_release_to_os_interval_ms=500:quarantine_size_mb=64}
pids=()
for t in "${targets[@]}"; do
  [ -x "$t" ] || continue
  name=$(basename "$t")
  seeds=tests/fuzz-corpus/$name
  work=$dir/corpus/$name
  mkdir -p "$work" "$dir/artifacts/$name"
  args=("$work")
  [ -d "$seeds" ] && args+=("$seeds")
  "$t" -max_total_time="$secs" -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
    -artifact_prefix="$dir/artifacts/$name/" "${args[@]}" >"$dir/$name.log" 2>&1 &
  pids+=("$!:$name")
done
status=0
for entry in "${pids[@]}"; do
  pid=${entry%%:*}
  name=${entry#*:}
  if wait "$pid"; then
    echo "$name: $(grep -E 'stat::number_of_executed_units' "$dir/$name.log" | awk '{print $2}') runs clean"
  else
    echo "$name: FAILED"
    tail -40 "$dir/$name.log"
    status=1
  fi
done
exit $status
