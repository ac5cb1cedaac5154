#!/usr/bin/env bash
# Takes the user guide's screenshots into docs/images: the examples opened in
# the real workbench on a virtual X display (Xvfb), run to their end.
# Usage: docs/screenshots.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
cmake --build "$dir" --target quib-screenshots examples >/dev/null
dir=$(cd "$dir" && pwd)

# A display of our own, large enough for the 2x pictures; stopped again by its pid.
display=:$(( 90 + RANDOM % 100 ))
Xvfb "$display" -screen 0 2560x1600x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done

# From a scratch folder and home: the filter example writes its output where
# it runs, the receiver its pictures under ~/Pictures/Quib.
scratch=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$scratch"' EXIT
root=$(pwd)
(cd "$scratch" && DISPLAY=$display QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$scratch" HOME="$scratch" \
  "$dir/docs/quib-screenshots" "$dir/examples" "$root/docs/images")
# The same at twice the scale, as on a 3840 x 2160 screen: drawn at the
# screen's resolution, not doubled.
(cd "$scratch" && DISPLAY=$display QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 XDG_CONFIG_HOME="$scratch" HOME="$scratch" \
  "$dir/docs/quib-screenshots" "$dir/examples" "$root/docs/images/2x")
# The whole screen as well, to see what a user's display would show.
DISPLAY=$display import -window root "$dir/screen.png" 2>/dev/null || true
