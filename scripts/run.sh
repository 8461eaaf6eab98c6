#!/usr/bin/env bash
# Builds Vorlix and starts it; arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh -DVORLIX_TESTS=OFF -DVORLIX_BENCH=OFF >/dev/null
exec build/src/mainwindow/vorlix "$@"
