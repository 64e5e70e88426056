#!/usr/bin/env bash
# Rules of the later pass on small designs, each result proven equal to its
# input by berkeley-abc (placec).
. "$ZYRA_SOURCE_DIR/tests/support/script_lib.sh"
require berkeley-abc
: > jobs

# Sum splitting on the K813 (SIMPLE_SUM_SPLIT 4): y = ab + cd + ef + gh + i
# makes two groups. The terms are ordered by input count with the exchange
# sort and taken from the largest count down; among equal counts that is
# the last first, so ab (last among the two-input terms) seeds S_1, and i
# (fewest inputs in common) seeds S_2, which takes the rest.
printf '#$ DEVICE K813\n#$ PINS 10 a:2 b:3 c:4 d:5 e:6 f:7 g:8 h:9 i:10 y:14\n' > split.pla
printf '.i 9\n.o 1\n.ilb a b c d e f g h i\n.ob y\n.p 5\n' >> split.pla
printf '11------- 1\n--11----- 1\n----11--- 1\n------11- 1\n--------1 1\n.e\n' >> split.pla
eqtune split.pla -pass 2 -out split.p2.pla -path "$data" -silent -rpt split.r2 >/dev/null
check "sum split: S_1 is seeded with ab" \
  '[ "$(python3 "$src/optimizer/tests/pla_terms.py" split.p2.pla S_1)" = "a b" ]'
printf '%s\t%s\t%s\n' split split.pla "-r split.p2.pla" >> jobs

# K809 (banked terms, SIMPLE_SUM_SPLIT 4) with -rr_esp 0: a sum split in the
# pass runs the banked preset/reset step again after each sweep, the model
# sweep included (information 38 three times: the pass's own, and one after
# each sweep).
printf '#$ DEVICE K809\n#$ PINS 12 clk:1 a:2 b:3 c:4 d:5 e:6 f:7 g:8 h:9 i:10 r:11 y:14\n' > rr0.pla
printf '.i 10\n.o 3\n.ilb a b c d e f g h i clk\n.ob y.D y.C y.AR\n.p 7\n' >> rr0.pla
printf '11-------- 100\n--11------ 100\n----11---- 100\n------11-- 100\n--------1- 100\n' >> rr0.pla
printf -- '---------1 010\n1-1------- 001\n.e\n' >> rr0.pla
eqtune rr0.pla -pass 2 -rr_esp 0 -out rr0.p2.pla -path "$data" -silent -rpt rr0.r2 >/dev/null
check "-rr_esp 0: the banked step after both sweeps" \
  '[ "$(grep -c "Optimizing Banked Preset/Reset requirements" rr0.r2)" = 3 ]'
printf '%s\t%s\t%s\n' rr0 rr0.pla "-r rr0.p2.pla" >> jobs

# A T function left on a device without T registers becomes D = T xor Q in
# the polarity the later pass's rule gives: a register of polarity 0 turned
# first, then to the device's output polarity (active low on the K810,
# active high on the K813).
while read -r dev pol want; do
  stem=dt$dev$pol
  printf '#$ DEVICE %s\n#$ PINS 4 clk:1 a:2 b:3 x:14\n.i 4\n.o 2\n.ilb a b x.Q clk\n' "$dev" > $stem.pla
  printf '.ob x.T%s x.C\n.p 3\n11-- 10\n0-1- 10\n---1 01\n.e\n' "${pol#+}" >> $stem.pla
  eqtune $stem.pla -pass 2 -out $stem.p2.pla -path "$data" -silent -rpt $stem.r2 >/dev/null
  check "$dev x.T$pol: written $want" 'grep -q "^\.ob $want \$" $stem.p2.pla'
  printf '%s\t%s\t%s\n' $stem $stem.pla "-r $stem.p2.pla" >> jobs
done <<'T'
K810 + x\.D-
K810 - x\.D-
K813 + x\.D
K813 - x\.D
T

# A register without preset and reset on the K828 shows its power-up state
# through its polarity, which the first pass saved (SAVE_POL_AH). Where the
# minimizer turned it (phase 0: h.D- over a b' h', the complement of
# a' + b + h) the later pass warns, naming it, once: the next pass finds it
# in the group of its new polarity. As the first pass left it, nothing.
for phase in 0 1; do
  stem=powerup$phase
  printf '#$ DEVICE K828\n#$ PINS 4 clk:1 a:4 b:5 h:12\n#$ GROUP SAVE_POL_AH 1 h\n' > $stem.pla
  printf '.i 4\n.o 1\n.ilb a b h.Q clk\n.ob h.D\n.phase %s\n' $phase >> $stem.pla
  [ $phase = 0 ] && printf '.p 1\n100- 1\n' >> $stem.pla || printf '.p 3\n0--- 1\n-1-- 1\n--1- 1\n' >> $stem.pla
  printf '.e\n.i 1\n.o 1\n.ilb clk\n.ob h.C\n.phase 1\n.p 1\n1 1\n.e\n' >> $stem.pla
  for pass in 2 3; do
    in=$stem.pla
    [ $pass = 3 ] && in=$stem.p2.pla
    eqtune $in -pass $pass -rr_esp 5 -out $stem.p$pass.pla -path "$data" -silent -rpt $stem.r$pass >/dev/null
  done
  want=0
  [ $phase = 0 ] && want=1
  check "phase $phase: the power-up warning $want time(s) in pass 2, none in pass 3" \
    '[ "$(grep -c "^  Warning: The power-up state of register h differs from the design.s\.$" $stem.r2)" = $want ] &&
     ! grep -q "power-up state" $stem.r3'
  printf '%s\t%s\t%s\n' $stem $stem.pla "-r $stem.p2.pla" >> jobs
done

# A latch on a device without latches (K810) becomes F.D + G.D + ~G.F with
# its preset and reset: the consensus term F.D (here l.d under the reset's
# complement) holds the value while the gate closes, and must outlast the
# minimizer between the passes into the final design.
sed 's/^#\$ DEVICE .*/#$ DEVICE K810/' "$src/optimizer/tests/fixtures/later/latch_comb.pla" > latch.pla
eqtune latch.pla -out latch.c0.pla -path "$data" -silent -rpt latch.r0 >/dev/null
r=0
while :; do
  plashell latch.c$r.pla latch.m$r.pla >/dev/null || break
  r=$((r + 1))
  eqtune latch.m$((r - 1)).pla -pass $((r + 1)) -rr_esp 5 -out latch.c$r.pla -path "$data" -silent \
    -rpt latch.r$r >/dev/null
  rc=$?
  [ $rc -eq 5 ] && [ $r -lt 6 ] && continue
  break
done
check "latch: final after $r later passes (status $rc)" '[ $rc -eq 0 ]'
python3 "$src/optimizer/tests/pla_terms.py" latch.c$r.pla l > latch.terms
check "latch: the final design keeps the term l d r' (the reset's complement)" 'grep -qx "l d r." latch.terms'
printf '%s\t%s\t%s\n' latch latch.pla "-r latch.c$r.pla" >> jobs

prove jobs
finish
