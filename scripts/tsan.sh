#!/usr/bin/env bash
# Builds with ThreadSanitizer into build-tsan and runs the tests.
#   bash scripts/tsan.sh [CTEST_ARGS...]         everything, every test
#   bash scripts/tsan.sh --walk [CTEST_ARGS...]  only the walkers' tests, the refine's and vorlix-find's
# Extra arguments go to ctest (for example -R ParallelWalk).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-tsan}
export BUILD_DIR
options=(-DVORLIX_TESTS=ON -DVORLIX_BENCH=OFF -DVORLIX_TSAN=ON)
tests=()
if [ "${1:-}" = "--walk" ]; then
    shift
    # The programs whose tests run threads of a walk or a refine (documents read by the helper
    # among them); the rest of the suite runs none of its own.
    targets=(TMyFFTest TmfsTest WalkerReportTest ParallelWalkTest DateWindowTest RefineHitsTest DocumentWalkTest CliTest vorlix-find)
    tests=(-R '^(TMyFF|Walkers/TmfsStore|Walkers/DateWindowWalk|WalkerReport|WalkerReportAsUser|ParallelWalk|ParallelWalkAsUser|RefineHits|Threads/RefineOrder|DocumentWalk[A-Za-z]*|VorlixFind)\.')
    bash scripts/deps.sh test
    echo "== Konfigurieren in $BUILD_DIR (cmake)"
    cmake -S . -B "$BUILD_DIR" -G Ninja "${options[@]}" >/dev/null
    echo "== Bauen in $BUILD_DIR: ${targets[*]}"
    cmake --build "$BUILD_DIR" -j "$(nproc)" --target "${targets[@]}"
else
    bash scripts/build.sh test "${options[@]}"
    # How long the window's thread goes without an event turn means nothing under
    # a runtime that holds threads for its own bookkeeping: those tests are left out.
    tests=(-E 'GoesOnHandlingEvents|NeverHoldsTheThread')
fi
echo "== Tests mit ThreadSanitizer (ctest)"
export QT_QPA_PLATFORM=offscreen
export TSAN_OPTIONS="halt_on_error=1 suppressions=$PWD/tests/tsan.supp"
cd "$BUILD_DIR"
ctest --output-on-failure -j2 --timeout 900 "${tests[@]}" "$@"
