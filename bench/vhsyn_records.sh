#!/bin/bash
# vhsyn alone on designs of records assigned whole, at growing sizes, for a
# CPLD (the K828, a PLA file) and an FPGA (the K837, a QDIF netlist):
#   copies N  a pipeline of N record signals, each loaded whole from the one
#             before under a clock (a record of two bytes and a bit, through
#             record ports: 17 N registers);
#   width N   one record of N/8 byte fields and a bit, copied whole from a
#             record port into a signal, its fields inverted into a second
#             signal, and that copied whole into a record port.
# Per run the CPU seconds (user + system), the peak memory, the exit status,
# the size of the output (product terms of the PLA file, cells of the
# netlist) and the growth exponent of the CPU time against the size before
# (1 is linear).
# Usage: bench/vhsyn_records.sh [--copies "N ..."] [--width "N ..."] [--devices "D ..."] [build-dir]
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/bench_lib.sh"
copies="4 16 64 256"
widths="16 64 256 1024"
devices="K828 K837"
usage="usage: bench/vhsyn_records.sh [--copies \"N ...\"] [--width \"N ...\"] [--devices \"D ...\"] [build-dir]"
while [ $# -gt 0 ]; do
    case $1 in
        --copies) copies=${2?--copies needs sizes}; shift 2 ;;
        --width) widths=${2?--width needs sizes}; shift 2 ;;
        --devices) devices=${2:?--devices needs devices}; shift 2 ;;
        -*) echo "$usage" >&2; exit 2 ;;
        *) break ;;
    esac
done
bench_setup "${1:-$root/build}"

# recipe KIND N DEVICE > NAME.recipe
recipe() {
    python3 - "$@" <<'PY'
import sys
kind, n, device = sys.argv[1], int(sys.argv[2]), sys.argv[3]
name = "%s%d" % (kind, n)
part = 'attribute part_name of %s : entity is "%s"\n' % (name, device)
if device == "K828":
    part += 'attribute order_code of %s : entity is "KV2K828-125JC"\n' % name
if kind == "copies":
    fields = ["f0 : bit_vector(7 downto 0)", "f1 : bit_vector(7 downto 0)", "p : bit"]
    decls = "signal %s : rec" % ", ".join("s%d" % i for i in range(n))
    body = ["process pipe (clk)", "clause", "clock clk = '1'", "s0 <= ri"]
    body += ["s%d <= s%d" % (i, i - 1) for i in range(1, n)]
    body += ["end clause", "end process", "ro <= s%d" % (n - 1)]
    clock = "port clk : in bit\n"
else:
    bytes_ = max(1, n // 8)
    fields = ["f%d : bit_vector(7 downto 0)" % i for i in range(bytes_)] + ["p : bit"]
    decls = "signal s, t : rec"
    body = ["s <= ri"] + ["t.f%d <= not s.f%d" % (i, i) for i in range(bytes_)] + ["t.p <= s.p", "ro <= t"]
    clock = ""
print("design %s\ntype rec is record %s; end record\nentity %s\n%sport ri : in rec\nport ro : out rec\n%send %s\n"
      "architecture rtl of %s\n%s\nbegin\n%s\nend rtl" % (name, "; ".join(fields), name, clock, part, name, name,
                                                         decls, "\n".join(body)))
PY
}

printf "%-7s %-6s %6s %8s %8s %8s %6s %8s\n" kind device size "cpu s" "peak MB" "cpu exp" status output
for device in $devices; do
    for kind in copies width; do
        sizes=$copies
        [ $kind = width ] && sizes=$widths
        previous=
        for n in $sizes; do
            name=$kind$n
            recipe $kind $n $device > $name.recipe && mkvif $name.recipe $name.vif > /dev/null || exit 2
            rm -f $name.pla $name.qdf
            /usr/bin/time -f "%U %S %M" -o time.txt vhsyn $name -q > /dev/null 2>&1
            status=$?
            read -r user sys kb < <(tail -1 time.txt)
            size=$(output_size $name)
            awk -v k=$kind -v d=$device -v n=$n -v u=$user -v s=$sys -v kb=$kb -v st=$status -v out="${size:-0}" \
                -v prev="$previous" 'BEGIN {
                cpu = u + s
                ce = "-"
                if (prev != "") { split(prev, p, " "); if (cpu > 0 && p[2] > 0) ce = sprintf("%.2f", log(cpu / p[2]) / log(n / p[1])) }
                printf "%-7s %-6s %6d %8.2f %8.1f %8s %6d %8d\n", k, d, n, cpu, kb / 1024, ce, st, out }'
            previous="$n $(awk -v u=$user -v s=$sys 'BEGIN { print u + s }')"
        done
    done
done
