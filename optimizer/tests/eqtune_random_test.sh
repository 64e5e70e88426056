#!/usr/bin/env bash
# berkeley-abc proves that eqtune's output computes what its input did on
# random multi-file, multi-section designs (fixed seed): after pass 1, and
# after a later pass that reads pass 1's output back. The model of the
# reader is tools/pla2blif (its rules in tools/pla2blif/README.md).
set -u
src=${ZYRA_SOURCE_DIR:?}
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
data="$src/data"
seed=${ZYRA_RANDOM_SEED:-1515}
count=${ZYRA_RANDOM_COUNT:-40}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
pass=0 fail=0
ok() { pass=$((pass+1)); }
bad() { fail=$((fail+1)); echo "FAIL: $*"; }
if ! command -v berkeley-abc >/dev/null; then echo "berkeley-abc missing"; echo "0 passed, 1 failed"; exit 1; fi

export ZYRA_DATA="$data"
python3 "$src/optimizer/tests/random_designs.py" "$seed" "$count" designs > designs.txt || {
  echo "the generator failed"; echo "0 passed, 1 failed"; exit 1; }

: > jobs
while read -r stem files; do
  read -r -a f <<< "$files"
  rest=(); for x in "${f[@]:1}"; do rest+=("+$x"); done
  if ! eqtune "${f[0]}" "${rest[@]}" -out "$stem.p1.pla" -path "$data" -silent -rpt "$stem.rpt" >/dev/null; then
    bad "$stem: eqtune pass 1 failed: $(grep -m2 -E 'Error|Internal' "$stem.rpt" | tr '\n' ' ')"
    continue
  fi
  printf '%s\t%s\t%s\n' "$stem.p1" "$files" "-r $stem.p1.pla" >> jobs
  if eqtune "$stem.p1.pla" -pass 2 -out "$stem.p2.pla" -path "$data" -silent -rpt "$stem.rpt2" >/dev/null; then
    printf '%s\t%s\t%s\n' "$stem.p2" "$files" "-r $stem.p2.pla" >> jobs
  else
    bad "$stem: eqtune pass 2 failed: $(grep -m2 -E 'Error|Internal' "$stem.rpt2" | tr '\n' ' ')"
  fi
done < designs.txt

pla2blif.py --batch jobs --path "$data" > converted.txt
commands=""
stems=()
while read -r stem verdict; do
  if [ "$verdict" != ok ]; then bad "$stem: $verdict"; continue; fi
  stems+=("$stem"); commands="${commands}cec $stem.a.blif $stem.b.blif; "
done < converted.txt
berkeley-abc -c "$commands" > abc.txt 2>&1
mapfile -t verdicts < <(grep -E 'Networks are (equivalent|NOT EQUIVALENT)' abc.txt)
if [ ${#verdicts[@]} -ne ${#stems[@]} ]; then
  bad "abc gave ${#verdicts[@]} verdicts for ${#stems[@]} comparisons"
else
  for i in "${!stems[@]}"; do
    case "${verdicts[$i]}" in
      *"are equivalent"*) ok ;;
      *) bad "${stems[$i]}: ${verdicts[$i]}" ;;
    esac
  done
fi

# ZYRA_KEEP=dir keeps the designs, outputs and models for a look.
if [ $fail -ne 0 ] && [ -n "${ZYRA_KEEP:-}" ]; then mkdir -p "$ZYRA_KEEP" && cp -r . "$ZYRA_KEEP"/; fi
echo "$pass passed, $fail failed (seed $seed, $count designs)"
[ $fail -eq 0 ]
