#!/usr/bin/env bash
# Times vorlix-find on trees of many files and on one deep chain of folders,
# beside find, fd and rg, and prints the ratios in one table.
#   bash bench/million.sh [--files "100000 1000000 4000000"] [--rounds N] [--deep LEVELS] [--window]
# Each tree holds N empty files, 1,000 to a folder ("d0000/f0000.dat" ...). As root
# the trees are made on a tmpfs mounted for the run (the folder walk is measured,
# not the disk); otherwise in $TMPDIR. --window also times the window on the
# first tree of 1,000,000 files or more (vorlix_bench_mainwindow must be built).
# Every command runs once to warm up, then N rounds (default 5) take turns; a
# ratio is the median over the rounds of vorlix-find's time over the peer's.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$here/../${BUILD_DIR:-build}
prog=${PROG:-$build/src/cli/vorlix-find}
window=$build/bench/mainwindow/vorlix_bench_mainwindow
[ -x "$prog" ] || { echo "million.sh: $prog fehlt (zuerst bauen)" >&2; exit 2; }
files="1000000"
rounds=5
levels=100000
with_window=0
while [ $# -gt 0 ]; do
    case $1 in
    --files) files=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --deep) levels=$2; shift 2 ;;
    --window) with_window=1; shift ;;
    *) echo "million.sh: unbekannte Option $1" >&2; exit 2 ;;
    esac
done
for tool in find fdfind rg /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "million.sh: $tool fehlt" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/vorlix-million-XXXXXX")
mounted=0
cleanup() {
    if [ "$mounted" = 1 ]; then umount "$work" || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
if [ "$(id -u)" = 0 ] && mount -t tmpfs -o size=90%,nr_inodes=0 vorlix-bench "$work" 2>/dev/null; then
    mounted=1
fi

make_tree() { # ROOT FILES
    python3 - "$1" "$2" <<'PY'
import os, sys
root, files = sys.argv[1], int(sys.argv[2])
os.makedirs(root)
for d in range((files + 999) // 1000):
    folder = os.path.join(root, f"d{d:04d}")
    os.mkdir(folder)
    fd = os.open(folder, os.O_RDONLY | os.O_DIRECTORY)
    for f in range(min(1000, files - d * 1000)):
        os.close(os.open(f"f{f:04d}.dat", os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=fd))
    os.close(fd)
PY
}


# Pairs "case|target|peer command|vorlix-find command", timed in turns.
time_pairs() { # ROUNDS < PAIRS
    python3 -c '
import statistics, subprocess, sys, time
rounds = int(sys.argv[1])
pairs = [line.rstrip("\n").split("|") for line in sys.stdin if line.strip()]
def run(cmd):
    t0 = time.perf_counter()
    subprocess.run(cmd, shell=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - t0
for name, target, peer, ours in pairs:
    run(peer); run(ours)
    tp, to, ratios = [], [], []
    for r in range(rounds):
        a, b = (run(peer), run(ours)) if r % 2 == 0 else tuple(reversed((run(ours), run(peer))))
        tp.append(a); to.append(b); ratios.append(b / a)
    print(f"{name:<30} {statistics.median(tp):8.3f} {statistics.median(to):8.3f} {statistics.median(ratios):7.2f}   {target}")
' "$1"
}

# The exit status is not asked: a search without hits ends with 1.
peak_kb() { { /usr/bin/time -f %M "$@" 2>&1 >/dev/null || true; } | tail -1; }

printf '%-30s %8s %8s %7s   %s\n' case peer_s vorlix_s ratio target
for n in $files; do
    tree=$work/tree-$n
    make_tree "$tree" "$n"
    q=$(printf %q "$tree")
    time_pairs "$rounds" <<EOF
$n names, fd -uuu -g|<= 0.80|fdfind -uuu -g '*.dat' $q|$prog -n '*.dat' $q
$n names, find -name, -j 1|<= 1.50|find $q -name '*.dat'|$prog -j 1 -n '*.dat' $q
$n names, rg --files -uuu -g|-|rg --files -uuu -g '*.dat' $q|$prog -n '*.dat' $q
$n -l, find -printf|<= 0.60|find $q -name '*.dat' -printf '%s %T@ %p\n'|$prog -l -n '*.dat' $q
$n -s size, find -printf|-|find $q -name '*.dat' -printf '%s %T@ %p\n'|$prog -s size -n '*.dat' $q
EOF
    # Peak memory beside a walk of the same tree that finds nothing: printed
    # hits are not kept; a sorted list keeps every hit.
    base=$(peak_kb "$prog" -n nichts.xyz "$tree")
    printf '%-30s %8s KiB peak\n' "$n vorlix-find, no hit" "$base"
    for args in "-n *.dat" "-s size -n *.dat" "-s name -n *.dat"; do
        # shellcheck disable=SC2086
        kb=$(peak_kb "$prog" $args "$tree")
        printf '%-30s %8s KiB peak, %6.1f bytes per hit more\n' "$n vorlix-find ${args% -n*}" "$kb" \
            "$(echo "($kb - $base) * 1024 / $n" | bc -l)"
    done
    if [ "$with_window" = 1 ] && [ "$n" -ge 1000000 ] && [ -x "$window" ]; then
        QT_QPA_PLATFORM=offscreen "$window" "$tree" "" "$prog" 2>/dev/null \
            | sed -n '/^Search over/,$p' | sed "s/^/$n window: /"
        with_window=0
    fi
    rm -rf "$tree"
done

deep=$work/deep
mkdir "$deep"
python3 "$here/make_chain.py" "$deep" "$levels"
q=$(printf %q "$deep")
time_pairs "$rounds" <<EOF
$levels levels, find, -j 1|<= 1.50|find $q -name ende.txt|$prog -j 1 -n ende.txt $q
$levels levels, find, -j 2|<= 1.50|find $q -name ende.txt|$prog -j 2 -n ende.txt $q
EOF
