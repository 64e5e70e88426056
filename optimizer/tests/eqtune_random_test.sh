#!/usr/bin/env bash
# berkeley-abc proves that eqtune's output computes what its input did on
# random multi-file, multi-section designs (fixed seed) for several devices:
# after pass 1, after the minimizer, and after a later pass over that. The model of the
# reader is tools/pla2blif (its rules in tools/pla2blif/README.md).
. "$ZYRA_SOURCE_DIR/tests/support/script_lib.sh"
seed=${ZYRA_RANDOM_SEED:-1515}
count=${ZYRA_RANDOM_COUNT:-40}
require berkeley-abc

export ZYRA_DATA="$data"
python3 "$src/optimizer/tests/random_designs.py" "$seed" "$count" designs > designs.txt || {
  echo "the generator failed"; echo "0 passed, 1 failed"; exit 1; }

: > jobs
# Pass 1, the minimizer over its output as the suite's shell runs it, then a
# later pass over the minimized design.
stems=() pairs=()
while read -r stem files; do
  read -r -a f <<< "$files"
  rest=(); for x in "${f[@]:1}"; do rest+=("+$x"); done
  if ! eqtune "${f[0]}" "${rest[@]}" -out "$stem.p1.pla" -path "$data" -silent -rpt "$stem.rpt" >/dev/null; then
    bad "$stem: eqtune pass 1 failed: $(grep -m2 -E 'Error|Internal' "$stem.rpt" | tr '\n' ' ')"
    continue
  fi
  printf '%s\t%s\t%s\n' "$stem.p1" "$files" "-r $stem.p1.pla" >> jobs
  stems+=("$stem"); pairs+=("$stem.p1.pla" "$stem.min.pla")
done < designs.txt
if [ ${#pairs[@]} -gt 0 ] && ! plashell "${pairs[@]}"; then bad "the minimizer failed"; fi
for stem in "${stems[@]}"; do
  [ -f "$stem.min.pla" ] || continue
  files=$(grep "^$stem " designs.txt | cut -d' ' -f2-)
  printf '%s\t%s\t%s\n' "$stem.min" "$files" "$stem.min.pla" >> jobs
  eqtune "$stem.min.pla" -pass 2 -rr_esp 5 -out "$stem.p2.pla" -path "$data" -silent -rpt "$stem.rpt2" >/dev/null
  rc=$?
  # 5: the later pass asks for another minimization (the output is written).
  if [ $rc -eq 0 ] || [ $rc -eq 5 ]; then
    printf '%s\t%s\t%s\n' "$stem.p2" "$files" "-r $stem.p2.pla" >> jobs
  else
    bad "$stem: eqtune pass 2 failed: $(grep -m2 -E 'Error|Internal' "$stem.rpt2" | tr '\n' ' ')"
  fi
done

prove jobs
# ZYRA_KEEP=dir keeps the designs, outputs and models for a look.
if [ $fail -ne 0 ] && [ -n "${ZYRA_KEEP:-}" ]; then mkdir -p "$ZYRA_KEEP" && cp -r . "$ZYRA_KEEP"/; fi
finish "seed $seed, $count designs"
