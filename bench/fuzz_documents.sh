#!/usr/bin/env bash
# Fuzzes the document extractors under AddressSanitizer and UBSan with libFuzzer.
#   bash bench/fuzz_documents.sh SECONDS [LIBFUZZER OPTIONS...]
# Builds fuzz/ with clang-14 in build-fuzz/ (FUZZ_BUILD_DIR), under the machine's
# build lock; seeds: a few tiny files of each kind from make_documents.py and small
# 7z, zstd and encrypted archives. New inputs grow build-fuzz/corpus, crashes and
# leaks land in build-fuzz/crashes/, the run's output in build-fuzz/fuzz.log.
# One process by default (-jobs=1); other options replace that, e.g. to go on
# after a crash: -fork=1 -ignore_crashes=1. Not part of the normal build.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
seconds=${1:?usage: fuzz_documents.sh SECONDS [LIBFUZZER OPTIONS...]}
shift
# One process, so that the other builds on the machine keep their cores.
mode=(-jobs=1 -workers=1)
[ $# -gt 0 ] && mode=("$@")
build=$top/${FUZZ_BUILD_DIR:-build-fuzz}

flock /tmp/vorlix-build.lock bash -c '
    set -e
    if [ ! -f "$2/build.ninja" ]; then
        CC=clang-14 CXX=clang++-14 cmake -S "$1/fuzz" -B "$2" -G Ninja >/dev/null
    fi
    cmake --build "$2" -j2
' fuzz "$top" "$build"

seeds=$build/seeds
if [ ! -d "$seeds" ]; then
    python3 "$here/make_documents.py" "$seeds.tmp" --seeds
    (
        cd "$seeds.tmp"
        printf 'Zwetschgenröster im Archiv\n' >innen.txt
        7z a -bd -y seed.7z innen.txt seed_0.docx >/dev/null
        7z a -bd -y -pgeheim -mhe=on seed_verschluesselt.7z innen.txt >/dev/null
        7z a -bd -y -tzip -pgeheim seed_verschluesselt.zip innen.txt >/dev/null
        zstd -q seed.tar -o seed.tar.zst
        rm innen.txt
    )
    mv "$seeds.tmp" "$seeds"
fi
mkdir -p "$build/corpus" "$build/crashes"

cd "$build"
rm -f fuzz-0.log
./vorlix_document_fuzz corpus "$seeds" "${mode[@]}" -max_total_time="$seconds" \
    -timeout=20 -rss_limit_mb=2048 -max_len=262144 -print_final_stats=1 \
    -artifact_prefix="$build/crashes/" >fuzz.log 2>&1 || true
# With -jobs the run itself writes to fuzz-0.log.
[ -f fuzz-0.log ] && cat fuzz-0.log >>fuzz.log
echo
grep -E 'stat::number_of_executed_units|stat::peak_rss_mb|ERROR:|SUMMARY:|INFO: fuzzed for|INFO: exiting' "$build/fuzz.log" || true
echo "Eingaben im Korpus: $(ls "$build/corpus" | wc -l)"
echo "Funde in $build/crashes: $(ls "$build/crashes" | wc -l)"
ls -l "$build/crashes"
