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

# Errors fail the check; warnings and notes are shown.
lintian --fail-on error "$deb" || {
  echo "lintian found errors in $deb" >&2
  exit 1
}
appstreamcli validate --no-net packaging/org.venquist.quib.metainfo.xml >/dev/null
desktop-file-validate packaging/quib.desktop

# The unpacked tree: the programs start and an example decodes out of the box.
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
dpkg-deb -x "$deb" "$tree"
"$tree/usr/bin/quib-run" --version
"$tree/usr/bin/quib" --version >/dev/null
(cd "$tree" && usr/bin/quib-run usr/share/doc/quib/examples/sstv-recording.quib --quiet \
  --save-image 4="$tree/picture.bmp")
[ -s "$tree/picture.bmp" ] || { echo "the example decoded no picture" >&2; exit 1; }
echo "Package checked: lintian, AppStream, menu entry, quib-run --version, example decode"
