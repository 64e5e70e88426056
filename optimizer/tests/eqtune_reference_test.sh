#!/usr/bin/env bash
# eqtune finds equal product terms and signal names through indexes once a
# list is long enough; its output must be the same, byte for byte, as when
# every lookup walks its list (eqtune_reference walk, the searches the
# indexes stand in for) and when every list is indexed from its first entry
# (eqtune_reference index). Designs: the optimizer fixtures on their devices,
# random designs, and a collapsed ripple adder whose sums reach hundreds of
# terms. Each runs pass 1, and a later pass over the minimized pass-1 output
# (the direct fixtures: a later pass over the input); status, output file
# and report (times masked) are compared.
. "$ZYRA_SOURCE_DIR/tests/support/script_lib.sh"
for t in eqtune eqtune_reference plashell vhsyn mkvif; do require $t; done
seed=${ZYRA_RANDOM_SEED:-5151}
count=${ZYRA_RANDOM_COUNT:-20}
export ZYRA_DATA="$data"
mkdir in prod walk index

# designs.txt: STEM PASS FILE... (inputs in in/).
: > designs.txt
for f in "$src"/optimizer/tests/fixtures/pass1/*.pla "$src"/optimizer/tests/fixtures/later/*.pla \
         "$src"/optimizer/tests/fixtures/later/direct/*.pla; do
  name=$(basename "$f" .pla)
  pass=1
  case "$f" in */direct/*) pass=2 ;; esac
  for dev in $(sed -n 's/^# devices: //p' "$f"); do
    sed "s/^#\$ DEVICE .*/#\$ DEVICE $dev/" "$f" > "in/$name.$dev.pla"
    echo "$name.$dev $pass $name.$dev.pla" >> designs.txt
  done
done
python3 "$src/optimizer/tests/random_designs.py" "$seed" "$count" in > random.txt || {
  echo "the generator failed"; echo "0 passed, 1 failed"; exit 1; }
while read -r stem files; do echo "$stem 1 $(for x in $files; do basename "$x"; done | paste -sd' ')"; done \
  < random.txt >> designs.txt
# The adder's carries are left to collapse: eqtune's first pass substitutes
# them into sums of up to 255 terms.
(cd in && python3 "$src/bench/chaingen.py" flatadder 8 > flatadder8.recipe && mkvif flatadder8.recipe flatadder8.vif &&
  vhsyn flatadder8 -q > /dev/null) || bad "vhsyn did not make the adder"
echo "flatadder8 1 flatadder8.pla" >> designs.txt

# run VARIANT STEM PASS TAG FILE...: one eqtune run in the variant's directory.
run() {
  local v=$1 stem=$2 pass=$3 tag=$4 first=$5 rest=() x cmd=(eqtune)
  shift 5
  for x in "$@"; do rest+=("+../in/$x"); done
  [ "$v" = prod ] || cmd=(eqtune_reference "$v")
  local args=("../in/$first" "${rest[@]}" -out "$stem.$tag.pla" -path "$data" -silent -rpt "$stem.$tag.rpt")
  [ "$pass" = 1 ] || args+=(-pass 2 -rr_esp 5)
  cd "$v"
  "${cmd[@]}" "${args[@]}" < /dev/null > /dev/null 2>&1
  echo $? > "$stem.$tag.status"
  cd ..
}

while read -r stem pass files; do
  for v in prod walk index; do run $v "$stem" "$pass" p$pass $files; done
done < designs.txt

# The minimizer over every pass-1 output, then a later pass on each.
pairs=()
while read -r stem pass files; do
  [ "$pass" = 1 ] && [ -s "prod/$stem.p1.pla" ] && pairs+=("prod/$stem.p1.pla" "in/$stem.m.pla")
done < designs.txt
plashell "${pairs[@]}" || bad "the minimizer failed"
while read -r stem pass files; do
  [ -f "in/$stem.m.pla" ] || continue
  for v in prod walk index; do run $v "$stem" 2 p2 "$stem.m.pla"; done
done < designs.txt

# Every file of each reference run against eqtune's (reports with their
# times masked): the names of those that differ.
python3 - > differ.txt <<'END'
import os, re
def text(path):
    data = open(path, "rb").read() if os.path.exists(path) else None
    if data and path.endswith(".rpt"):
        data = re.sub(rb"\d\d:\d\d:\d\d|\d\d/\d\d/\d\d", b"T", data)
    return data
for name in sorted(os.listdir("prod")):
    for v in ("walk", "index"):
        if text(os.path.join("prod", name)) != text(os.path.join(v, name)):
            print(v, name)
END
runs=$(ls prod | grep -c '\.status$')
for v in walk index; do
  check "$v: the same files as eqtune in all $runs runs ($(grep "^$v " differ.txt | cut -d' ' -f2 | head -5 | paste -sd' '))" \
    "[ $runs -gt 100 ] && ! grep -q '^$v ' differ.txt"
done
# The adder's sums reach the indexes' sizes many times over.
check "the adder's first pass writes a section of 255 rows or more" \
  '[ "$(sed -n "s/^\.p //p" prod/flatadder8.p1.pla | sort -n | tail -1)" -ge 255 ]'
finish "seed $seed, $count random designs"
