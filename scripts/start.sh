#!/usr/bin/env bash
# Installs what is needed, builds and starts the workbench.
set -euo pipefail
cd "$(dirname "$0")/.."

echo "start.sh: checking the Debian packages Quib needs..."
scripts/install-deps.sh
scripts/build.sh
echo "start.sh: starting the workbench (build/qt/quib)"
exec build/qt/quib "$@"
