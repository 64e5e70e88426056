#!/usr/bin/env bash
# The optimizer chain as the suite's shell runs it: eqtune's first pass, then
# the minimizer (honouring the writer's phase requests) and a later pass, again
# and again while the later pass asks for another minimization (status 5 with
# -rr_esp 5), at most $rounds times, the passes numbered upward (-pass 2, 3,
# ...). The final design must be final (status 0,
# only "ESPRESSO 1 -Dcheck" blocks), and berkeley-abc proves it equivalent to
# the input. Designs: the optimizer fixtures on the devices their
# "# devices:" line names, and random designs. A fixture's lines
#   # first-expect DEV: TEXT     a report line "  TEXT" of the first later pass
#   # first-expect-out DEV: RE   a line of its output matching RE
#   # first-status DEV: N        its exit status
# check the first later pass, and "# final-expect DEV: TEXT" and
# "# final-expect-out DEV: RE" the pass that made the design final.
. "$ZYRA_SOURCE_DIR/tests/support/script_lib.sh"
require berkeley-abc
rounds=6
seed=${ZYRA_RANDOM_SEED:-2424}
count=${ZYRA_RANDOM_COUNT:-20}
export ZYRA_DATA="$data"

# start STEM INPUT-FILES...: pass 1; the design joins the chain.
pending=()
start() {
  local stem=$1 first=$2 rest=() x
  shift 2
  for x in "$@"; do rest+=("+$x"); done
  if eqtune "$first" "${rest[@]}" -out "$stem.c0.pla" -path "$data" -silent -rpt "$stem.r0" >/dev/null; then
    pending+=("$stem")
  else
    bad "$stem: pass 1 failed: $(grep -m2 -E 'Error|Internal' "$stem.r0" | tr '\n' ' ')"
  fi
}

# Every round minimizes all pending designs with one start of the shell,
# then runs the later pass on each; a design with status 0 is final.
run_chain() {
  local round=0 stem rc pairs next
  while [ ${#pending[@]} -gt 0 ]; do
    pairs=()
    for stem in "${pending[@]}"; do pairs+=("$stem.c$round.pla" "$stem.m$round.pla"); done
    plashell "${pairs[@]}" || bad "the minimizer failed in round $round"
    round=$((round + 1))
    next=()
    for stem in "${pending[@]}"; do
      [ -f "$stem.m$((round - 1)).pla" ] || continue
      eqtune "$stem.m$((round - 1)).pla" -pass $((round + 1)) -rr_esp 5 -out "$stem.c$round.pla" -path "$data" -silent \
        -rpt "$stem.r$round" >/dev/null
      rc=$?
      [ $round -eq 1 ] && echo $rc > "$stem.first"
      if [ $rc -eq 0 ]; then
        echo "$stem: final after $round later passes"
        cp "$stem.c$round.pla" "$stem.final.pla"
        cp "$stem.r$round" "$stem.final.r"
        if [ "$(grep '^#VNT COMMAND ESPRESSO' "$stem.final.pla" | sort -u)" = "#VNT COMMAND ESPRESSO 1 -Dcheck" ]; then
          ok
        else
          bad "$stem: the final design asks for more minimization"
        fi
      elif [ $rc -ne 5 ]; then
        bad "$stem: later pass $round exits $rc: $(grep -m2 -E 'Error|Internal' "$stem.r$round" | tr '\n' ' ')"
      elif [ $round -ge $rounds ]; then
        bad "$stem: not final after $rounds later passes"
      else
        next+=("$stem")
      fi
    done
    pending=("${next[@]}")
  done
}

: > fixtures
for f in "$src"/optimizer/tests/fixtures/pass1/*.pla "$src"/optimizer/tests/fixtures/later/*.pla; do
  name=$(basename "$f" .pla)
  for dev in $(sed -n 's/^# devices: //p' "$f"); do
    stem=$name.$dev
    sed "s/^#\$ DEVICE .*/#\$ DEVICE $dev/" "$f" > "$stem.in.pla"
    start "$stem" "$stem.in.pla"
    printf '%s\t%s\t%s\t%s\n' "$stem" "$stem.in.pla" "$f" "$dev" >> fixtures
  done
done

python3 "$src/optimizer/tests/random_designs.py" "$seed" "$count" designs > designs.txt || {
  echo "the generator failed"; echo "0 passed, 1 failed"; exit 1; }
while read -r stem files; do
  read -r -a f <<< "$files"
  start "$stem" "${f[@]}"
done < designs.txt

run_chain

# expectations FIXTURE DEV PREFIX REPORT OUTPUT STATUS: the fixture's lines
# "# PREFIXexpect DEV: TEXT" (a report line "  TEXT"), "# PREFIXexpect-not DEV:
# TEXT", "# PREFIXexpect-out DEV: RE" (an output line) and "# PREFIXstatus DEV: N".
expectations() {
  local f=$1 dev=$2 p=$3 report=$4 out=$5 status=$6 line text
  while IFS= read -r line; do
    text=${line#*": "}
    case "$line" in
      "# ${p}expect $dev: "*)
        if grep -qxF "  $text" "$report"; then ok; else bad "$stem: no report line '$text'"; fi ;;
      "# ${p}expect-not $dev: "*)
        if grep -qxF "  $text" "$report"; then bad "$stem: '$text' reported"; else ok; fi ;;
      "# ${p}expect-out $dev: "*)
        if grep -qE "$text" "$out"; then ok; else bad "$stem: no output line like '$text'"; fi ;;
      "# ${p}status $dev: "*)
        if [ "$status" = "$text" ]; then ok; else bad "$stem: the later pass exits $status"; fi ;;
    esac
  done < "$f"
}

