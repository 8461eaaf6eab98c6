#!/usr/bin/env bash
# Times whole walks of one deep chain of folders: vorlix-find with one, two and
# eight threads beside GNU find. The cost of depth shows here, not in the tests.
#   bash bench/deep_walk.sh [LEVELS] [THREADS...]     (default 100000 levels; 1 2 8)
# The chain (folders "d" one below the other, "ende.txt" in the deepest) is made
# in $TMPDIR with mkdirat/openat, so its depth is not bounded by PATH_MAX, and
# removed at the end. Both programs look for that one file by its name, so that
# neither prints paths of every depth.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
prog=${PROG:-$here/../${BUILD_DIR:-build}/src/cli/vorlix-find}
[ -x "$prog" ] || { echo "deep_walk.sh: $prog fehlt (zuerst bauen)" >&2; exit 2; }
levels=${1:-100000}
shift || true
threads=("$@")
[ ${#threads[@]} -gt 0 ] || threads=(1 2 8)
root=$(mktemp -d "${TMPDIR:-/tmp}/vorlix-deep-XXXXXX")
trap 'rm -rf "$root"' EXIT

python3 "$here/make_chain.py" "$root" "$levels"

seconds() { local t0 t1; t0=$(date +%s.%N); "$@" >/dev/null 2>&1 || true; t1=$(date +%s.%N); echo "$t1 - $t0" | bc; }
printf '%-12s %8s s\n' "find" "$(seconds find "$root" -name ende.txt)"
for j in "${threads[@]}"; do
    printf '%-12s %8s s\n' "vorlix -j $j" "$(seconds "$prog" -j "$j" -n ende.txt "$root")"
done
hits=$("$prog" -j 1 -n ende.txt "$root" 2>/dev/null | wc -l)
echo "levels $levels, hits $hits"
