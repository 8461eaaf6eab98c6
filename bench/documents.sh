#!/usr/bin/env bash
# Times vorlix-find -D on the document corpus beside pdftotext/unzip/tar piped to grep.
#   python3 bench/make_documents.py CORPUS        # once, ~20 s, ~70 MB
#   bash bench/documents.sh CORPUS [--rounds N] [--threads N]
# Each round runs, in this order: a first search with an empty cache, a second one
# with the same cache and the same needle, a third with another needle (only the
# text is cached, not the answer), one with --no-cache, and the yardstick: every
# PDF through pdftotext, every zip through unzip -p, every .tar.gz through tar -xzO,
# every .txt as it is, each into grep -iF, with as many processes at once as
# vorlix-find has threads. Medians of the rounds; the page cache is warm.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
usage="usage: documents.sh CORPUS [--rounds N] [--threads N]"
corpus=${1:?$usage}
shift
[ -d "$corpus" ] && corpus=$(cd "$corpus" && pwd)
rounds=5
threads=$(nproc)
while [ $# -gt 0 ]; do
    case $1 in
        --rounds) rounds=${2:?$usage}; shift 2 ;;
        --threads) threads=${2:?$usage}; shift 2 ;;
        *) echo "$usage" >&2; exit 2 ;;
    esac
done
prog=$top/${BUILD_DIR:-build}/src/cli/vorlix-find
[ -x "$prog" ] || { echo "documents.sh: $prog fehlt (zuerst bauen)" >&2; exit 2; }
docs=$corpus/dokumente
manifest=$corpus/manifest.txt
[ -d "$docs" ] && [ -f "$manifest" ] || { echo "documents.sh: $corpus ist kein Korpus von make_documents.py" >&2; exit 2; }
value() { sed -n "s/^$1=//p" "$manifest"; }
rare=$(value rare)
common=$(value common)
export LC_ALL=C.UTF-8

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Warm the page cache: every case reads the files from memory.
find "$docs" -type f -exec cat {} + >/dev/null

# The yardstick as one shell command; prints the paths of the files with the needle.
yardstick() {
    find "$docs" -type f -print0 | xargs -0 -n 8 -P "$threads" sh -c '
        needle=$0
        for f; do
            case $f in
                *.pdf) pdftotext -q "$f" - ;;
                *.tar.gz) tar -xzOf "$f" ;;
                *.txt) cat "$f" ;;
                *) unzip -p "$f" ;;
            esac 2>/dev/null | grep -qiF -- "$needle" && printf "%s\n" "$f"
        done
        exit 0' "$1"
}

# run NAME OUTFILE COMMAND...: appends the wall time in seconds to $work/NAME.times.
run() {
    local name=$1 out=$2
    shift 2
    local start=$EPOCHREALTIME rc=0
    "$@" >"$out" 2>"$out.err" || rc=$?
    local end=$EPOCHREALTIME
    if [ "$rc" -gt 1 ]; then
        echo "documents.sh: $name endete mit $rc:" >&2
        tail -n 5 "$out.err" >&2
    fi
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f\n", b - a }' >>"$work/$name.times"
}

for ((r = 1; r <= rounds; r++)); do
    cache=$(mktemp -d)
    run first "$work/first.out" env XDG_CACHE_HOME="$cache" "$prog" -D -j "$threads" -t "$rare" "$docs"
    run second "$work/second.out" env XDG_CACHE_HOME="$cache" "$prog" -D -j "$threads" -t "$rare" "$docs"
    run other "$work/other.out" env XDG_CACHE_HOME="$cache" "$prog" -D -j "$threads" -t "$common" "$docs"
    [ "$r" -eq 1 ] && du -sk "$cache" | cut -f1 >"$work/cache.kib"
    rm -rf "$cache"
    run nocache "$work/nocache.out" "$prog" -D --no-cache -j "$threads" -t "$rare" "$docs"
    run yard "$work/yard.out" yardstick "$rare"
    run yard_other "$work/yard_other.out" yardstick "$common"
    echo "Runde $r von $rounds fertig" >&2
done

