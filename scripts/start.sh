#!/usr/bin/env bash
# Installs what is needed, builds and starts the workbench.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/build.sh
if [ -x build/qt/quib ]; then
  exec build/qt/quib "$@"
fi
# Until the workbench window exists: run the demo document headless.
exec build/quib-run "${1:-tests/data/demo.quib}"
