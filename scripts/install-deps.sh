#!/usr/bin/env bash
# Installs every Debian package Quib needs to build, test and run.
# Quiet and quick when everything is already there; otherwise it says what
# it does while apt works (a minute or two on a fresh machine).
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ clang clang-format libclang-rt-14-dev ccache pkg-config
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-multimedia-dev libgl-dev
  libsoxr-dev libsndfile1-dev libpng-dev libjpeg62-turbo-dev libfftw3-dev
  sox libsox-fmt-all flac vorbis-tools
  xvfb xauth x11-utils imagemagick pulseaudio
  dpkg-dev fakeroot file lintian appstream desktop-file-utils debootstrap
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "install-deps: ${#missing[@]} Debian packages are missing and sudo is not installed." >&2
    echo "As root: apt-get install sudo git && adduser $(id -un) sudo (then log in again), or run this as root." >&2
    exit 1
  fi
  SUDO="sudo"
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
apt_quietly() {
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get "$@"
}

echo "install-deps: installing ${#missing[@]} Debian packages and what they need: ${missing[*]}"
echo "install-deps: reading the package lists (apt-get update)..."
if ! apt_quietly update -qq >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
# apt-get's own lines, boiled down to a line at every tenth of the way.
echo "install-deps: downloading and setting up (apt-get install)..."
if ! apt_quietly install -y -q --no-install-recommends -o Dpkg::Progress-Fancy=0 "${missing[@]}" 2>&1 |
  tee "$log" | awk '
    / newly installed/ { total = $3 + 0; printf "install-deps: %d packages to install\n", total; fflush() }
    function step(what, n) {
      if (total > 0 && int(10 * n / total) > int(10 * (n - 1) / total))
        { printf "install-deps: %s %d of %d\n", what, n, total; fflush() }
    }
    /^Get:[0-9]+ / { step("downloaded", ++got) }
    /^Setting up / { step("set up", ++done) }'; then
  tail -20 "$log" >&2
  exit 1
fi
# Every package is there now, or its name is wrong here.
for p in "${missing[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || {
    tail -20 "$log" >&2
    echo "install-deps: $p was not installed" >&2
    exit 1
  }
done
echo "install-deps: done"
