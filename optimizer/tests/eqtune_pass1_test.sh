#!/usr/bin/env bash
# eqtune's first pass on the fixtures of fixtures/pass1, each on the devices
# its "# devices:" line names (the DEVICE line is rewritten for each). Per
# device, its comment lines say what the run must show:
#   # expect DEV: TEXT        a report line "  TEXT"
#   # expect-not DEV: TEXT    no information line holding TEXT
#   # expect-out DEV: REGEX   a line of the output PLA matching REGEX
#   # expect-block DEV: WORDS: NAMES   the block listed under the information
#                             line holding WORDS names exactly NAMES
# berkeley-abc proves each output against its input after pass 1, after the
# minimizer run over it as the suite's shell runs it, and after a later pass
# over that. Then the first pass's option errors.
. "$ZYRA_SOURCE_DIR/tests/support/script_lib.sh"
require berkeley-abc
fix="$src/optimizer/tests/fixtures/pass1"

# The names listed in the report below the information line holding $2.
block() { awk -v t="$2" 'on && /^         / { print; exit } /^  Information: / && index($0, t) { on = 1 }' "$1" | xargs; }

: > jobs
stems=() pairs=()
for f in "$fix"/*.pla; do
  name=$(basename "$f" .pla)
  for dev in $(sed -n 's/^# devices: //p' "$f"); do
    stem=$name.$dev
    sed "s/^#\$ DEVICE .*/#\$ DEVICE $dev/" "$f" > "$stem.in.pla"
    if ! eqtune "$stem.in.pla" -out "$stem.p1.pla" -path "$data" -silent -rpt "$stem.rpt"; then
      bad "$stem: pass 1 failed: $(grep -m2 -E 'Error|Internal' "$stem.rpt" | tr '\n' ' ')"
      continue
    fi
    while IFS= read -r line; do
      text=${line#*": "}
      case "$line" in
        "# expect $dev: "*)
          if grep -qxF "  $text" "$stem.rpt"; then ok; else bad "$stem: no report line '$text'"; fi ;;
        "# expect-not $dev: "*)
          if grep "^  Information: " "$stem.rpt" | grep -qF "$text"; then bad "$stem: '$text' reported"; else ok; fi ;;
        "# expect-out $dev: "*)
          if grep -qE "$text" "$stem.p1.pla"; then ok; else bad "$stem: no output line like '$text'"; fi ;;
        "# expect-block $dev: "*)
          listed=$(block "$stem.rpt" "${text%%: *}")
          if [ "$listed" = "${text#*: }" ]; then ok; else bad "$stem: '${text%%: *}' lists '$listed'"; fi ;;
      esac
    done < "$f"
    printf '%s\t%s\t%s\n' "$stem.p1" "$stem.in.pla" "-r $stem.p1.pla" >> jobs
    stems+=("$stem"); pairs+=("$stem.p1.pla" "$stem.min.pla")
  done
done
if ! plashell "${pairs[@]}"; then bad "the minimizer failed"; fi
for stem in "${stems[@]}"; do
  [ -f "$stem.min.pla" ] || continue
  printf '%s\t%s\t%s\n' "$stem.min" "$stem.in.pla" "$stem.min.pla" >> jobs
  eqtune "$stem.min.pla" -pass 2 -rr_esp 5 -out "$stem.p2.pla" -path "$data" -silent -rpt "$stem.rpt2"
  rc=$?
  # 5: the later pass asks for another minimization (the output is written).
  if [ $rc -eq 0 ] || [ $rc -eq 5 ]; then
    printf '%s\t%s\t%s\n' "$stem.p2" "$stem.in.pla" "-r $stem.p2.pla" >> jobs
  else
    bad "$stem: the later pass failed"
  fi
done
prove jobs

# The first pass's option errors: internal error 5, status 2, no output.
mkdir opt
printf 'pld.opt (V3.22)\n$DEVICE KWORD 20 8\n ! T_REGISTER ;\n ! NO_SUCH_OPTION 3 ;\n' > opt/pld.opt
printf '$DEVICE KVALUE 20 8\n ! OUTPUT OPT_WORST ;\n$ !EOF!\n' >> opt/pld.opt
for dev in KWORD KVALUE; do
  printf '#$ DEVICE %s\n#$ PINS 2 a:2 y:12\n.i 1\n.o 1\n.ilb a\n.ob y\n.p 1\n1 1\n.e\n' $dev > $dev.pla
  eqtune $dev.pla -out $dev.out.pla -path opt -rpt $dev.rpt > $dev.txt 2>&1
  rc=$?
  check "$dev exits 2" '[ $rc -eq 2 ]'
  check "$dev writes no output" '[ ! -e $dev.out.pla ]'
  check "$dev ends with the summary" 'grep -q "^Errors Detected." $dev.rpt'
done
check "an unknown keyword names StartOpt" \
  'grep -qxF "  Internal Error: PREOPT Procedure = StartOpt      NO_SUCH_OPTION" KWORD.txt'
check "a class word outside the table names ProcessFileCommand" \
  'grep -qxF "  Internal Error: PREOPT Procedure = ProcessFileCommand      OPT_WORST" KVALUE.txt'
finish
