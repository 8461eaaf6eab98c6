#!/usr/bin/env bash
# Times vorlix-find beside GNU find, GNU grep, fd and ripgrep on the benchmark corpus.
#   bash bench/run_peers.sh CORPUS [peers.sh options]
# Make the corpus first (outside the repository, ~3.6 GB):
#   bash bench/corpus/make_corpus.sh CORPUS
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
corpus=${1:?usage: run_peers.sh CORPUS [peers.sh options]}
shift
prog=$top/${BUILD_DIR:-build}/src/cli/vorlix-find
[ -x "$prog" ] || { echo "run_peers.sh: $prog fehlt (zuerst bauen)" >&2; exit 2; }
peers=${PEERS_SH:-$here/corpus/peers.sh}
extra=$(mktemp)
trap 'rm -f "$extra"' EXIT
sed "s#{PROG}#$prog#g" "$here/peers-vorlix.txt" > "$extra"
bash "$peers" "$corpus" --extra "$extra" "$@"
