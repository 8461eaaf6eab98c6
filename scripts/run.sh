#!/usr/bin/env bash
# Builds Vorlix and starts it; arguments go to the program. Installs only what building
# and running need (as root; otherwise it names the packages).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
bash scripts/build.sh run -DVORLIX_TESTS=OFF -DVORLIX_BENCH=OFF
echo "== Vorlix starten"
exec "$BUILD_DIR/src/mainwindow/vorlix" "$@"
