#!/usr/bin/env bash
# Builds the Debian package (quib_VERSION_ARCH.deb in build/) with CPack and
# checks it: lintian without errors, the AppStream data and the menu entry
# valid, and the unpacked programs and an example work.
# Usage: scripts/package.sh [--no-check]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/build.sh
(cd build && cpack -G DEB >/dev/null)
deb=$(ls -t build/quib_*.deb | head -1)
echo "Built $deb"
[ "${1:-}" = "--no-check" ] && exit 0

# The station's user unit as systemd reads it. A key in the wrong section is
# only a warning to systemd ("Unknown key ... ignoring"), so its words fail
# the check; that quib-run and its manual page are not installed here does not.
check_unit() {
  local unit=packaging/quib-station.service
  if command -v systemd-analyze >/dev/null; then
    local out
    out=$(systemd-analyze verify "$unit" 2>&1 || true)
    if grep -Ei "unknown|invalid|failed to parse|bad|ignoring" <<<"$out" | grep -v "is not executable\|'man quib-run(1)'"; then
      echo "systemd finds faults in $unit" >&2
      exit 1
    fi
  else
    echo "systemd-analyze is not here: $unit is checked by its sections only"
    # The keys of a service's start limit belong in [Unit].
    if awk '/^\[/ { section = $0 } /^StartLimit/ && section != "[Unit]" { print; bad = 1 } END { exit !bad }' "$unit"; then
      echo "$unit: the start limit belongs in [Unit]" >&2
      exit 1
    fi
  fi
}

# Errors fail the check; warnings and notes are shown.
lintian --fail-on error "$deb" || {
  echo "lintian found errors in $deb" >&2
  exit 1
}
appstreamcli validate --no-net packaging/org.venquist.quib.metainfo.xml >/dev/null
desktop-file-validate packaging/quib.desktop
check_unit

# The unpacked tree: the programs start and an example decodes out of the box.
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
dpkg-deb -x "$deb" "$tree"
"$tree/usr/bin/quib-run" --version
"$tree/usr/bin/quib" --version >/dev/null
# A scratch home: the receiver saves its pictures under ~/Pictures/Quib.
(cd "$tree" && HOME="$tree/home" usr/bin/quib-run usr/share/doc/quib/examples/sstv-receiver.quib --quiet \
  --save-image 3="$tree/picture.png")
[ -s "$tree/picture.png" ] || { echo "the example decoded no picture" >&2; exit 1; }
[ -n "$(ls "$tree/home/Pictures/Quib/"*.png 2>/dev/null)" ] || { echo "the example saved no picture" >&2; exit 1; }
echo "Package checked: lintian, AppStream, menu entry, station unit, quib-run --version, example decode"