: > jobs
while IFS=$'\t' read -r stem input f dev; do
  [ -f "$stem.final.pla" ] || continue
  printf '%s\t%s\t%s\n' "$stem" "$input" "-r $stem.final.pla" >> jobs
  expectations "$f" "$dev" first- "$stem.r1" "$stem.c1.pla" "$(cat "$stem.first")"
  expectations "$f" "$dev" final- "$stem.final.r" "$stem.final.pla" 0
done < fixtures
# Later passes straight on a design (no minimizer before them): the input's
# covers reach the pass as they are written. Lines "# expect DEV: TEXT",
# "# expect-not DEV: TEXT", "# expect-out DEV: RE" and "# status DEV: N"
# check the pass.
for f in "$src"/optimizer/tests/fixtures/later/direct/*.pla; do
  name=$(basename "$f" .pla)
  for dev in $(sed -n 's/^# devices: //p' "$f"); do
    stem=direct.$name.$dev
    sed "s/^#\$ DEVICE .*/#\$ DEVICE $dev/" "$f" > "$stem.in.pla"
    eqtune "$stem.in.pla" -pass 2 -rr_esp 5 -out "$stem.out.pla" -path "$data" -silent -rpt "$stem.r" >/dev/null
    rc=$?
    if [ $rc -ne 0 ] && [ $rc -ne 5 ]; then bad "$stem: the later pass exits $rc"; continue; fi
    printf '%s\t%s\t%s\n' "$stem" "$stem.in.pla" "-r $stem.out.pla" >> jobs
    expectations "$f" "$dev" "" "$stem.r" "$stem.out.pla" "$rc"
  done
done
while read -r stem files; do
  [ -f "$stem.final.pla" ] && printf '%s\t%s\t%s\n' "$stem" "$files" "-r $stem.final.pla" >> jobs
done < designs.txt

# The takeover fixture's final with one literal of its register's function
# flipped differs, whichever way placec reads the node that took r over.
t=sumsplit_takeover.K826
awk '/^\.ob/ { col = 0; for (i = 2; i <= NF; i++) if ($i ~ /^S_2\.D-?$/) col = i - 1 }
  col && !done && NF == 2 && $1 ~ /^[-01]*[01][-01]*$/ && substr($2, col, 1) == "1" {
    match($1, /[01]/); c = substr($1, RSTART, 1)
    print "  " substr($1, 1, RSTART - 1) (c == "1" ? "0" : "1") substr($1, RSTART + 1) "    " $2; done = 1; next }
  { print }' $t.final.pla > $t.changed.pla
check "$t: the changed final differs in its text" '! cmp -s $t.final.pla $t.changed.pla'
printf '%s\t%s\t%s\n' $t.changed $t.in.pla "-r $t.changed.pla" >> jobs
prove jobs $t.changed
if [ $fail -ne 0 ] && [ -n "${ZYRA_KEEP:-}" ]; then mkdir -p "$ZYRA_KEEP" && cp -r . "$ZYRA_KEEP"/; fi
finish "seed $seed, $count random designs"
