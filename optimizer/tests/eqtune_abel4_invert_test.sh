#!/usr/bin/env bash
# -abel4 on a device whose polarity acts after the register: a register
# whose preset/reset need the other register polarity has its output
# function inverted instead (polarity turned, function complemented), which
# keeps the function it gives. An XOR register (D.X1/D.X2) must come out
# the same as the register written as one sum: berkeley-abc proves the two
# results equal through placec.
. "$ZYRA_SOURCE_DIR/tests/support/script_lib.sh"
require berkeley-abc

cat > pld.opt <<'O'
(V3.22) a device with XOR gates whose polarity acts after the register
$DEVICE KTX 24 16
   ! OUTPUT OPT_BEST ;
   ! MIN_XOR_PT_COUNT 2 ;
   ! MAX_XOR_PT_COUNT 8 ;
   ! +QFB&PolarityAfterReg ;
$ !EOF!
O
head='#$ DEVICE KTX
#$ PINS 9 clk:1 a:2 b:3 c:4 d:5 e:6 f:7 g:8 x:14
#$ GROUP SAVE_POL_AH 1 x'
# x.D = a xor (bc + de), preset fg: as an XOR pair, and as the complement of
# the sum written active low.
printf '%s\n.i 7\n.o 3\n.ilb a b c d e f g\n.ob x.D.X1- x.D.X2- x.AP\n.phase 111\n.p 4\n1------ 100\n-11---- 010\n---11-- 010\n-----11 001\n.e\n' \
  "$head" > xor.pla
printf '%s\n.i 7\n.o 2\n.ilb a b c d e f g\n.ob x.D- x.AP\n.phase 11\n.p 7\n111---- 10\n1--11-- 10\n00-0--- 10\n00--0-- 10\n0-00--- 10\n0-0-0-- 10\n-----11 01\n.e\n' \
  "$head" > sum.pla
for s in xor sum; do
  eqtune $s.pla -abel4 -out $s.p1.pla -path "$work" -silent -rpt $s.rpt >/dev/null
  check "$s: eqtune runs" '[ -s $s.p1.pla ]'
done
check "the XOR register's polarity turned with its function" \
  '[ "$(grep -c "Inverting x polarity by complementing one XOR input" xor.rpt)" = 2 ]'
printf 'xor\txor.p1.pla\t-r sum.p1.pla\n' > jobs
while read -r stem verdict; do
  check "$stem: the XOR register equals the sum register ($verdict)" '[ "$verdict" = equivalent ]'
done < <(placec --batch jobs --path "$work")
finish
