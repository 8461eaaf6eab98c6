#!/usr/bin/env bash
# Installs the packages of PURPOSE (run, test or package: see deps.sh), then configures
# and builds into BUILD_DIR (default: build) with the CMake options that follow.
#   bash scripts/build.sh PURPOSE [CMAKE_OPTIONS...]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
purpose=${1:?"Aufruf: build.sh run|test|package [CMake-Optionen]"}
shift
bash scripts/deps.sh "$purpose"

echo "== Konfigurieren in $BUILD_DIR (cmake)"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! cmake -S . -B "$BUILD_DIR" -G Ninja "$@" >"$log" 2>&1; then
    cat "$log" >&2
    exit 1
fi
# Only what needs a look: CMake's warnings.
if grep -q 'CMake Warning' "$log"; then
    cat "$log" >&2
fi

jobs=$(nproc)
echo "== Bauen in $BUILD_DIR ($jobs Jobs)"
cmake --build "$BUILD_DIR" -j "$jobs"
