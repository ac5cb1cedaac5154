#!/usr/bin/env bash
# Batch decoding on every core: FILES short recordings (default 100, each the
# example Martin 1 transmission of 116 s, or its first SECONDS) decoded by
# the example SSTV receiver with quib-run --output-dir at 1, 2, 4, 8 and all
# cores' jobs; prints the wall time, the multiple of real time, the speed-up
# over one job and its share of linear, and the processor time of all runs
# (user + system): on a shared machine the wall figures are only as good as
# the cores left free (the load is printed first), while processor time that
# stays flat shows the runs do not slow each other down.
# Usage: bench/batch_scaling.sh [FILES] [SECONDS] [BUILD-DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
files=${1:-100}
seconds=${2:-0}
build=${3:-build}
run=$build/quib-run
doc=$build/examples/sstv-receiver.quib
wave=$build/examples/sstv-martin1.wav
for f in "$run" "$doc" "$wave"; do
  [ -e "$f" ] || { echo "$f is missing: build first" >&2; exit 1; }
done
[ "$seconds" = 0 ] || command -v sox >/dev/null || { echo "sox is needed to cut the recordings" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/rec"
if [ "$seconds" = 0 ]; then cp "$wave" "$work/piece.wav"; else sox "$wave" "$work/piece.wav" trim 0 "$seconds"; fi
for i in $(seq -w 1 "$files"); do cp "$work/piece.wav" "$work/rec/rec$i.wav"; done
cores=$(nproc)
echo "load: $(uptime | sed 's/.*load average/load average/'), $cores cores"
base=""
for jobs in 1 2 4 8 "$cores"; do
  rm -rf "$work/out"
  start=$(date +%s.%N)
  /usr/bin/time -f "%U %S" -o "$work/cpu.txt" \
    "$run" "$doc" --input "1=$work/rec" --output-dir "$work/out" --jobs "$jobs" >"$work/summary.txt" || true
  end=$(date +%s.%N)
  cpu=$(awk '{print $1 + $2}' "$work/cpu.txt")
  wall=$(echo "$end - $start" | bc -l)
  [ -n "$base" ] || base=$wall
  speedup=$(echo "$base / $wall" | bc -l)
  printf '%3s jobs: %7.2f s, %s; speed-up %5.2f, %3.0f %% of linear; processor %6.1f s\n' "$jobs" "$wall" \
    "$(tail -1 "$work/summary.txt" | grep -o '[0-9.]* x real time')" "$speedup" \
    "$(echo "100 * $speedup / $jobs" | bc -l)" "$cpu"
done
