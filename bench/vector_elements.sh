#!/bin/bash
# The time to make a vector's elements: mkvif and vhsyn at growing sizes N,
# on one of two designs: "copy" (the default), an N-element input port copied
# to an N-element signal of which two elements are read, where making the
# elements is nearly all the work (the copies are aliases of the port's
# bits); "not", y <= not a on two N-element ports, which also makes an
# equation, a node and a pin (the K828) or a cell (the K837) for every
# element. Per size and device the CPU seconds (user + system) of each
# program and the growth exponent against the size before (1 is linear, 2
# square). With --instructions, vhsyn runs under valgrind's callgrind
# instead and its instructions are counted (repeatable where seconds are
# not): per size the count, the growth exponent and the count over the first
# size's. vhsyn takes at most 32,768 signals, counting those that synthesis
# adds: "not" up to N = 16,384.
# Usage: bench/vector_elements.sh [--kind copy|not] [--sizes "N N ..."]
#                                 [--devices "K828 K837"] [--instructions] [build-dir]
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/bench_lib.sh"
sizes="1500 3000 6000 15000"
kind=copy
devices=K828
instructions=
usage='usage: bench/vector_elements.sh [--kind copy|not] [--sizes "N N ..."] [--devices "D ..."] [--instructions] [build-dir]'
while [ $# -gt 0 ]; do
    case $1 in
        --kind) kind=${2:?--kind needs copy or not}; shift 2 ;;
        --sizes) sizes=${2:?--sizes needs sizes}; shift 2 ;;
        --devices) devices=${2:?--devices needs device names}; shift 2 ;;
        --instructions) instructions=1; shift ;;
        -*) echo "$usage" >&2; exit 2 ;;
        *) break ;;
    esac
done
if [ -n "$instructions" ] && ! command -v valgrind > /dev/null; then
    echo "vector_elements.sh: --instructions needs valgrind" >&2
    exit 2
fi
bench_setup "${1:-$root/build}"
cpu() { tail -1 time.txt | awk '{ printf "%.2f", $1 + $2 }'; }
exponent() {  # exponent N COST PREVIOUS-N PREVIOUS-COST
    awk -v n="$1" -v c="$2" -v pn="$3" -v pc="$4" 'BEGIN {
        if (pn == "" || c <= 0 || pc <= 0) print "-"; else printf "%.2f", log(c / pc) / log(n / pn) }'
}
ratio() { awk -v c="$1" -v f="$2" 'BEGIN { if (f == "" || f <= 0) print "-"; else printf "%.2f", c / f }'; }
# recipe NAME N DEVICE: the design of the kind.
recipe() {
    local name=$1 n=$2 device=$3
    echo "design $name"
    echo "entity $name"
    echo "port a : in bit_vector($((n - 1)) downto 0)"
    if [ "$kind" = not ]; then echo "port y : out bit_vector($((n - 1)) downto 0)"; else echo "port y : out bit"; fi
    echo "attribute part_name of $name : entity is \"$device\""
    if [ "$device" = K828 ]; then echo "attribute order_code of $name : entity is \"KV2K828-125JC\""; fi
    echo "end $name"
    echo "architecture rtl of $name"
    if [ "$kind" != not ]; then echo "signal s : bit_vector($((n - 1)) downto 0)"; fi
    echo "begin"
    if [ "$kind" = not ]; then echo "y <= not a"; else printf "s <= a\ny <= s(0) and s(%d)\n" $((n - 1)); fi
    echo "end rtl"
}
for device in $devices; do
    echo "$device, $kind"
    if [ -n "$instructions" ]; then
        printf "%8s %16s %8s %10s  %s\n" size "vhsyn instr" "exp" "x first" "vhsyn status"
    else
        printf "%8s %10s %8s %10s %8s  %s\n" size "mkvif s" "exp" "vhsyn s" "exp" "vhsyn status"
    fi
    pn= pm= pv= first=
    for n in $sizes; do
        name=vec$n
        recipe "$name" "$n" "$device" > "$name.recipe"
        /usr/bin/time -f "%U %S" -o time.txt mkvif "$name.recipe" "$name.vif" > /dev/null || exit 2
        m=$(cpu)
        if [ -n "$instructions" ]; then
            count_instructions vhsyn "$name" -q
            v=$count
            [ -n "$first" ] || first=$v
            printf "%8d %16s %8s %10s  %s\n" "$n" "$v" "$(exponent "$n" "$v" "$pn" "$pv")" "$(ratio "$v" "$first")" \
                "$status"
        else
            /usr/bin/time -f "%U %S" -o time.txt vhsyn "$name" -q > /dev/null 2>&1
            status=$?
            v=$(cpu)
            printf "%8d %10s %8s %10s %8s  %s\n" "$n" "$m" "$(exponent "$n" "$m" "$pn" "$pm")" "$v" \
                "$(exponent "$n" "$v" "$pn" "$pv")" "$status"
        fi
        pn=$n pm=$m pv=$v
    done
done
