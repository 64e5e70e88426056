#!/bin/bash
# The minimizer's growth per bit on the functions of everyday counters and
# compares (minshapes.py): vhsyn on the terminal count of an up/down counter
# and on "neither all zeros nor all ones" (the K828, a PLA file; the K837, a
# QDIF netlist, with and without -fl), and plashell on the sections that
# eqtune's first pass makes of a loadable up/down counter's top bit and of a
# registered compare, at every width N; and the whole chain of the K828
# (vhsyn, eqtune's passes with plashell between them, devplace) on the compare
# lt <= a < b, whose node sections have a small ON and a large OFF set. Per
# run: the CPU seconds (user +
# system), the growth (this width's time over the width's before, where that
# was at least 0.05 s), the peak memory, the size of the output (product
# terms, or cells of a netlist; the final PLA's rows for the chain), the exit
# status (for the chain: "no final", or "no fit" where only devplace failed)
# and the W1715 warnings of vhsyn (a minimization given up).
# Each run has --cpu seconds of CPU (default 300); a series stops at its
# first run killed by that limit: the wider ones are listed as not run.
# Usage: bench/minimizer_growth.sh [--sizes "N ..."] [--cpu S] [--shapes "S ..."] [--keep DIR] [build-dir]
# The shapes: tcount mixed (vhsyn) counter compare (plashell) at 8 to 16
# bits, ltchain (the chain) at 16 to 28 bits unless --sizes is given; the
# default is all five.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/bench_lib.sh"
sizes=
cpu=300
shapes="tcount mixed counter compare ltchain"
keep=
usage="usage: bench/minimizer_growth.sh [--sizes \"N ...\"] [--cpu S] [--shapes \"S ...\"] [--keep DIR] [build-dir]"
while [ $# -gt 0 ]; do
    case $1 in
        --sizes) sizes=${2:?--sizes needs sizes}; shift 2 ;;
        --cpu) cpu=${2:?--cpu needs seconds}; shift 2 ;;
        --shapes) shapes=${2:?--shapes needs shapes}; shift 2 ;;
        --keep) keep=${2:?--keep needs a directory}; shift 2 ;;
        -*) echo "$usage" >&2; exit 2 ;;
        *) break ;;
    esac
done
bench_setup "${1:-$root/build}" "$keep"
py=python3
[ -x /usr/bin/python3 ] && py=/usr/bin/python3
gen="$py $root/bench/minshapes.py"

# timed NAME COMMAND...: runs the command under the CPU limit; sets status,
# cpu_s (seconds) and mb (peak resident MB).
timed() {
    local name=$1
    shift
    (ulimit -t "$cpu"; /usr/bin/time -f "%U %S %M" -o "$name.time" "$@" > "$name.log" 2>&1)
    status=$?
    local user sys kb
    read -r user sys kb < <(tail -1 "$name.time")
    cpu_s=$(awk -v u="${user:-0}" -v s="${sys:-0}" 'BEGIN { printf "%.2f", u + s }')
    mb=$(awk -v k="${kb:-0}" 'BEGIN { printf "%.0f", k / 1024 }')
    # Killed by the CPU limit (SIGXCPU, or SIGKILL past the hard limit).
    if [ $status -eq 152 ] || [ $status -eq 137 ] || grep -q 'Command terminated by signal' "$name.time"; then
        status="cpu limit"
    fi
}

# chain NAME: NAME.recipe through the chain as chainrun runs it, without the
# proofs; its status is 0, 1 (no final PLA) or 2 (devplace did not fit it).
chain() {
    mkvif "$1.recipe" "$1.vif" > /dev/null || return 1
    vhsyn "$1" -q > /dev/null || return 1
    eqtune "$1.pla" -out "$1.c0.pla" -path "$VANTREL_DIR/bin" -silent -rpt "$1.r0" > /dev/null || return 1
    local round=0 rc
    while :; do
        plashell "$1.c$round.pla" "$1.m$round.pla" > /dev/null 2>&1 || return 1
        round=$((round + 1))
        eqtune "$1.m$((round - 1)).pla" -pass $((round + 1)) -rr_esp 5 -out "$1.c$round.pla" -path "$VANTREL_DIR/bin" \
            -silent -rpt "$1.r$round" > /dev/null
        rc=$?
        [ $rc -eq 5 ] && [ $round -lt 6 ] && continue
        break
    done
    [ $rc -eq 0 ] || return 1
    cp "$1.c$round.pla" "$1.final.pla"
    devplace "$1.final.pla" -out "$1.jed" -silent > /dev/null 2>&1 || return 2
}

printf "%-8s %-12s %4s %8s %7s %7s %7s %10s %6s\n" shape run N "cpu s" growth "peak MB" size status W1715
for shape in $shapes; do
    case $shape in
        tcount | mixed) runs="K828 K837 K837-fl" ;;
        counter | compare) runs=plashell ;;
        ltchain) runs=K828-chain ;;
        *) echo "minimizer_growth.sh: unknown shape $shape" >&2; exit 2 ;;
    esac
    widths=$sizes
    [ -n "$widths" ] || case $shape in
        ltchain) widths=$(seq -s ' ' 16 28) ;;
        *) widths=$(seq -s ' ' 8 16) ;;
    esac
    for run in $runs; do
        previous= stopped=
        for n in $widths; do
            if [ -n "$stopped" ]; then
                printf "%-8s %-12s %4d %8s %7s %7s %7s %10s %6s\n" "$shape" "$run" "$n" - - - - "not run" -
                continue
            fi
            warnings=-
            if [ "$run" = K828-chain ]; then
                name=lt$n
                $gen recipe lt "$n" K828 "$name" || exit 2
                timed "$name" bash -c "$(declare -f chain); chain $name"
                size=$(grep -c '^ *[-01]' "$name.final.pla" 2>/dev/null) || size=-
                case $status in
                    1) status="no final" ;;
                    2) status="no fit" ;;
                esac
            elif [ "$run" = plashell ]; then
                name=${shape}$n
                $gen section "$shape" "$n" "$name.pla" || exit 2
                timed "$name" plashell "$name.pla" "$name.out.pla"
                size=$(grep -c '^ *[-01]' "$name.out.pla" 2>/dev/null) || size=-
            else
                device=${run%-fl}
                opts=
                [ "$run" != "$device" ] && opts=-fl
                name=$(echo "$shape${n}_$run" | tr 'A-Z-' 'a-z_')
                $gen recipe "$shape" "$n" "$device" "$name" || exit 2
                mkvif "$name.recipe" "$name.vif" > /dev/null || exit 2
                rm -f "$name.pla" "$name.qdf"
                # shellcheck disable=SC2086
                timed "$name" vhsyn "$name" -q $opts
                size=$(output_size "$name")
                warnings=$(grep -c '(W1715)' "$name.rpt" 2>/dev/null) || warnings=0
            fi
            growth=-
            [ -n "$previous" ] && growth=$(awk -v c="$cpu_s" -v p="$previous" 'BEGIN {
                if (p >= 0.05) printf "%.2f", c / p; else print "-" }')
            [ "$status" = "cpu limit" ] && stopped=1
            printf "%-8s %-12s %4d %8s %7s %7s %7s %10s %6s\n" "$shape" "$run" "$n" "$cpu_s" "$growth" "$mb" "$size" \
                "$status" "$warnings"
            previous=$cpu_s
            [ -n "$keep" ] || rm -f "$name".*
        done
    done
done
