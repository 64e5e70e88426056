#!/bin/bash
# Benchmark of reading long lines of a placement file: devplace -pin reads
# back a listing that a user has given one line of N words, a title line
# (passed over) or a "#$ PINFB" line of N feedback names the design does not
# have (each refused with a warning), before a small design fits. Lines
# longer than the reader's limit come in pieces: taken from the line held
# whole, the time doubles with N; read again from the file for each piece,
# it quadruples.
# Usage: bench/long_placement_line.sh [--timeout S] [build-dir]
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
limit=300
[ "${1:-}" = --timeout ] && { limit=${2:?--timeout needs seconds}; shift 2; }
build=$(cd "${1:-$root/build}" && pwd)
bin=$build/stage/bin
[ -x "$bin/devplace" ] || { echo "devplace not found in $build/stage/bin (build first)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Three registers on a K826, pinned by the listing below.
printf '%s\n' '#$ DEVICE K826' '#$ PINS 4 clk a b c' '.i 3' '.o 6' '.ilb clk a.q b.q' \
  '.ob a.d a.c b.d b.c c.d c.c' '.p 4' '-01 101000' '-1- 000010' '--1 001000' '1-- 010101' '.e' > d.pla
"$bin/devplace" d.pla -path "$build/stage/bin" -silent -out d.jed -pin -plc first.plc > /dev/null 2>&1 ||
  { echo "the small design does not fit"; exit 1; }

# seconds PROGRAM ARGS...: the wall seconds of one run ("-" past the limit).
seconds() {
    local start end
    start=$(date +%s.%N)
    timeout "$limit" "$@" > /dev/null 2>&1
    [ $? -eq 124 ] && { echo "-"; return; }
    end=$(date +%s.%N)
    awk -v s=$start -v e=$end 'BEGIN { printf "%.2f", e - s }'
}

printf "%9s %10s %10s\n" words title PINFB
for n in 175000 350000 700000 1400000; do
    awk -v n=$n 'BEGIN { printf "#$ TITLE"; for (k = 0; k < n; k++) printf " w%d", k; print "" }' > title.plc
    cat first.plc >> title.plc
    { grep -v '^#\$ PINFB' first.plc
      awk -v n=$n 'BEGIN { printf "#$ PINFB %d", n; for (k = 0; k < n; k++) printf " z%d.Q", k; print "" }'; } > pinfb.plc
    t=$(seconds "$bin/devplace" d.pla -path "$build/stage/bin" -silent -out t.jed -rpt t.rpt -pin -plc title.plc)
    f=$(seconds "$bin/devplace" d.pla -path "$build/stage/bin" -silent -out f.jed -rpt f.rpt -pin -plc pinfb.plc)
    printf "%9d %10s %10s\n" $n "$t" "$f"
done
