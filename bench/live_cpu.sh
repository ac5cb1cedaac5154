#!/usr/bin/env bash
# CPU of live operation, each over SECONDS (default 60) after a warm-up, with
# a private PulseAudio server per measurement (a null sink and a microphone
# made from its monitor): the chain Wave Input Device -> FM Detector -> SSTV
# Image Converter -> Image Viewer at 11025 samples/s in quib-run and in the
# workbench, the station (Wave Input Device -> SSTV Receiver; in the workbench
# with a Waterfall too), and a running chain with nothing to do in both.
# Usage: bench/live_cpu.sh [SECONDS] [BUILD-DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=${2:-build}
export QUIB_LIVE_SECONDS=$seconds QT_QPA_PLATFORM=offscreen
# One process per measurement, each with its own server: the workbench's
# sound engine keeps the server address it started with.
run() {
  "$@" 2>&1 | grep -E "% of a core|FAILED|SKIPPED" || true
}
for t in LiveRun.AnIdleChainCostsNextToNothing LiveSound.AReceivingChainCostsLittle LiveSound.AStationCostsLittle; do
  run "$build/tests/test_cli" --gtest_filter="$t"
done
if [ -x "$build/tests/qt/test_qt" ]; then
  for t in LiveWorkbench.AnIdleRunWaitsInsteadOfSpinning LiveSoundWorkbench.AReceivingChainCostsLittle \
    LiveSoundWorkbench.AStationWithAWaterfallCostsLittle; do
    run "$build/tests/qt/test_qt" --gtest_filter="$t"
  done
fi
