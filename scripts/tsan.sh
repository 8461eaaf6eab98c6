#!/usr/bin/env bash
# Builds with ThreadSanitizer into build-tsan and runs all tests.
# Extra arguments go to ctest (for example -R ParallelWalk).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-tsan}
export BUILD_DIR
bash scripts/build.sh test -DVORLIX_TESTS=ON -DVORLIX_BENCH=OFF -DVORLIX_TSAN=ON
echo "== Tests mit ThreadSanitizer (ctest)"
export QT_QPA_PLATFORM=offscreen
export TSAN_OPTIONS="halt_on_error=1 suppressions=$PWD/tests/tsan.supp"
cd "$BUILD_DIR"
ctest --output-on-failure -j2 --timeout 900 "$@"
