#!/usr/bin/env bash
# berkeley-abc proves that eqtune's output computes what its input did, on
# every fixture: after pass 1, after a later pass over that output, and, when
# the minimizer works in this build, with the minimizer run between passes
# as the suite's shell runs it.
set -u
src=${ZYRA_SOURCE_DIR:?}
data="$src/data"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
pass=0 fail=0
ok() { pass=$((pass+1)); }
bad() { fail=$((fail+1)); echo "FAIL: $*"; }
if ! command -v berkeley-abc >/dev/null; then echo "berkeley-abc missing"; echo "0 passed, 1 failed"; exit 1; fi

# The minimizer between passes: only when it minimizes in this build.
minimizer=0
printf '.i 2\n.o 1\n.p 2\n11 1\n10 1\n.e\n' > probe.pla
if command -v plamin >/dev/null && plamin probe.pla >/dev/null 2>&1; then minimizer=1; fi
[ $minimizer -eq 1 ] || echo "note: the minimizer does not run in this build; its stage is skipped"

# equivalent <label> <input files...> -- [-r] <output file>
equivalent() {
  local label=$1; shift
  if placec "$@" >verdict.txt 2>&1; then ok; else bad "$label: $(cat verdict.txt)"; fi
}

# design <name> <input files...>
design() {
  local name=$1; shift
  local inputs=("$@") first=$1 rest=()
  for f in "${inputs[@]:1}"; do rest+=("+$f"); done
  if ! eqtune "$first" "${rest[@]}" -out "$name.p1.pla" -path "$data" -silent -rpt "$name.rpt"; then
    bad "$name: eqtune pass 1 failed"; return
  fi
  equivalent "$name pass 1" "${inputs[@]}" -- -r "$name.p1.pla"
  if eqtune "$name.p1.pla" -pass 2 -out "$name.p2.pla" -path "$data" -silent -rpt "$name.rpt2"; then
    equivalent "$name pass 2" "${inputs[@]}" -- -r "$name.p2.pla"
  else
    bad "$name: eqtune pass 2 failed"
  fi
  if [ $minimizer -eq 1 ]; then
    if plashell.py "$name.p1.pla" "$name.min.pla"; then
      equivalent "$name minimized" "${inputs[@]}" -- "$name.min.pla"
      if eqtune "$name.min.pla" -pass 2 -out "$name.p3.pla" -path "$data" -silent -rpt "$name.rpt3"; then
        equivalent "$name minimized, pass 2" "${inputs[@]}" -- -r "$name.p3.pla"
      else
        bad "$name: eqtune pass 2 after the minimizer failed"
      fi
    else
      bad "$name: the minimizer failed"
    fi
  fi
}

for f in "$src"/optimizer/tests/fixtures/*.pla "$src"/plamodel/tests/fixtures/*.pla; do
  name=$(basename "$f" .pla)
  case "$name" in partb|part2) continue ;; esac   # no device of their own: read with a partner
  dir=$(basename "$(dirname "$(dirname "$(dirname "$f")")")")
  cp "$f" "$dir-$name.pla"
  design "$dir-$name" "$dir-$name.pla"
done
cp "$src/optimizer/tests/fixtures/parta.pla" "$src/optimizer/tests/fixtures/partb.pla" .
design "two-files" parta.pla partb.pla
cp "$src/plamodel/tests/fixtures/part1.pla" "$src/plamodel/tests/fixtures/part2.pla" .
design "two-files-b" part1.pla part2.pla

# The check itself must be able to fail: a changed row, a changed polarity.
cp "$src/optimizer/tests/fixtures/alu.pla" alu.pla
eqtune alu.pla -out alu.out.pla -path "$data" -silent -rpt alu.rpt
sed '0,/^  100-    1000$/s//  101-    1000/' alu.out.pla > alu.bad1.pla
sed 's/^\.ob s co m n $/.ob s co- m n /' alu.out.pla > alu.bad2.pla
for b in alu.bad1.pla alu.bad2.pla; do
  if cmp -s alu.out.pla $b; then bad "$b: the mutation did not apply"; continue; fi
  if placec alu.pla -- -r $b >verdict.txt 2>&1; then bad "$b: a changed design passed"; else ok; fi
done

# The shell's section-by-section run, with a stand-in minimizer that gives
# every section back unchanged.
printf '#!/bin/sh\ncat\n' > sameagain; chmod +x sameagain
if plashell.py alu.out.pla alu.same.pla --minimizer ./sameagain; then
  equivalent "sections through the shell" alu.pla -- alu.same.pla
else
  bad "plashell failed"
fi

echo "$pass passed, $fail failed"
[ $fail -eq 0 ]
