#!/bin/bash
# vhsyn alone on wide functions at every width: the compare of two N-bit
# vectors (eq <= a = b; lt <= a < b), the parity of N inputs written as a
# chain of XORs and as a chain of XNORs of a vector's bits, N-bit registers
# with a parallel load that shift with '&' (shiftreg), with sll (sll) and
# rotate with rol (rotate), and the compare of a concatenation of two halves
# with an N-bit vector (catcmp: eq <= (a & b) = c; lt <= (a & b) < c) and the
# orders of an N-bit and an (N-1)-bit vector (diffcmp: lt <= a < d;
# ge <= a >= d), for a CPLD
# (the K828, a PLA file) and an FPGA (the K837, a QDIF netlist), under each
# option set. Per run the CPU seconds (user + system), the exit status, the
# warnings W1715 (a minimization given up), the size of the output (product
# terms of the PLA file, cells of the netlist) and the growth of the CPU
# time per added bit (this width's time over the width's before).
# A series stops at its first run that passes the timeout: the wider ones
# are listed as not run.
# Usage: bench/vhsyn_widths.sh [--timeout S] [--compare "N ..."] [--parity "N ..."]
#          [--shift "N ..."] [--kinds "KIND ..."] [--devices "K828 K837"]
#          [--options "SET;SET;..."] [--keep DIR] [build-dir]
# An option set is vhsyn's options separated by spaces ("-o1 -fl"); "default"
# is none. The defaults: compares (and catcmp) of 8 to 32 bits, parities of 8
# to 24, registers of 4 to 64 bits, every kind, both devices, the sets
# "default;-o0;-o1;-fl", 60 s.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/bench_lib.sh"
timeout=60
compare_sizes=$(seq -s ' ' 8 32)
parity_sizes=$(seq -s ' ' 8 24)
shift_sizes="4 6 8 12 16 24 32 48 64"
kinds="compare parity xnor shiftreg sll rotate catcmp diffcmp"
devices="K828 K837"
options="default;-o0;-o1;-fl"
keep=
usage="usage: bench/vhsyn_widths.sh [--timeout S] [--compare \"N ...\"] [--parity \"N ...\"] [--shift \"N ...\"] [--kinds \"KIND ...\"] [--devices \"D ...\"] [--options \"SET;...\"] [--keep DIR] [build-dir]"
while [ $# -gt 0 ]; do
    case $1 in
        --timeout) timeout=${2:?--timeout needs seconds}; shift 2 ;;
        --compare) compare_sizes=${2?--compare needs sizes}; shift 2 ;;
        --parity) parity_sizes=${2?--parity needs sizes}; shift 2 ;;
        --shift) shift_sizes=${2?--shift needs sizes}; shift 2 ;;
        --kinds) kinds=${2:?--kinds needs kinds}; shift 2 ;;
        --devices) devices=${2:?--devices needs devices}; shift 2 ;;
        --options) options=${2:?--options needs option sets}; shift 2 ;;
        --keep) keep=${2:?--keep needs a directory}; shift 2 ;;
        -*) echo "$usage" >&2; exit 2 ;;
        *) break ;;
    esac
done
bench_setup "${1:-$root/build}" "$keep"

# recipe KIND N DEVICE: the design NAME.recipe, its name on standard output.
recipe() {
    local kind=$1 n=$2 device=$3 name i ports body
    name=$(echo "$kind${n}_$device" | tr 'A-Z' 'a-z')
    case $kind in
        compare)
            ports=$'port a, b : in bit_vector('$((n - 1))$' downto 0)\nport eq, lt : out boolean'
            body=$'eq <= a = b\nlt <= a < b' ;;
        xnor)
            ports=$'port a : in bit_vector('$((n - 1))$' downto 0)\nport y : out bit'
            body='y <= a(0)'
            for ((i = 1; i < n; i++)); do body+=" xnor a($i)"; done ;;
        shiftreg|sll|rotate)
            ports=$'port clk, din, ld : in bit\nport p : in bit_vector('$((n - 1))$' downto 0)
