#!/usr/bin/env bash
# Builds everything and runs all tests. Extra arguments go to CMake
# (for example -DVORLIX_SANITIZE=ON with BUILD_DIR=build-asan).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
# Tests and benchmarks on explicitly: run.sh may have switched them off in the same build folder.
bash scripts/build.sh -DVORLIX_TESTS=ON -DVORLIX_BENCH=ON "$@"
export QT_QPA_PLATFORM=offscreen
cd "$BUILD_DIR"
ctest --output-on-failure -j2 --timeout 300
