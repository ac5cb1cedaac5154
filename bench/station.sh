#!/usr/bin/env bash
# A station on the air for MINUTES: a private PulseAudio server (a null sink
# and a microphone made from its monitor), quib-run listening through Wave
# Input Device -> SSTV Receiver with auto save, and a schedule of
# transmissions played into the sink round the clock: our own transmitter's
# pictures in several modes and the shared third-party recordings, with
# silence and noise of random length between them. At the end: pictures
# sent / received / split / missed (a picture belongs to the transmission
# whose time and mode it has), quib-run's CPU share and resident memory at
# the start and the end.
# Usage: bench/station.sh [MINUTES] [BUILD-DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
minutes=${1:-30}
build=${2:-build}
for tool in pulseaudio pacat paplay; do
  command -v $tool >/dev/null || { echo "station.sh: $tool is not installed"; exit 1; }
done
[ -x "$build/quib-run" ] && [ -x "$build/bench/quib_station_prep" ] || { echo "station.sh: build $build first"; exit 1; }

work=$(mktemp -d /tmp/quib-station-XXXXXX)
export XDG_RUNTIME_DIR=$work PULSE_SERVER=unix:$work/pulse/native
pulseaudio -n --daemonize=yes --exit-idle-time=-1 --load=module-native-protocol-unix \
  "--load=module-null-sink sink_name=quibnull" \
  "--load=module-remap-source master=quibnull.monitor source_name=quibmic" >"$work/pulse.log" 2>&1
for _ in $(seq 50); do [ -S "$work/pulse/native" ] && [ -s "$work/pulse/pid" ] && break; sleep 0.1; done
server=$(cat "$work/pulse/pid")
qpid=
cleanup() {
  [ -n "$qpid" ] && kill "$qpid" 2>/dev/null || true
  kill "$server" 2>/dev/null || true
}
trap cleanup EXIT

mic=$("$build/quib-run" --list-devices | sed -n 's/^  \(.*\(Remapped\|quibmic\).*\)$/\1/p' | head -1)
[ -n "$mic" ] || { echo "station.sh: the server's microphone is not listed"; exit 1; }
# The shared recordings, looked for above the source tree (a worktree too).
recordings=
d=$PWD
while [ "$d" != / ]; do
  [ -d "$d/shared/recordings/sstv" ] && { recordings=$d/shared/recordings/sstv; break; }
  d=$(dirname "$d")
done
"$build/bench/quib_station_prep" "$work" "$mic" $recordings >"$work/schedule.txt"
mapfile -t schedule <"$work/schedule.txt"
echo "station.sh: $minutes minutes, ${#schedule[@]} transmissions in turn, work in $work"

"$build/quib-run" "$work/station.quib" --timestamps >"$work/run.out" 2>"$work/run.log" &
qpid=$!
for _ in $(seq 200); do grep -q "recording from" "$work/run.log" && break; sleep 0.1; done
grep -q "recording from" "$work/run.log" || { echo "station.sh: quib-run does not record"; cat "$work/run.log"; exit 1; }
sleep 5

ticks() { awk '{print $14 + $15}' "/proc/$qpid/stat"; }
rss() { awk '/^VmRSS/ {print $2}' "/proc/$qpid/status"; }
hz=$(getconf CLK_TCK)
cpu0=$(ticks); rss0=$(rss); t0=$(date +%s.%N)

end=$(( $(date +%s) + minutes * 60 ))
: >"$work/sent.txt"
n=0
RANDOM=7
while [ "$(date +%s)" -lt "$end" ]; do
  # A gap: silence, then noise, of a few seconds each.
  sleep $(( 2 + RANDOM % 6 ))
  for _ in $(seq $(( RANDOM % 3 ))); do pacat -d quibnull --raw --format=s16le --channels=1 --rate=11025 "$work/noise.raw"; done
  read -r path rate tag seconds <<<"${schedule[$(( n % ${#schedule[@]} ))]}"
  start=$(date +%s)
  if [ "$rate" = 0 ]; then paplay -d quibnull "$path"; else pacat -d quibnull --raw --format=s16le --channels=1 --rate="$rate" "$path"; fi
  echo "$start $(date +%s) $tag" >>"$work/sent.txt"
  n=$(( n + 1 ))
done
sleep 5
cpu1=$(ticks); rss1=$(rss); t1=$(date +%s.%N)
kill -TERM "$qpid"
wait "$qpid" || true
qpid=

# Each picture to the transmission of its mode that was on the air when it began.
declare -A got
extra=0
for f in "$work"/pictures/*.png; do
  [ -e "$f" ] || continue
  name=$(basename "$f" .png)
  stamp=${name:0:15}
  rest=${name:16}
  at=$(date -d "${stamp:0:4}-${stamp:4:2}-${stamp:6:2} ${stamp:9:2}:${stamp:11:2}:${stamp:13:2}" +%s)
  match=
  i=0
  while read -r s e t; do
    # The tag, or the tag and the number a taken name gets (WraaseSC2-60-2).
    if { [ "$rest" = "$t" ] || [[ "$rest" =~ ^"$t"-[0-9]+$ ]]; } && [ "$at" -ge $(( s - 2 )) ] && [ "$at" -le $(( e + 2 )) ]; then
      match=$i
      break
    fi
    i=$(( i + 1 ))
  done <"$work/sent.txt"
  if [ -n "$match" ]; then got[$match]=$(( ${got[$match]:-0} + 1 )); else extra=$(( extra + 1 )); fi
done
sent=0 received=0 split=0 missed=0
i=0
while read -r s e t; do
  c=${got[$i]:-0}
  sent=$(( sent + 1 ))
  if [ "$c" = 1 ]; then received=$(( received + 1 )); elif [ "$c" = 0 ]; then missed=$(( missed + 1 )); echo "missed: $t at $(date -d @"$s" +%T)"; else split=$(( split + 1 )); echo "split: $t at $(date -d @"$s" +%T) into $c"; fi
  i=$(( i + 1 ))
done <"$work/sent.txt"
cpu=$(awk -v a="$cpu0" -v b="$cpu1" -v t0="$t0" -v t1="$t1" -v hz="$hz" 'BEGIN {printf "%.2f", 100 * (b - a) / hz / (t1 - t0)}')
echo "pictures: sent $sent, received $received, split $split, missed $missed, others $extra"
echo "quib-run: CPU $cpu % of a core over $(awk -v t0="$t0" -v t1="$t1" 'BEGIN {printf "%.0f", t1 - t0}') s; resident memory $rss0 kB at the start, $rss1 kB at the end"
grep -v "recording from\|saved\|Saved" "$work/run.log" | head -20 || true
