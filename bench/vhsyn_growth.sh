#!/bin/bash
# vhsyn alone on one kind of bench/chaingen.py's designs at growing sizes:
# per size the CPU seconds (user + system) and the peak memory of the run,
# and the growth exponent of each against the size before (1 is linear).
# The default is the register loaded with a wide OR, 512 to 4096 products.
# With --instructions, vhsyn runs under valgrind's callgrind and its
# instructions are counted instead (the same count on every run, where the
# seconds follow the machine's load): per size the count, the growth
# exponent and the count over the size before's. With --device K837 the
# designs go to the K837 (the FPGA path, a QDIF netlist) instead of the
# K826.
# Usage: bench/vhsyn_growth.sh [--kind KIND] [--sizes "N N ..."] [--device D]
#                              [--instructions] [build-dir]
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/bench_lib.sh"
kind=wideor
sizes="512 1024 2048 4096"
device=K826
instructions=
usage='usage: bench/vhsyn_growth.sh [--kind KIND] [--sizes "N N ..."] [--device K826|K837] [--instructions] [build-dir]'
while [ $# -gt 0 ]; do
    case $1 in
        --kind) kind=${2:?--kind needs a kind}; shift 2 ;;
        --sizes) sizes=${2:?--sizes needs sizes}; shift 2 ;;
        --device) device=${2:?--device needs K826 or K837}; shift 2 ;;
        --instructions) instructions=1; shift ;;
        -*) echo "$usage" >&2; exit 2 ;;
        *) break ;;
    esac
done
case $device in K826 | K837) ;; *) echo "$usage" >&2; exit 2 ;; esac
if [ -n "$instructions" ] && ! command -v valgrind > /dev/null; then
    echo "vhsyn_growth.sh: --instructions needs valgrind" >&2
    exit 2
fi
bench_setup "${1:-$root/build}"
if [ -n "$instructions" ]; then
    printf "%8s %16s %8s %8s  %s\n" size "instructions" "exp" "x before" "vhsyn status"
else
    printf "%8s %10s %10s %8s %8s  %s\n" size "cpu s" "peak MB" "cpu exp" "mem exp" "vhsyn status"
fi
previous=
for n in $sizes; do
    name=$kind$n
    python3 "$root/bench/chaingen.py" "$kind" "$n" > "$name.recipe" || exit 2
    if [ "$device" = K837 ]; then
        # The entity's own name would name the K826: the design names its part alone.
        sed -i -e "s/\bk826\b/$name/g" -e '/attribute order_code/d' -e 's/"K826"/"K837"/' "$name.recipe"
    fi
    mkvif "$name.recipe" "$name.vif" > /dev/null || exit 2
    if [ -n "$instructions" ]; then
        count_instructions vhsyn "$name" -q
        awk -v n=$n -v c="$count" -v prev="$previous" -v status=$status 'BEGIN {
            if (prev == "") { e = "-"; r = "-" } else {
                split(prev, p, " ")
                e = (c > 0 && p[2] > 0) ? sprintf("%.2f", log(c / p[2]) / log(n / p[1])) : "-"
                r = (p[2] > 0) ? sprintf("%.2f", c / p[2]) : "-"
            }
            printf "%8d %16s %8s %8s  %s\n", n, c, e, r, status }'
        previous="$n $count"
        continue
    fi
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
