#!/usr/bin/env bash
# Registers that the banked preset/reset step turns, and whether the turn
# lasts through the later rounds of the chain (minimizer, later pass with the
# next number). berkeley-abc proves every result equal to its input
# (placec, which reads the groups SAVE_POL_AH/AL).
. "$ZYRA_SOURCE_DIR/tests/support/script_lib.sh"
require berkeley-abc
: > jobs

# chain STEM DEVICE-DATA: pass 1, then minimizer and later pass (numbered
# 2, 3, ...) until the pass asks for no more; STEM.final.pla.
chain() {
  local stem=$1 path=$2 r=0 rc
  eqtune "$stem.pla" -out "$stem.c0.pla" -path "$path" -silent -rpt "$stem.r0" >/dev/null
  while :; do
    plashell "$stem.c$r.pla" "$stem.m$r.pla" >/dev/null || return 1
    r=$((r + 1))
    eqtune "$stem.m$((r - 1)).pla" -pass $((r + 1)) -rr_esp 5 -out "$stem.c$r.pla" -path "$path" -silent \
      -rpt "$stem.r$r" >/dev/null
    rc=$?
    [ $rc -eq 5 ] && [ $r -lt 6 ] && continue
    break
  done
  cp "$stem.c$r.pla" "$stem.final.pla"
  check "$stem: final after $r later passes (status $rc)" '[ $rc -eq 0 ]'
  printf '%s\t%s\t%s\n' "$stem" "$stem.pla" "-r $stem.final.pla" >> jobs
}

# K809 (PST_RST=SPAR: the device's pair is SP and AR): w has only an
# asynchronous preset, so its group is inverted (D complemented, polarity
# inverted) and the preset becomes a reset; the next round keeps it so.
sed 's/^#\$ DEVICE .*/#$ DEVICE K809/' "$src/optimizer/tests/fixtures/later/banked_polarity.pla" > spar.pla
chain spar "$data"
check "K809: w's preset became a reset" 'grep -qE "^\.ob .*w\.AR" spar.final.pla'
check "K809: no asynchronous preset is left" '! grep -qE "^\.ob .*\.AP( |$)" spar.final.pla'
check "K809: w's D function turned with its polarity" 'grep -qE "^\.ob .*w\.D-" spar.final.pla'
prove jobs
: > jobs

# A device with T registers, banked terms and the polarity after the
# register: a T register in GROUP ACTIVELOW turns active low, its preset and
# reset exchanged with it (its toggle stays).
cat > pld.opt <<'O'
(V3.22) T registers, banked preset/reset terms, polarity after the register
$DEVICE KTB 24 16
   ! OUTPUT OPT_BEST ;
   ! T_REGISTER ;
   ! Block_PST_RST 1 16 8 ;
   ! +QFB&PolarityAfterReg ;
$ !EOF!
O
printf '#$ DEVICE KTB\n#$ PINS 5 clk:1 a:2 b:3 r:4 x:14\n#$ GROUP ACTIVELOW 1 x\n' > tlow.pla
printf '.i 4\n.o 4\n.ilb a b r clk\n.ob x.T x.AR x.AP x.C\n.phase 1111\n.p 3\n11-- 1000\n--1- 0100\n---1 0001\n.e\n' >> tlow.pla
eqtune tlow.pla -out tlow.c0.pla -path "$work" -silent -rpt tlow.r0 >/dev/null
eqtune tlow.c0.pla -pass 2 -out tlow.p2.pla -path "$work" -silent -rpt tlow.r2 >/dev/null
check "ACTIVELOW T register: written x.T- with its reset as the preset" \
  'grep -q "^\.ob x\.T- x\.AP x\.AR" tlow.p2.pla && grep -q "^  --1-    0100" tlow.p2.pla'
printf '%s\t%s\t%s\n' tlow tlow.pla "-r tlow.p2.pla" >> jobs
while read -r stem verdict; do
  check "$stem: equal to its input ($verdict)" '[ "$verdict" = equivalent ]'
done < <(placec --batch jobs --path "$work")
finish
