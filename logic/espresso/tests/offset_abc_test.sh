#!/bin/bash
# The OFF-set that "plamin -Decho -o fr" computes for random PLAs without
# don't-cares must be the complement of the ON-set: berkeley-abc compares
# the ON-set against the inverted OFF-set, output by output.
set -u
if ! command -v berkeley-abc >/dev/null; then
    echo "berkeley-abc not found; skipped"
    echo "0 passed, 0 failed"
    exit 0
fi
PLAMIN=${PLAMIN:-plamin}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0

# blif <inputs> <outputs> <mark> <invert> < rows: BLIF of the rows whose
# output character is <mark> ('1' for the ON-set, '0' for OFF-set rows),
# inverted when <invert> is 1.  One node per cube over its literals and an
# OR node per output, so that no node's cover is a tautology of several
# cubes (which abc's reader refuses).
blif() {
    awk -v n="$1" -v m="$2" -v mark="$3" -v invert="$4" '
    { cube[NR] = $1; outs[NR] = $2 }
    END {
        print ".model a"
        ins = ""; for (i = 0; i < n; i++) ins = ins " x" i
        print ".inputs" ins
        o = ""; for (j = 0; j < m; j++) o = o " z" j
        print ".outputs" o
        for (j = 0; j < m; j++) {
            sig = invert ? "r" j : "z" j
            terms = ""; k = 0
            for (r = 1; r <= NR; r++) {
                if (substr(outs[r], j + 1, 1) != mark) continue
                t = "t" j "_" k++
                vars = ""; lits = ""
                for (i = 0; i < n; i++) {
                    ch = substr(cube[r], i + 1, 1)
                    if (ch != "-") { vars = vars " x" i; lits = lits ch }
                }
                if (lits == "") { print ".names " t; print "1" }
                else { print ".names" vars " " t; print lits " 1" }
                terms = terms " " t
            }
            if (k == 0) print ".names " sig
            else {
                print ".names" terms " " sig
                for (a = 0; a < k; a++) {
                    row = ""
                    for (b = 0; b < k; b++) row = row (a == b ? "1" : "-")
                    print row " 1"
                }
            }
            if (invert) { print ".names r" j " z" j; print "0 1" }
        }
        print ".end"
    }'
}

for seed in $(seq 1 12); do
    n=$((3 + seed % 7)); m=$((1 + seed % 3)); rows=$((2 + seed * 3))
    awk -v seed="$seed" -v n="$n" -v m="$m" -v rows="$rows" 'BEGIN {
        srand(seed)
        print ".i " n; print ".o " m
        for (r = 0; r < rows; r++) {
            c = ""; for (i = 0; i < n; i++) c = c substr("01--", int(rand() * 4) + 1, 1)
            o = ""; for (j = 0; j < m; j++) o = o (rand() < 0.5 ? "0" : "1")
            if (o !~ /1/) o = "1" substr(o, 2)
            print c " " o
        }
        print ".e"
    }' > "$work/in.pla"
    if ! "$PLAMIN" -Decho -o fr "$work/in.pla" > "$work/out.pla"; then
        echo "FAIL seed $seed: plamin failed"; failed=$((failed + 1)); continue
    fi
    grep -E '^[01-]+ [01]+$' "$work/in.pla" | blif "$n" "$m" 1 0 > "$work/a.blif"
    # OFF-set rows carry '0' for the outputs where the cube is off.
    grep -E '^[01-]+ [0~]+$' "$work/out.pla" | blif "$n" "$m" 0 1 > "$work/b.blif"
    verdict=$(berkeley-abc -c "cec $work/a.blif $work/b.blif" 2>&1)
    if grep -q "Networks are equivalent" <<< "$verdict"; then
        passed=$((passed + 1))
    else
        echo "FAIL seed $seed: $verdict"; failed=$((failed + 1))
    fi
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
