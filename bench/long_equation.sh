#!/bin/bash
# Benchmark of reading long equations: devplace and eqtune on a K828 design
# whose one output is a sum of N distinct product terms (and, last, 10^6
# terms over 16 outputs). No macrocell takes that many, so devplace refuses
# the design ("Logic equation has too many product terms"); the time is the
# reading up to that refusal. Linear reading doubles the time with N; a
# search of the equation's list for every new term quadruples it.
# Usage: bench/long_equation.sh [--timeout S] [build-dir]
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
limit=300
[ "${1:-}" = --timeout ] && { limit=${2:?--timeout needs seconds}; shift 2; }
build=$(cd "${1:-$root/build}" && pwd)
bin=$build/stage/bin
[ -x "$bin/devplace" ] || { echo "devplace not found in $build/stage/bin (build first)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# design N OUTPUTS: N distinct minterms over as many inputs as they need,
# dealt over the outputs in turn.
design() {
    awk -v n=$1 -v outs=$2 'BEGIN {
        bits = 1; while (2 ^ bits < n) bits++
        ins = ""; for (k = 0; k < bits; k++) ins = ins " i" k
        ys = ""; for (k = 0; k < outs; k++) ys = ys " y" k
        printf "#$ TITLE long\n#$ DEVICE K828\n#$ PINS %d%s%s\n", bits + outs, ins, ys
        printf ".i %d\n.o %d\n.ilb%s\n.ob%s\n.p %d\n", bits, outs, ins, ys, n
        for (t = 0; t < n; t++) {
            cube = ""; v = t
            for (k = 0; k < bits; k++) { cube = cube (v % 2); v = int(v / 2) }
            col = ""; for (k = 0; k < outs; k++) col = col (k == t % outs ? "1" : "0")
            print cube, col
        }
        print ".e"
    }' > long.pla
}

# seconds PROGRAM ARGS...: the wall seconds of one run ("-" past the limit).
seconds() {
    local start end
    start=$(date +%s.%N)
    timeout "$limit" "$@" > /dev/null 2>&1
    [ $? -eq 124 ] && { echo "-"; return; }
    end=$(date +%s.%N)
    awk -v s=$start -v e=$end 'BEGIN { printf "%.2f", e - s }'
}

printf "%9s %8s %10s %10s  %s\n" terms outputs devplace eqtune "devplace's verdict"
for c in "12500 1" "25000 1" "50000 1" "100000 1" "1000000 16"; do
    set -- $c
    design $1 $2
    d=$(seconds "$bin/devplace" long.pla -path "$bin" -silent -NoJEDEC -rpt long.rpt)
    e=$(seconds "$bin/eqtune" long.pla -path "$bin" -silent -out long.out.pla -rpt long.eq.rpt)
    verdict=$(grep -m1 "Error:" long.rpt 2>/dev/null | sed 's/^ *//')
    printf "%9d %8d %10s %10s  %s\n" $1 $2 "$d" "$e" "${verdict:-none}"
done