# Peak memory (KiB): the same search with and without -D.
peak() { /usr/bin/time -f %M -o "$work/peak" "$@" >/dev/null 2>&1 || true; cat "$work/peak"; }
mem_docs=$(peak "$prog" -D --no-cache -j "$threads" -t "$rare" "$docs")
mem_plain=$(peak "$prog" -j "$threads" -t "$rare" "$docs")

median() { sort -g "$work/$1.times" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
hits() { wc -l <"$work/$1.out" | tr -d ' '; }
declare -A med
for c in first second other nocache yard yard_other; do med[$c]=$(median "$c"); done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

echo
echo "Korpus: $(value files) Dateien, $(awk -v b="$(value bytes)" 'BEGIN { printf "%.1f", b / 1048576 }') MiB; $threads Threads; Median aus $rounds Runden"
echo "Last zuletzt (1/5/15 min): $(cut -d' ' -f1-3 /proc/loadavg)"
echo "Nadeln: \"$rare\" in $(value rare_files) Dateien, \"$common\" in $(value common_files)"
echo
printf '%-44s %9s %7s\n' "Fall" "Sekunden" "Treffer"
printf '%-44s %9s %7s\n' "vorlix-find -D, erste Suche (leerer Cache)" "${med[first]}" "$(hits first)"
printf '%-44s %9s %7s\n' "vorlix-find -D, zweite Suche (Cache)" "${med[second]}" "$(hits second)"
printf '%-44s %9s %7s\n' "vorlix-find -D, andere Nadel (Cache)" "${med[other]}" "$(hits other)"
printf '%-44s %9s %7s\n' "vorlix-find -D --no-cache" "${med[nocache]}" "$(hits nocache)"
printf '%-44s %9s %7s\n' "pdftotext/unzip -p/tar -xzO | grep" "${med[yard]}" "$(hits yard)"
printf '%-44s %9s %7s\n' "pdftotext/unzip -p/tar -xzO | grep, andere" "${med[yard_other]}" "$(hits yard_other)"
echo
echo "erste Suche / Vergleich:      $(ratio "${med[first]}" "${med[yard]}")"
echo "zweite Suche / erste Suche:   $(ratio "${med[second]}" "${med[first]}")"
echo "andere Nadel / erste Suche:   $(ratio "${med[other]}" "${med[first]}")"
echo "--no-cache / Vergleich:       $(ratio "${med[nocache]}" "${med[yard]}")"
echo "Cache nach der ersten Runde:  $(awk -v k="$(cat "$work/cache.kib")" 'BEGIN { printf "%.1f MiB", k / 1024 }')"
echo "Spitzenspeicher:              mit -D $mem_docs KiB, ohne -D $mem_plain KiB, Differenz $(awk -v a="$mem_docs" -v b="$mem_plain" 'BEGIN { printf "%.1f MiB", (a - b) / 1024 }')"

# Treffer je Art: what each side found of the rare needle, against the manifest.
kind_of() { sed -E 's/.*\.tar\.gz$/tar.gz/; t; s/.*\.([a-z]+)$/\1/'; }
echo
printf '%-8s %9s %12s %10s\n' "Art" "erwartet" "vorlix-find" "Vergleich"
for kind in $(sed -n 's/^files_\(.*\)=.*/\1/p' "$manifest"); do
    printf '%-8s %9s %12s %10s\n' "$kind" "$(value "rare_$kind")" \
        "$(kind_of <"$work/first.out" | grep -cxF "$kind" || true)" \
        "$(kind_of <"$work/yard.out" | grep -cxF "$kind" || true)"
done
missing=$(cut -f1 "$corpus/needle_files.txt" | sed "s#^#$corpus/#" | sort | comm -23 - <(sort "$work/first.out") | wc -l)
extra=$(cut -f1 "$corpus/needle_files.txt" | sed "s#^#$corpus/#" | sort | comm -13 - <(sort "$work/first.out") | wc -l)
echo "vorlix-find: $missing erwartete Dateien nicht gefunden, $extra unerwartete gefunden"
if [ -s "$work/first.out.err" ]; then
    echo "Zusammenfassung der ersten Suche:"
    tail -n 3 "$work/first.out.err"
fi
