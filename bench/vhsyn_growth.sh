#!/bin/bash
# vhsyn alone on one kind of bench/chaingen.py's designs at growing sizes:
# per size the CPU seconds (user + system) and the peak memory of the run,
# and the growth exponent of each against the size before (1 is linear).
# The default is the register loaded with a wide OR, 512 to 4096 products.
# Usage: bench/vhsyn_growth.sh [--kind KIND] [--sizes "N N ..."] [build-dir]
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/bench_lib.sh"
kind=wideor
sizes="512 1024 2048 4096"
while [ $# -gt 0 ]; do
    case $1 in
        --kind) kind=${2:?--kind needs a kind}; shift 2 ;;
        --sizes) sizes=${2:?--sizes needs sizes}; shift 2 ;;
        -*) echo "usage: bench/vhsyn_growth.sh [--kind KIND] [--sizes \"N N ...\"] [build-dir]" >&2; exit 2 ;;
        *) break ;;
    esac
done
bench_setup "${1:-$root/build}"
printf "%8s %10s %10s %8s %8s  %s\n" size "cpu s" "peak MB" "cpu exp" "mem exp" "vhsyn status"
previous=
for n in $sizes; do
    name=$kind$n
    python3 "$root/bench/chaingen.py" "$kind" "$n" > "$name.recipe" || exit 2
    mkvif "$name.recipe" "$name.vif" > /dev/null || exit 2
    /usr/bin/time -f "%U %S %M" -o time.txt vhsyn "$name" -q > /dev/null 2>&1
    status=$?
    read -r user sys kb < <(tail -1 time.txt)
    line=$(awk -v n=$n -v u=$user -v s=$sys -v kb=$kb -v prev="$previous" 'BEGIN {
        cpu = u + s; mb = kb / 1024
        if (prev == "") { ce = "-"; me = "-" } else {
            split(prev, p, " ")
            ce = (cpu > 0 && p[2] > 0) ? sprintf("%.2f", log(cpu / p[2]) / log(n / p[1])) : "-"
            me = sprintf("%.2f", log(mb / p[3]) / log(n / p[1]))
        }
        printf "%8d %10.2f %10.1f %8s %8s", n, cpu, mb, ce, me }')
    printf "%s  %s\n" "$line" "$status"
    previous="$n $(awk -v u=$user -v s=$sys 'BEGIN { print u + s }') $(awk -v kb=$kb 'BEGIN { print kb / 1024 }')"
done
