#!/usr/bin/env bash
# Installs the built package into a throw-away Debian 12 root (debootstrap,
# minbase: what a new machine has before Quib) with apt, as the README says,
# and as a new user there decodes SSTV with the installed example: its own
# recording, and the third-party recordings when they are beside the project.
# Only the package's declared dependencies get installed, so a missing one
# shows. Skips with a message where the machine cannot do it (not root, no
# debootstrap, no Debian mirror). About three minutes; nothing is kept.
# Usage: scripts/check-fresh-install.sh [DEB]
set -euo pipefail
cd "$(dirname "$0")/.."

deb=${1:-$(ls -t build/quib_*.deb 2>/dev/null | head -1 || true)}
[ -n "$deb" ] && [ -f "$deb" ] || { echo "check-fresh-install: no package; run scripts/package.sh first" >&2; exit 1; }

skip() {
  echo "Fresh install check skipped: $*"
  exit 0
}
[ "$(id -u)" -eq 0 ] || skip "it needs root (debootstrap and chroot)"
command -v debootstrap >/dev/null || skip "debootstrap is not installed (scripts/install-deps.sh installs it)"

# The machine's own Debian mirror, so that the root comes from where apt gets its packages.
mirror=$(awk '/^URIs:/ { print $2; exit }' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
[ -n "$mirror" ] || mirror=$(awk '$1 == "deb" && $0 ~ /debian/ { print $2; exit }' /etc/apt/sources.list 2>/dev/null || true)
[ -n "$mirror" ] || mirror=http://deb.debian.org/debian

start=$(date +%s)
root=$(mktemp -d /var/tmp/quib-fresh-root.XXXXXX)
chmod 755 "$root"  # the root's own / : its users must get in
log=$root.log
cleanup() {
  # Nothing is mounted in the root (debootstrap unmounts what it mounted),
  # so it goes as a plain folder; refuse anything that is not ours.
  case "$root" in /var/tmp/quib-fresh-root.*)
    echo "Fresh install check: removing the root..."
    rm -rf --one-file-system "$root" "$log" ;;
  esac
}
trap cleanup EXIT

echo "Fresh install check: making a Debian 12 minbase root with debootstrap from $mirror (about a minute)..."
if ! debootstrap --variant=minbase bookworm "$root" "$mirror" >"$log" 2>&1; then
  tail -5 "$log"
  skip "debootstrap could not make the root (no Debian mirror reachable?)"
fi
echo "Fresh install check: root made in $(( $(date +%s) - start )) s; installing $(basename "$deb") with apt..."

cp "$deb" "$root/tmp/quib.deb"
if ! chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive \
  sh -c 'apt-get update -qq && apt-get install -y -qq --no-install-recommends /tmp/quib.deb' >"$log" 2>&1; then
  tail -20 "$log"
  echo "Fresh install check: apt could not install the package in a fresh root" >&2
  exit 1
fi
echo "Fresh install check: installed in $(( $(date +%s) - start )) s; decoding as a new user..."

# The recordings users bring: the shared third-party ones, when here
# (shared/recordings/sstv beside the project, or above a worktree of it).
recordings=() shared=""
for d in .. ../.. ../../..; do
  if [ -d "$d/shared/recordings/sstv" ]; then shared=$d/shared/recordings/sstv; break; fi
done
if [ -n "$shared" ]; then
  mkdir -p "$root/tmp/recordings"
  for w in "$shared"/*.wav; do
    cp "$w" "$root/tmp/recordings/"
    recordings+=("$(basename "$w")")
  done
  chmod -R a+rX "$root/tmp/recordings"
fi

chroot "$root" useradd --create-home ham
run_as_ham() {
  chroot --userspec=ham:ham "$root" /usr/bin/env -i HOME=/home/ham PATH=/usr/bin:/bin LANG=C.UTF-8 \
    sh -c "cd /home/ham && $1"
}
examples=/usr/share/doc/quib/examples
run_as_ham "quib-run --version && quib --version >/dev/null"
# The example as shipped, then the README's one line for each recording.
run_as_ham "quib-run --quiet $examples/sstv-receiver.quib --save-image 3=picture.png"
[ -s "$root/home/ham/picture.png" ] || { echo "Fresh install check: the example decoded no picture" >&2; exit 1; }
for r in "${recordings[@]}"; do
  run_as_ham "quib-run --quiet $examples/sstv-receiver.quib --input 1=/tmp/recordings/$r --save-image 3=${r%.wav}.png"
  [ -s "$root/home/ham/${r%.wav}.png" ] || { echo "Fresh install check: $r decoded no picture" >&2; exit 1; }
done
saved=$(find "$root/home/ham/Pictures/Quib" -name '*.png' 2>/dev/null | wc -l)
[ "$saved" -eq $(( 1 + ${#recordings[@]} )) ] || {
  echo "Fresh install check: the receiver saved $saved pictures in ~/Pictures/Quib, not $(( 1 + ${#recordings[@]} ))" >&2
  exit 1
}
echo "Fresh install check passed in $(( $(date +%s) - start )) s: apt installed the package in a Debian 12 minbase" \
  "root, and a new user decoded the example and ${#recordings[@]} recordings (${saved} pictures in ~/Pictures/Quib)"