port q : buffer bit_vector('$((n - 1))$' downto 0)'
            case $kind in
                shiftreg) next="q($((n - 2)) downto 0) & din" ;;
                sll) next="q sll 1" ;;
                *) next="q rol 1" ;;
            esac
            body=$'process s (clk)\nclause\nclock clk = \'1\'\nq <= (p and ld) or (('"$next"$') and not ld)
end clause\nend process' ;;
        catcmp)
            ports=$'port a : in bit_vector('$((n / 2 - 1))$' downto 0)\nport b : in bit_vector('$((n - n / 2 - 1))$' downto 0)
port c : in bit_vector('$((n - 1))$' downto 0)\nport eq, lt : out boolean'
            body=$'eq <= (a & b) = c\nlt <= (a & b) < c' ;;
        diffcmp)
            ports=$'port a : in bit_vector('$((n - 1))$' downto 0)\nport d : in bit_vector('$((n - 2))$' downto 0)
port lt, ge : out boolean'
            body=$'lt <= a < d\nge <= a >= d' ;;
        *)
            ports='port a0'
            body='y <= a0'
            for ((i = 1; i < n; i++)); do ports+=", a$i"; body+=" xor a$i"; done
            ports+=$' : in bit\nport y : out bit' ;;
    esac
    {
        echo "design $name"
        echo "entity $name"
        echo "$ports"
        echo "attribute part_name of $name : entity is \"$device\""
        [ "$device" = K828 ] && echo "attribute order_code of $name : entity is \"KV2K828-125JC\""
        echo "end $name"
        echo "architecture rtl of $name"
        echo "begin"
        echo "$body"
        echo "end rtl"
    } > "$name.recipe"
    echo "$name"
}

printf "%-8s %-6s %-14s %4s %8s %8s %6s %6s %9s\n" kind device options N "cpu s" "per bit" status W1715 "size"
IFS=';' read -r -a sets <<< "$options"
for kind in $kinds; do
    case $kind in
        compare|catcmp|diffcmp) sizes=$compare_sizes ;;
        parity|xnor) sizes=$parity_sizes ;;
        shiftreg|sll|rotate) sizes=$shift_sizes ;;
        *) echo "vhsyn_widths.sh: no kind $kind" >&2; exit 2 ;;
    esac
    for device in $devices; do
        for set in "${sets[@]}"; do
            opts=$set
            [ "$set" = default ] && opts=
            previous= stopped=
            for n in $sizes; do
                if [ -n "$stopped" ]; then
                    printf "%-8s %-6s %-14s %4d %8s %8s %6s %6s %9s\n" "$kind" "$device" "$set" "$n" - - "not run" - -
                    continue
                fi
                name=$(recipe "$kind" "$n" "$device")
                mkvif "$name.recipe" "$name.vif" > /dev/null || exit 2
                rm -f "$name.pla" "$name.qdf"
                # shellcheck disable=SC2086
                /usr/bin/time -f "%U %S" -o "$name.time" timeout "$timeout" vhsyn "$name" -q $opts > "$name.log" 2>&1
                status=$?
                read -r user sys < <(tail -1 "$name.time")
                cpu=$(awk -v u="${user:-0}" -v s="${sys:-0}" 'BEGIN { printf "%.2f", u + s }')
                growth=-
                [ -n "$previous" ] && growth=$(awk -v c="$cpu" -v p="$previous" 'BEGIN {
                    if (p >= 0.05) printf "%.2f", c / p; else print "-" }')
                warnings=$(grep -c '(W1715)' "$name.rpt" 2>/dev/null)
                if [ $status -eq 124 ]; then
                    status=timeout
                    stopped=1
                fi
                printf "%-8s %-6s %-14s %4d %8s %8s %6s %6s %9s\n" "$kind" "$device" "$set" "$n" "$cpu" "$growth" \
                    "$status" "${warnings:-0}" "$(output_size "$name")"
                previous=$cpu
                [ -n "$keep" ] || rm -f "$name".*
            done
        done
    done
done
