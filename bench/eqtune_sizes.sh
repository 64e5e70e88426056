#!/bin/bash
# Benchmark of eqtune on inputs that grow in one dimension each: per input its
# size, then eqtune's CPU seconds and peak memory (MiB).
# - parityN: a flat parity of N inputs (2^(N-1) terms of N literals), the
#   first pass: the PLA reader, the term index and the writer hold every term.
# - sumN: one sum of N random products over 30 inputs, a later pass on the
#   K826: the sum split (groups of 16 terms, N / 16 nodes).
# - outputsN: N outputs of three products each, the first pass: the writer's
#   sections, one per output.
# - tN-high, tN-low: a T register toggled by N products of two literals over
#   2N inputs, on an active-high and on an active-low pin of the K815 (no T
#   registers, no QFB&PolarityAfterReg), the first pass: its D form needs the
#   complement of the toggle (2^N products) on either pin.
# Usage: bench/eqtune_sizes.sh [build-dir]
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
bin=$build/stage/bin
[ -x "$bin/eqtune" ] || { echo "eqtune not found in $bin"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

python3 - <<'EOF'
import random
pins = [2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 19, 20, 21, 22, 24, 25, 26, 27, 29, 30, 31, 32, 33,
        34, 35, 36, 37, 38, 40, 41, 42, 43, 44]
def head(f, names):
    f.write("#$ DEVICE K826\n#$ PINS %d %s y:%d\n" % (len(names) + 1, " ".join(
        "%s:%d" % (a, p) for a, p in zip(names, pins)), pins[len(names)]))
for n in (16, 18, 20):
    names = ["a%d" % i for i in range(n)]
    with open("parity%d.pla" % n, "w") as f:
        head(f, names)
        f.write(".i %d\n.o 1\n.ilb %s\n.ob y\n.p %d\n" % (n, " ".join(names), 1 << (n - 1)))
        f.write("".join(format(v, "0%db" % n) + " 1\n" for v in range(1 << n) if bin(v).count("1") & 1))
        f.write(".e\n")
r = random.Random(1)
for n in (8000, 32000, 128000):
    names = ["a%d" % i for i in range(30)]
    rows = set()
    while len(rows) < n:
        row = ["-"] * 30
        for x in r.sample(range(30), r.randint(2, 8)):
            row[x] = r.choice("01")
        rows.add("".join(row))
    with open("sum%d.pla" % n, "w") as f:
        head(f, names)
        f.write(".i 30\n.o 1\n.ilb %s\n.ob y\n.p %d\n" % (" ".join(names), n))
        f.write("".join(row + " 1\n" for row in sorted(rows)))
        f.write(".e\n")
for n in (10000, 40000):
    m = n // 2
    ins = ["a%d" % i for i in range(m)]
    with open("outputs%d.pla" % n, "w") as f:
        f.write("#$ DEVICE K826\n#$ PINS %d %s\n#$ NODES %d %s\n" % (m, " ".join(ins), n, " ".join(
            "y%d" % j for j in range(n))))
        for j in range(n):
            used = r.sample(range(m), 6)
            f.write(".i 6\n.o 1\n.ilb %s\n.ob y%d\n.p 3\n" % (" ".join(ins[x] for x in used), j))
            for _ in range(3):
                row = ["-"] * 6
                for x in r.sample(range(6), 3):
                    row[x] = r.choice("01")
                f.write("".join(row) + " 1\n")
            f.write(".e\n")
for n in (12, 13, 14):
    names = ["a%d" % i for i in range(2 * n)]
    rows = ["-" * (2 * k) + "11" + "-" * (2 * (n - k - 1)) + "-- 10" for k in range(n)]
    for pin in ("high", "low"):
        with open("t%d-%s.pla" % (n, pin), "w") as f:
            f.write("#$ DEVICE K815\n#$ PINS %d clk:1 %s x%s:44\n" % (2 * n + 2, " ".join(
                "%s:%d" % (a, k + 2) for k, a in enumerate(names)), "-" if pin == "low" else ""))
            f.write(".i %d\n.o 2\n.ilb %s clk x.Q\n.ob x.T x.C\n.p %d\n" % (2 * n + 2, " ".join(names), n + 1))
            f.write("\n".join(rows) + "\n" + "-" * (2 * n) + "1- 01\n.e\n")
EOF

printf '%-14s %8s %10s\n' input "cpu s" "peak MiB"
run() {
    local name=$1
    shift
    if /usr/bin/time -f "%U %S %M" -o time.txt "$bin/eqtune" "$name.pla" "$@" -out out.pla -path "$bin" -silent \
        -rpt out.rpt >/dev/null 2>&1 || [ $? -eq 5 ]; then
        tail -1 time.txt | awk -v n="$name" '{ printf "%-14s %8.2f %10.1f\n", n, $1 + $2, $3 / 1024 }'
    else
        printf '%-14s %8s %10s\n' "$name" - -
    fi
}
for n in 16 18 20; do run parity$n; done
for n in 8000 32000 128000; do run sum$n -pass 2 -rr_esp 5; done
for n in 10000 40000; do run outputs$n; done
for n in 12 13 14; do run t$n-high; run t$n-low; done
