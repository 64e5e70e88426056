#!/bin/bash
# vhsyn alone on kinds of bench/chaingen.py's designs at growing sizes, for
# each device and option set asked: per size the CPU seconds (user +
# system) and the peak memory of a plain run, each over the size before's;
# with --instructions also the instructions vhsyn runs, counted under
# valgrind (cachegrind without its cache model: the same count on every run,
# where the seconds follow the machine's load), and their ratio to the size
# before's. The default is the register loaded with a wide OR, 512 to 4096
# products, on the K826 (the PLA path); the K837 takes the designs to the
# QDIF path.
# Every run has --cap seconds; a run killed there is reported as "capped".
# Under valgrind a run takes a few hundred times its plain seconds, so only
# those whose plain run took at most --count-below seconds are counted (the
# others print "-" under the instructions).
# Usage: bench/vhsyn_growth.sh [--kind "KIND ..."] [--sizes "N N ..."]
#          [--devices "K826 K837"] [--options "SET;SET"] [--instructions]
#          [--cap S] [--count-below S] [build-dir]
# An option set is vhsyn's options separated by spaces ("-o1 -fl"),
# "default" for none.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/bench_lib.sh"
kinds=wideor
sizes="512 1024 2048 4096"
devices=K826
options=default
instructions=
cap=120
count_below=0.5
usage='usage: bench/vhsyn_growth.sh [--kind "KIND ..."] [--sizes "N N ..."] [--devices "K826 K837"] [--options "SET;SET"] [--instructions] [--cap S] [--count-below S] [build-dir]'
while [ $# -gt 0 ]; do
    case $1 in
        --kind) kinds=${2:?--kind needs kinds}; shift 2 ;;
        --sizes) sizes=${2:?--sizes needs sizes}; shift 2 ;;
        --device | --devices) devices=${2:?--devices needs K826 or K837}; shift 2 ;;
        --options) options=${2:?--options needs option sets}; shift 2 ;;
        --instructions) instructions=1; shift ;;
        --cap) cap=${2:?--cap needs seconds}; shift 2 ;;
        --count-below) count_below=${2:?--count-below needs seconds}; shift 2 ;;
        -*) echo "$usage" >&2; exit 2 ;;
        *) break ;;
    esac
done
for device in $devices; do
    case $device in K826 | K837) ;; *) echo "$usage" >&2; exit 2 ;; esac
done
if [ -n "$instructions" ] && ! command -v valgrind > /dev/null; then
    echo "vhsyn_growth.sh: --instructions needs valgrind" >&2
    exit 2
fi
bench_setup "${1:-$root/build}"

# ratio NOW BEFORE: NOW / BEFORE to two places, "-" where either is missing.
ratio() {
    awk -v a="$1" -v b="$2" 'BEGIN {
        if (a !~ /^[0-9.]+$/ || b !~ /^[0-9.]+$/ || b + 0 <= 0) print "-"; else printf "%.2f\n", a / b }'
}

printf "%-12s %-5s %-8s %6s %9s %6s %9s %6s %14s %6s  %s\n" kind device options size "cpu s" "x" "peak MB" "x" \
    instructions "x" status
IFS=';' read -r -a sets <<< "$options"
for kind in $kinds; do
    for device in $devices; do
        for set in "${sets[@]}"; do
            opts=$set
            [ "$set" = default ] && opts=
            prev_cpu='' prev_mb='' prev_count=''
            for n in $sizes; do
                name=$kind$n
                python3 "$root/bench/chaingen.py" "$kind" "$n" > "$name.recipe" || exit 2
                if [ "$device" = K837 ]; then
                    # The entity's own name would name the K826: the design names its part alone.
                    sed -i -e "s/\bk826\b/$name/g" -e '/attribute order_code/d' -e 's/"K826"/"K837"/' "$name.recipe"
                fi
                mkvif "$name.recipe" "$name.vif" > /dev/null 2>&1 || exit 2
                # shellcheck disable=SC2086
                /usr/bin/time -f "%U %S %M" -o time.txt timeout "$cap" vhsyn "$name" -q $opts > vhsyn.txt 2>&1
                status=$?
                read -r user sys kb < <(tail -1 time.txt)
                cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f\n", u + s }')
                mb=$(awk -v kb="$kb" 'BEGIN { printf "%.1f\n", kb / 1024 }')
                code=$(grep -o '(E[0-9]*)' vhsyn.txt | head -1 | tr -d '()')
                note=$status${code:+ $code}
                count=-
                if [ "$status" = 124 ]; then
                    note="capped at $cap s"
                    cpu=- mb=-
                elif [ -n "$instructions" ] && awk -v c="$cpu" -v m="$count_below" 'BEGIN { exit !(c <= m) }'; then
                    # shellcheck disable=SC2086
                    timeout "$cap" valgrind --tool=cachegrind --cache-sim=no --cachegrind-out-file=/dev/null \
                        vhsyn "$name" -q $opts > /dev/null 2> valgrind.txt
                    if [ $? = 124 ]; then
                        count="capped"
                    else
                        count=$(sed -n 's/.*I *refs: *\([0-9,]*\).*/\1/p' valgrind.txt | tr -d , | tail -1)
                        [ -n "$count" ] || count=-
                    fi
                fi
                printf "%-12s %-5s %-8s %6s %9s %6s %9s %6s %14s %6s  %s\n" "$kind" "$device" "${set// /}" "$n" \
                    "$cpu" "$(ratio "$cpu" "$prev_cpu")" "$mb" "$(ratio "$mb" "$prev_mb")" \
                    "$count" "$(ratio "$count" "$prev_count")" "$note"
                prev_cpu=$cpu prev_mb=$mb prev_count=$count
                [ "$count" = capped ] && prev_count=
                rm -f "$name".*
            done
        done
    done
done
