#!/bin/bash
# devplace on a chain of N floating nodes, each the AND of the one before and
# an input (the K828 holds 128 nodes, so devplace refuses the design: the time
# is the reading, the rule check and the preparation up to the refusal, the
# passes that walk the design for each node among them). --kind twins: two
# equal chains of N/2 nodes each, which the duplicate-node pass folds into
# one, link by link (each replaced node makes the next one a duplicate);
# --kind enabled: the chain with an output enable of its own on every node,
# which raises every node to a floating pin. Per size devplace's
# instructions under valgrind's callgrind (the same count on every run; with
# --seconds its CPU seconds instead), the growth exponent against the size
# before (1 is linear, 2 square), the count over the size before's and its
# exit status. ../shared/fit-cases/nodes4000.pla is the chain of 4,000.
# Usage: bench/node_chain.sh [--kind chain|twins|enabled] [--sizes "N N ..."] [--seconds] [build-dir]
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/bench_lib.sh"
sizes="1000 2000 4000 8000"
seconds=
kind=chain
usage='usage: bench/node_chain.sh [--kind chain|twins|enabled] [--sizes "N N ..."] [--seconds] [build-dir]'
while [ $# -gt 0 ]; do
    case $1 in
        --sizes) sizes=${2:?--sizes needs sizes}; shift 2 ;;
        --kind) kind=${2:?--kind needs a kind}; shift 2 ;;
        --seconds) seconds=1; shift ;;
        -*) echo "$usage" >&2; exit 2 ;;
        *) break ;;
    esac
done
if [ -z "$seconds" ] && ! command -v valgrind > /dev/null; then
    echo "node_chain.sh: counting instructions needs valgrind (or --seconds)" >&2
    exit 2
fi
bench_setup "${1:-$root/build}"
case $kind in chain|twins|enabled) ;; *) echo "$usage" >&2; exit 2 ;; esac
# chain KIND N: the PLA file of the chain of N nodes S_0 ... S_(N-1) into pin
# y; twins: S_0 ... and T_0 ... of N/2 each, into y and z, listed so that the
# float list meets T_0, S_0, T_1, S_1, ...; enabled: the chain with S_i.OE.
chain() {
    python3 - "$1" "$2" << 'EOF'
import sys
kind, n = sys.argv[1], int(sys.argv[2])
def equation(inputs, output, row):
    print(".type f\n.i %d\n.o 1\n.ilb %s\n.ob %s\n.p 1\n%s 1\n.e" % (len(inputs), " ".join(inputs), output, row))
print("#VNT TITLE nodes%d.pla\n#VNT MODULE nodes%d\n#VNT DEVICE k828\n#VNT PACKAGE KV2K828-125JC" % (n, n))
if kind == "twins":
    m = n // 2
    print("#VNT PINS 10 y z a0 a1 a2 a3 a4 a5 a6 a7")
    print("#VNT NODES %d %s" % (2 * m, " ".join("%s_%d" % (c, i) for i in range(m) for c in "ST")))
    equation(["S_%d" % (m - 1)], "y", "1")
    equation(["T_%d" % (m - 1)], "z", "1")
    for i in reversed(range(m)):
        for c in "ST":
            inputs = ["a0", "a1"] if i == 0 else ["%s_%d" % (c, i - 1), "a%d" % (i % 8)]
            equation(inputs, "%s_%d" % (c, i), "11")
else:
    print("#VNT PINS 9 y a0 a1 a2 a3 a4 a5 a6 a7")
    print("#VNT NODES %d %s" % (n, " ".join("S_%d" % i for i in range(n))))
    equation(["S_%d" % (n - 1)], "y", "1")
    equation(["a0", "a1"], "S_0", "11")
    for i in range(1, n):
        equation(["S_%d" % (i - 1), "a%d" % (i % 8)], "S_%d" % i, "11")
    if kind == "enabled":
        for i in range(n):
            equation(["a%d" % (i % 8)], "S_%d.OE" % i, "1")
EOF
}
if [ -n "$seconds" ]; then
    printf "%8s %10s %8s %8s  %s\n" nodes "cpu s" "exp" "x before" "devplace status"
else
    printf "%8s %16s %8s %8s  %s\n" nodes "instructions" "exp" "x before" "devplace status"
fi
previous=
for n in $sizes; do
    chain "$kind" "$n" > "nodes$n.pla" || exit 2
    if [ -n "$seconds" ]; then
        /usr/bin/time -f "%U %S" -o time.txt devplace "nodes$n.pla" -NoJEDEC > /dev/null 2>&1
        status=$?
        cost=$(tail -1 time.txt | awk '{ printf "%.2f", $1 + $2 }')
    else
        count_instructions devplace "nodes$n.pla" -NoJEDEC
        cost=$count
    fi
    awk -v n=$n -v c="$cost" -v prev="$previous" -v status=$status -v seconds="$seconds" 'BEGIN {
        if (prev == "") { e = "-"; r = "-" } else {
            split(prev, p, " ")
            e = (c > 0 && p[2] > 0) ? sprintf("%.2f", log(c / p[2]) / log(n / p[1])) : "-"
            r = (p[2] > 0) ? sprintf("%.2f", c / p[2]) : "-"
        }
        printf seconds ? "%8d %10s %8s %8s  %s\n" : "%8d %16s %8s %8s  %s\n", n, c, e, r, status }'
    previous="$n $cost"
done
