#!/usr/bin/env bash
# Builds everything and runs all tests; installs the build's packages and the tests'
# (as root; otherwise it names them). Extra arguments go to CMake (for example
# -DVORLIX_SANITIZE=ON with BUILD_DIR=build-asan).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
# Tests and benchmarks on explicitly: run.sh may have switched them off in the same build folder.
bash scripts/build.sh test -DVORLIX_TESTS=ON -DVORLIX_BENCH=ON "$@"
echo "== Tests (ctest)"
export QT_QPA_PLATFORM=offscreen
cd "$BUILD_DIR"
ctest --output-on-failure -j "$(nproc)" --timeout 300
