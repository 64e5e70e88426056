#!/bin/bash
# The time to make a vector's elements: mkvif and vhsyn on the K828 at
# growing sizes N, on one of two designs: "copy" (the default), an N-element
# input port copied to an N-element signal of which two elements are read,
# where making the elements is nearly all the work (the copies are aliases
# of the port's bits); "not", y <= not a on two N-element ports, which also
# makes an equation, a node and a pin for every element (vhsyn refuses
# widths of 32768 bits and more). Per size the CPU seconds (user + system) of each
# program and the growth exponent against the size before (1 is linear, 2
# square).
# Usage: bench/vector_elements.sh [--kind copy|not] [--sizes "N N ..."] [build-dir]
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/bench_lib.sh"
sizes="1500 3000 7500 15000 30000"
kind=copy
while [ $# -gt 0 ]; do
    case $1 in
        --kind) kind=${2:?--kind needs copy or not}; shift 2 ;;
        --sizes) sizes=${2:?--sizes needs sizes}; shift 2 ;;
        -*) echo "usage: bench/vector_elements.sh [--kind copy|not] [--sizes \"N N ...\"] [build-dir]" >&2; exit 2 ;;
        *) break ;;
    esac
done
bench_setup "${1:-$root/build}"
cpu() { tail -1 time.txt | awk '{ printf "%.2f", $1 + $2 }'; }
exponent() {  # exponent N CPU PREVIOUS-N PREVIOUS-CPU
    awk -v n="$1" -v c="$2" -v pn="$3" -v pc="$4" 'BEGIN {
        if (pn == "" || c <= 0 || pc <= 0) print "-"; else printf "%.2f", log(c / pc) / log(n / pn) }'
}
printf "%8s %10s %8s %10s %8s  %s\n" size "mkvif s" "exp" "vhsyn s" "exp" "vhsyn status"
pn= pm= pv=
for n in $sizes; do
    name=vec$n
    cat > "$name.recipe" <<RECIPE
design $name
entity $name
port a : in bit_vector($((n - 1)) downto 0)
$(if [ "$kind" = not ]; then echo "port y : out bit_vector($((n - 1)) downto 0)"; else echo "port y : out bit"; fi)
attribute part_name of $name : entity is "K828"
attribute order_code of $name : entity is "KV2K828-125JC"
end $name
architecture rtl of $name
$(if [ "$kind" != not ]; then echo "signal s : bit_vector($((n - 1)) downto 0)"; fi)
begin
$(if [ "$kind" = not ]; then echo "y <= not a"; else printf "s <= a\ny <= s(0) and s(%d)" $((n - 1)); fi)
end rtl
RECIPE
    /usr/bin/time -f "%U %S" -o time.txt mkvif "$name.recipe" "$name.vif" > /dev/null || exit 2
    m=$(cpu)
    /usr/bin/time -f "%U %S" -o time.txt vhsyn "$name" -q > /dev/null 2>&1
    status=$?
    v=$(cpu)
    printf "%8d %10s %8s %10s %8s  %s\n" "$n" "$m" "$(exponent "$n" "$m" "$pn" "$pm")" "$v" \
        "$(exponent "$n" "$v" "$pn" "$pv")" "$status"
    pn=$n pm=$m pv=$v
done
