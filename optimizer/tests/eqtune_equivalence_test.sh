#!/usr/bin/env bash
# berkeley-abc proves that eqtune's output computes what its input did, on
# every fixture: after pass 1, after a later pass over that output, and with
# the minimizer run between passes as the suite's shell runs it. The converter
# and abc each run once for all designs (starting them is what takes the time).
. "$ZYRA_SOURCE_DIR/tests/support/script_lib.sh"
require berkeley-abc

# The minimizer between passes is part of the build: without it the test fails.
printf '.i 2\n.o 1\n.p 2\n11 1\n10 1\n.e\n' > probe.pla
if ! plamin probe.pla >/dev/null 2>&1; then echo "plamin does not minimize"; echo "0 passed, 1 failed"; exit 1; fi

: > jobs
# job <stem> <A side> <B side>: one comparison ("-r" in front of a side: its
# .phase lines are the writer's requests to the minimizer).
job() { printf '%s\t%s\t%s\n' "$1" "$2" "$3" >> jobs; }
# must_differ: stems whose designs were changed on purpose.
must_differ=" "

names=() inputs=()
for f in "$src"/optimizer/tests/fixtures/*.pla "$src"/plamodel/tests/fixtures/*.pla; do
  name=$(basename "$f" .pla)
  case "$name" in partb|part2) continue ;; esac   # no device of their own: read with a partner
  dir=$(basename "$(dirname "$(dirname "$(dirname "$f")")")")
  cp "$f" "$dir-$name.pla"
  names+=("$dir-$name"); inputs+=("$dir-$name.pla")
done
cp "$src/optimizer/tests/fixtures/parta.pla" "$src/optimizer/tests/fixtures/partb.pla" .
cp "$src/plamodel/tests/fixtures/part1.pla" "$src/plamodel/tests/fixtures/part2.pla" .
names+=(two-files two-files-b); inputs+=("parta.pla partb.pla" "part1.pla part2.pla")

shell_pairs=()
for i in "${!names[@]}"; do
  name=${names[$i]}; read -r -a files <<< "${inputs[$i]}"
  rest=(); for f in "${files[@]:1}"; do rest+=("+$f"); done
  if ! eqtune "${files[0]}" "${rest[@]}" -out "$name.p1.pla" -path "$data" -silent -rpt "$name.rpt"; then
    bad "$name: eqtune pass 1 failed"; continue
  fi
  job "$name.p1" "${inputs[$i]}" "-r $name.p1.pla"
  if eqtune "$name.p1.pla" -pass 2 -out "$name.p2.pla" -path "$data" -silent -rpt "$name.rpt2"; then
    job "$name.p2" "${inputs[$i]}" "-r $name.p2.pla"
  else
    bad "$name: eqtune pass 2 failed"
  fi
  shell_pairs+=("$name.p1.pla" "$name.min.pla")
done

if plashell "${shell_pairs[@]}"; then
  for i in "${!names[@]}"; do
    name=${names[$i]}
    [ -f "$name.min.pla" ] || continue
    job "$name.min" "${inputs[$i]}" "$name.min.pla"
    if eqtune "$name.min.pla" -pass 2 -out "$name.p3.pla" -path "$data" -silent -rpt "$name.rpt3"; then
      job "$name.p3" "${inputs[$i]}" "-r $name.p3.pla"
    else
      bad "$name: eqtune pass 2 after the minimizer failed"
    fi
  done
else
  bad "the minimizer failed"
fi

# The shell's section-by-section run, with a stand-in minimizer that gives
# every section back unchanged.
printf '#!/bin/sh\ncat\n' > sameagain; chmod +x sameagain
if plashell optimizer-alu.p1.pla alu.same.pla --minimizer ./sameagain; then
  job alu.same optimizer-alu.pla alu.same.pla
else
  bad "plashell failed"
fi

# The check itself must be able to fail: a changed row, a changed polarity.
sed '0,/^  100-    1000$/s//  101-    1000/' optimizer-alu.p1.pla > alu.bad1.pla
sed 's/^\.ob s co m n $/.ob s co- m n /' optimizer-alu.p1.pla > alu.bad2.pla
for b in alu.bad1 alu.bad2; do
  if cmp -s optimizer-alu.p1.pla $b.pla; then bad "$b: the mutation did not apply"; continue; fi
  job $b optimizer-alu.pla "-r $b.pla"
  must_differ="$must_differ$b "
done

prove jobs $must_differ
finish
