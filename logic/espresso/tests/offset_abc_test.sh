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

# blif <name> <inputs> <outputs> <rows file> <invert>: one .names per output
# from the rows whose output character is 1 (type f) or 0 (an OFF-set row).
blif() {
    python3 - "$@" <<'PY'
import sys
name, n, m, rows, mark, invert = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], sys.argv[5], sys.argv[6] == "1"
ins = [f"x{i}" for i in range(n)]
outs = [f"z{o}" for o in range(m)]
lines = [f".model {name}", ".inputs " + " ".join(ins), ".outputs " + " ".join(outs)]
cubes = [l.split() for l in open(rows) if l.strip()]
# One node per cube over its literals and an OR node per output, so that no
# node's cover is a tautology of several cubes.
for o in range(m):
    sig = f"r{o}" if invert else f"z{o}"
    mine = [c[0] for c in cubes if c[1][o] == mark]
    terms = []
    for k, cube in enumerate(mine):
        t = f"t{o}_{k}"
        lits = [(ins[i], ch) for i, ch in enumerate(cube) if ch != "-"]
        if lits:
            lines.append(f".names {' '.join(v for v, _ in lits)} {t}")
            lines.append("".join(ch for _, ch in lits) + " 1")
        else:
            lines += [f".names {t}", "1"]
        terms.append(t)
    if terms:
        lines.append(f".names {' '.join(terms)} {sig}")
        for k in range(len(terms)):
            lines.append("-" * k + "1" + "-" * (len(terms) - k - 1) + " 1")
    else:
        lines.append(f".names {sig}")
    if invert:
        lines += [f".names r{o} z{o}", "0 1"]
lines.append(".end")
print("\n".join(lines))
PY
}

for seed in $(seq 1 12); do
    n=$((3 + seed % 7)); m=$((1 + seed % 3)); rows=$((2 + seed * 3))
    python3 - "$seed" "$n" "$m" "$rows" > "$work/in.pla" <<'PY'
import random, sys
seed, n, m, rows = map(int, sys.argv[1:])
rnd = random.Random(seed)
print(f".i {n}\n.o {m}")
for _ in range(rows):
    inp = "".join(rnd.choice("01--") for _ in range(n))
    out = "".join(rnd.choice("01") for _ in range(m))
    if "1" not in out:
        out = "1" + out[1:]
    print(inp, out)
print(".e")
PY
    if ! "$PLAMIN" -Decho -o fr "$work/in.pla" > "$work/out.pla"; then
        echo "FAIL seed $seed: plamin failed"; failed=$((failed + 1)); continue
    fi
    grep -E '^[01-]+ [01~]+$' "$work/in.pla" > "$work/on.rows"
    # OFF-set rows carry '0' for the outputs where the cube is off.
    grep -E '^[01-]+ [0~]+$' "$work/out.pla" > "$work/off.rows"
    blif a "$n" "$m" "$work/on.rows" 1 0 > "$work/a.blif"
    blif a "$n" "$m" "$work/off.rows" 0 1 > "$work/b.blif"
    verdict=$(berkeley-abc -c "cec $work/a.blif $work/b.blif" 2>&1)
    if grep -q "Networks are equivalent" <<< "$verdict"; then
        passed=$((passed + 1))
    else
        echo "FAIL seed $seed: $verdict"; failed=$((failed + 1))
    fi
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
