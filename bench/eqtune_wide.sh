#!/bin/bash
# Benchmark of eqtune on the inequality a /= b of N bit pairs, N = 8 to 24,
# in the two shapes whose written-out forms grow with 2^N (the K828):
# - regN: a register loaded with it (y.D = the sum of a_i.b_i' + a_i'.b_i):
#   the first pass, whose T form of the register (Q xor D) holds D's
#   complement. Per size: CPU seconds and peak memory of the pass, and
#   whether the T form was made ("D+T") or D kept alone ("D").
# - xorN: the XOR form vhsyn -xor writes for it (eq = X_(N-1) xor
#   X_(N-1)'.(X_0 + ... + X_(N-2)), each X_i = a_i xor b_i virtual): the
#   first pass, whose virtual-node expansion flattens it, then the minimizer
#   (plashell) and the later passes until the design is final, as chainrun
#   runs them. Per size: CPU seconds of eqtune's passes and of the minimizer,
#   the virtual signals kept as nodes and the largest equation of the first
#   pass's output.
# Each run has --timeout seconds (default 120); "-" is a run that did not end
# or failed. Each growth column is the factor of CPU seconds per added bit
# pair, against the size before that ended.
# Usage: bench/eqtune_wide.sh [--timeout S] [--sizes "N N ..."] [build-dir]
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
timeout=120
sizes="8 10 12 13 14 15 16 18 20 24"
build=
while [ $# -gt 0 ]; do
  case "$1" in
    --timeout) timeout=$2; shift 2 ;;
    --sizes) sizes=$2; shift 2 ;;
    -*) echo "usage: bench/eqtune_wide.sh [--timeout S] [--sizes \"N N ...\"] [build-dir]" >&2; exit 2 ;;
    *) build=$1; shift ;;
  esac
done
build=$(cd "${build:-$root/build}" && pwd)
bin=$build/stage/bin
[ -x "$bin/eqtune" ] && [ -x "$build/tools/bin/plashell" ] || { echo "eqtune or plashell not found in $build"; exit 1; }
export PATH="$build/tools/bin:$PATH"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

python3 - $sizes <<'EOF'
import sys
for n in map(int, sys.argv[1:]):
    names = " ".join("a%d b%d" % (i, i) for i in range(n))
    with open("reg%d.pla" % n, "w") as f:
        f.write("#$ DEVICE K828\n#$ NODE_PINS %d clk %s y\n" % (2 * n + 2, names))
        f.write(".i %d\n.o 1\n.ilb %s\n.ob y.D\n.phase 1\n.p %d\n" % (2 * n, names, 2 * n))
        for i in range(n):
            for pair in ("10", "01"):
                f.write("--" * i + pair + "--" * (n - i - 1) + " 1\n")
        f.write(".e\n.i 1\n.o 1\n.ilb clk\n.ob y.C\n.phase 1\n.p 1\n1 1\n.e\n")
    xs = ["X%d" % i for i in range(n)]
    with open("xor%d.pla" % n, "w") as f:
        f.write("#$ DEVICE K828\n#$ VIRTUAL %d %s\n#$ NODE_PINS %d %s eq\n" % (n, " ".join(xs), 2 * n + 1, names))
        f.write(".i 1\n.o 1\n.ilb X%d\n.ob eq.x1\n.phase 1\n.p 1\n1 1\n.e\n" % (n - 1))
        f.write(".i %d\n.o 1\n.ilb %s\n.ob eq.x2\n.phase 1\n.p %d\n" % (n, " ".join(xs), n - 1))
        for i in range(n - 1):
            f.write("-" * i + "1" + "-" * (n - i - 2) + "0 1\n")
        f.write(".e\n")
        for i in range(n):
            f.write(".i 1\n.o 1\n.ilb b%d\n.ob X%d.x1\n.phase 1\n.p 1\n1 1\n.e\n" % (i, i))
            f.write(".i 1\n.o 1\n.ilb a%d\n.ob X%d.x2\n.phase 1\n.p 1\n1 1\n.e\n" % (i, i))
EOF

# step NAME COMMAND...: runs it within the timeout and adds its CPU seconds
# to the variable NAME; rc is its status and peak its peak memory (KiB).
step() {
  local name=$1
  shift
  : > time.txt
  /usr/bin/time -f "%U %S %M" -o time.txt timeout "$timeout" "$@" >/dev/null 2>&1
  rc=$?
  eval "$name=\$(tail -1 time.txt | awk -v s=\"\${$name}\" '{ print s + \$1 + \$2 }')"
  peak=$(tail -1 time.txt | awk '{ print $3 + 0 }')
}
# growth A M B: the factor per added bit pair from A seconds at size M to B
# at this size.
growth() {
  awk -v a="$1" -v b="$3" -v k=$((n - $2)) 'BEGIN { if (a > 0 && b > 0 && k > 0) printf "%.2f", (b / a) ^ (1 / k); else printf "-" }'
}

printf '%-7s %8s %9s %6s  |  %-7s %8s %9s %6s %14s %7s\n' input "pass 1" "peak MiB" growth input eqtune minimizer growth "kept / largest" total
last1=0 last2=0 n1=0 n2=0
for n in $sizes; do
  cpu=0 peak=0
  step cpu "$bin/eqtune" reg$n.pla -out r$n.pla -path "$bin" -silent -rpt r$n.rpt
  if [ $rc -eq 0 ]; then
    form=$(grep -q "^\.ob y\.T" r$n.pla && echo D+T || echo D)
    c1=$cpu
  else
    form=- c1=-
  fi
  reg=$(printf '%-7s %8s %9s %6s' reg$n "$c1 $form" "$(awk -v p="$peak" 'BEGIN { printf "%.1f", p / 1024 }')" \
    "$(growth "$last1" $n1 "$c1")")
  [ "$c1" = - ] || { last1=$c1; n1=$n; }
  # The XOR shape through the passes, as chainrun runs them.
  eq=0 mini=0 round=0 ok=0
  step eq "$bin/eqtune" xor$n.pla -out c0.pla -path "$bin" -silent -rpt x.r0
  kept=$(grep -c "kept as a node" x.r0 2>/dev/null)
  largest=$(awk '/^\.p / && $2 > m { m = $2 } END { print m + 0 }' c0.pla 2>/dev/null)
  while [ $rc -eq 0 ] || [ $rc -eq 5 ]; do
    step mini plashell c$round.pla m$round.pla
    [ $rc -eq 0 ] || break
    round=$((round + 1))
    step eq "$bin/eqtune" m$((round - 1)).pla -pass $((round + 1)) -rr_esp 5 -out c$round.pla -path "$bin" -silent \
      -rpt x.r$round
    [ $rc -eq 5 ] && [ $round -lt 6 ] && continue
    [ $rc -eq 0 ] && ok=1
    break
  done
  if [ $ok -eq 1 ]; then
    total=$(awk -v a="$eq" -v b="$mini" 'BEGIN { print a + b }')
    printf '%s  |  %-7s %8.2f %9.2f %6s %14s %7.2f\n' "$reg" xor$n "$eq" "$mini" "$(growth "$last2" $n2 "$total")" \
      "$kept / $largest" "$total"
    last2=$total n2=$n
  else
    printf '%s  |  %-7s %8s %9s %6s %14s %7s\n' "$reg" xor$n - - - "$kept / $largest" -
  fi
done
