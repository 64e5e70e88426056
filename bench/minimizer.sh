#!/bin/bash
# Benchmark of the two-level minimizer over the generated PLA set of the
# equivalence test (plus a few larger ones): per PLA the inputs, outputs and
# input cubes, then result cubes and time for the default heuristic, -Dso
# and -Dexact ("-" where a run did not finish: status 2 or the time limit).
# Usage: bench/minimizer.sh [build-dir]
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
plamin=$build/tools/bin/plamin
[ -x "$plamin" ] || { echo "plamin not found in $build/tools/bin"; exit 1; }
py=python3
[ -x /usr/bin/python3 ] && py=/usr/bin/python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

$py "$root/logic/espresso/tests/plagen.py" gen set
for g in "-N 3 -a" "-N 4 -a" "-N 2 -m" "-N 3 -m" "-N 5 -s" "-N 8 -r" "-N 6 -n"; do
    name=abc$(tr -d ' -' <<<"$g")
    berkeley-abc -c "gen $g $name.blif; read $name.blif; collapse; write_pla set/$name.pla" >/dev/null 2>&1
done
$py - <<'EOF'
import itertools
for n in (10, 12):
    with open("set/parity%d.pla" % n, "w") as f:
        f.write(".i %d\n.o 1\n" % n)
        for b in itertools.product("01", repeat=n):
            if b.count("1") % 2:
                f.write("".join(b) + " 1\n")
        f.write(".e\n")
import random
r = random.Random(3)
for ni, no, nc in ((12, 6, 150), (14, 8, 300)):
    with open("set/big%d_%d.pla" % (ni, no), "w") as f:
        f.write(".i %d\n.o %d\n" % (ni, no))
        for _ in range(nc):
            out = "".join(r.choice("100") for _ in range(no))
            if "1" in out:
                f.write("".join(r.choice("01---") for _ in range(ni)) + " " + out + "\n")
        f.write(".e\n")
EOF

ms() { date +%s%N | cut -c1-13; }
run() { # options pla -> "cubes time"
    local t0 t1 st
    t0=$(ms)
    timeout 120 "$plamin" $1 "$2" >out.pla 2>/dev/null
    st=$?
    t1=$(ms)
    if [ $st = 0 ]; then
        printf "%6s %8.2f" "$(awk '$1==".p"{print $2}' out.pla)" "$(echo "($t1 - $t0) / 1000" | bc -l)"
    else
        printf "%6s %8s" - -
    fi
}

printf "%-18s %4s %4s %6s | %6s %8s | %6s %8s | %6s %8s\n" PLA in out cubes default sec so sec exact sec
for pla in set/*.pla; do
    ni=$(awk '$1==".i"{print $2}' "$pla")
    no=$(awk '$1==".o"{print $2}' "$pla")
    nc=$(grep -c '^[01-]' "$pla")
    printf "%-18s %4s %4s %6s | %s | %s | %s\n" "$(basename "$pla" .pla)" "$ni" "$no" "$nc" \
        "$(run "" "$pla")" "$(run -Dso "$pla")" "$(run -Dexact "$pla")"
done
