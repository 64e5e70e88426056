#!/bin/bash
# devplace on a chain of N floating nodes, each the AND of the one before and
# an input (the K828 holds 128 nodes, so devplace refuses the design: the time
# is the reading, the rule check and the preparation up to the refusal, the
# passes that walk the design for each node among them). Per size devplace's
# instructions under valgrind's callgrind (the same count on every run; with
# --seconds its CPU seconds instead), the growth exponent against the size
# before (1 is linear, 2 square), the count over the size before's and its
# exit status. ../shared/fit-cases/nodes4000.pla is the chain of 4,000.
# Usage: bench/node_chain.sh [--sizes "N N ..."] [--seconds] [build-dir]
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/bench_lib.sh"
sizes="1000 2000 4000 8000"
seconds=
usage='usage: bench/node_chain.sh [--sizes "N N ..."] [--seconds] [build-dir]'
while [ $# -gt 0 ]; do
    case $1 in
        --sizes) sizes=${2:?--sizes needs sizes}; shift 2 ;;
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
# chain N: the PLA file of the chain of N nodes S_0 ... S_(N-1) into pin y.
chain() {
    python3 - "$1" << 'EOF'
import sys
n = int(sys.argv[1])
print("#VNT TITLE nodes%d.pla\n#VNT MODULE nodes%d\n#VNT DEVICE k828\n#VNT PACKAGE KV2K828-125JC" % (n, n))
print("#VNT PINS 9 y a0 a1 a2 a3 a4 a5 a6 a7")
print("#VNT NODES %d %s" % (n, " ".join("S_%d" % i for i in range(n))))
def equation(inputs, output):
    print(".type f\n.i %d\n.o 1\n.ilb %s\n.ob %s\n.p 1\n%s 1\n.e" % (len(inputs), " ".join(inputs), output, "1" * len(inputs)))
equation(["S_%d" % (n - 1)], "y")
equation(["a0", "a1"], "S_0")
for i in range(1, n):
    equation(["S_%d" % (i - 1), "a%d" % (i % 8)], "S_%d" % i)
EOF
}
if [ -n "$seconds" ]; then
    printf "%8s %10s %8s %8s  %s\n" nodes "cpu s" "exp" "x before" "devplace status"
else
    printf "%8s %16s %8s %8s  %s\n" nodes "instructions" "exp" "x before" "devplace status"
fi
previous=
for n in $sizes; do
    chain "$n" > "nodes$n.pla" || exit 2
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
