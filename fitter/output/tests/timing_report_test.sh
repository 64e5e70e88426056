#!/usr/bin/env bash
# The timing section of devplace's report on small fitted designs. Every
# expected time is summed by hand from the data sheet row of the package
# KV2K826-143JC (tenths of a nanosecond):
#   tCLK 40  tICOMB 30  tSOP 15  tORD 10  tOCOMB 30  tOLAT 55  tORSU 45
#   tOD 10   tFB 0      tICOMB (I/O pin) 30  tXZ 85  tZX 85
. "${ZYRA_SOURCE_DIR:?}/tests/support/script_lib.sh"
# A CPU limit, not a wall-clock one: a busy machine only slows the runs.
run() { (ulimit -t 60; exec devplace "$@" -path "$data" -NoJEDEC -silent) >out.txt 2>&1; rc=$?; }
# The table and the summary of a report, up to the section's summary.
table() { sed -n '/^Signal Name/,/^Summary:/p' "$1" | sed '$d'; }
rule=----------------------------------------------------------------------------

# y = a, a on a dedicated input pin: 30 tICOMB + 15 tSOP + 30 tOCOMB + 10 tOD.
cat >y.pla <<'EOF'
#$ DEVICE K826
#$ PACKAGE KV2K826-143JC
#$ PINS 2 a:2 y:7
.i 1
.o 1
.ilb a
.ob y
.p 1
1 1
.e
EOF
run y.pla -rpt y.rpt
check "y = a fits" '[ $rc -eq 0 ]'
check "the section head names the package" 'grep -qE "^TIMING PATH ANALYSIS       \([0-9:]+\) using Package: KV2K826-143JC$" y.rpt'
cat >expected.txt <<EOF
Signal Name | Delay Type  |   tmax   | Path Description
$rule
cmb::y[7]
inp::a
              tPD             8.5 ns     1 pass
$rule

Worst Case Path Summary
-----------------------

                    tPD = 8.5 ns for y



EOF
table y.rpt >got.txt
check "y = a: tPD 8.5 ns over one pass, and the summary" 'diff expected.txt got.txt'
check "the section completes" 'sed -n "/^TIMING PATH/,\$p" y.rpt | grep -qx "Completed Successfully  "'

# A register q.D = a clocked by clk, and y = q.Q * a enabled by e.
#   y pin path:   a 30 + y 30 + 15 = 75, + tOD = 85
#   y from q.Q:   q.Q 0 tFB + 10 tORD + 40 tCLK = 50, + 45 = 95, + tOD = 105
#   y.OE:         e 30 + 85 tXZ (not less than tZX) + 15 = 130
#   q setup:      a 30 + 45 tORSU + 15 = 90, - tCLK = 50
#   q.C:          clk 40 tCLK + 10 tORD = 50; through y: + 30 + 15 + 0 tFB = 95, + tOD = 105
# The tCO slot keeps y: q.C's 95 is not longer.
cat >reg.pla <<'EOF'
#$ DEVICE K826
#$ PACKAGE KV2K826-143JC
#$ PINS 5 clk:1 a:2 e:3 y:7 q:8
.i 4
.o 4
.ilb clk a e q.q
.ob q.d q.c y y.oe
.p 4
-1-- 1000
1--- 0100
-1-1 0010
--1- 0001
.e
EOF
run reg.pla -rpt reg.rpt
check "the register design fits" '[ $rc -eq 0 ]'
cat >expected.txt <<EOF
Signal Name | Delay Type  |   tmax   | Path Description
$rule
cmb::y[7]
inp::a
              tPD             8.5 ns     1 pass
inp::q.Q
              tCO             10.5 ns    1 pass
inp::e
              tER             13.0 ns    1 pass
$rule
reg::q[8]
inp::a
              tS              5.0 ns     1 pass
out::y
              tCO             10.5 ns    1 pass
$rule

Worst Case Path Summary
-----------------------

                    tPD = 8.5 ns for y
                     tS = 5.0 ns for q.D
                    tCO = 10.5 ns for y
                    tER = 13.0 ns for y.OE



EOF
table reg.rpt >got.txt
check "register, clock to output through logic, output enable" 'diff expected.txt got.txt'

# With the data sheet's debug switch the description names the steps from
# the source on.
mkdir dbg
cp "$data"/* dbg/
sed -i 's/^! LOGICPT$/! ShowDbgTIMING\n! LOGICPT/' dbg/k82x.fit
(ulimit -t 60; exec devplace reg.pla -path dbg -NoJEDEC -silent -rpt dbg.rpt) >out.txt 2>&1
check "debug descriptions" 'grep -qx "              tS              5.0 ns   tICOMB+tSOP+tORSU-tCLK" dbg.rpt && grep -qx "              tPD             8.5 ns   tICOMB+tSOP+tOCOMB+tOD" dbg.rpt'

# A package name without a speed grade selects no row: every time 0.0 ns
# and no summary.
sed 's/KV2K826-143JC/KV2K826/' reg.pla >nodash.pla
run nodash.pla -rpt nodash.rpt
times=$(table nodash.rpt | grep -oE "[-0-9.]+ ns" | sort -u | paste -sd,)
check "no row: every time 0.0 ns" '[ $rc -eq 0 ] && [ "$times" = "0.0 ns" ] && [ $(table nodash.rpt | grep -c " ns ") -eq 5 ]'
check "no row: no summary" '! grep -q "Worst Case Path Summary" nodash.rpt'

# No package at all.
grep -v PACKAGE y.pla >nopkg.pla
run nopkg.pla -rpt nopkg.rpt
check "no package: <debug>" '[ $rc -eq 0 ] && grep -qE "^TIMING PATH ANALYSIS       \([0-9:]+\) using Package: <debug>$" nopkg.rpt && ! grep -q "Worst Case" nopkg.rpt && grep -q "tPD             0.0 ns     1 pass" nopkg.rpt'

# COMMAND Suppress_Timing, in any letter case, leaves the section out.
for text in Suppress_Timing SUPPRESS_timing; do
  sed "s/^#\\\$ DEVICE K826/#\$ DEVICE K826\n#\$ COMMAND $text/" y.pla >sup.pla
  run sup.pla -rpt sup.rpt
  check "COMMAND $text: no timing section" '[ $rc -eq 0 ] && grep -q "COMMAND $text" sup.rpt && ! grep -q "TIMING PATH ANALYSIS" sup.rpt && ! grep -q "tPD" sup.rpt'
done

# A buried combinatorial node n = a * c feeds y = b * n: no block of its own,
# a "---->" line in y's. n's internal feedback is tFB 0.
#   n: a 30 (c's equal 30 stays behind) + 45 = 75
#   y: n's 0 + 75 beats b 30; 45 + 75 = 120, + tOD = 130, two passes
cat >buried.pla <<'EOF'
#$ DEVICE K826
#$ PACKAGE KV2K826-143JC
#$ PINS 4 a:2 b:3 c:4 y:7
#$ NODES 1 n:45
.i 4
.o 2
.ilb a b c n
.ob n y
.p 2
1-1- 10
-1-1 01
.e
EOF
run buried.pla -rpt buried.rpt
cat >expected.txt <<EOF
cmb::y[7]
inp::a
---->n
              tPD             13.0 ns    2 passes
$rule

EOF
table buried.rpt | sed -n 3,8p >got.txt
check "a buried node shows in the chain only" '[ $rc -eq 0 ] && diff expected.txt got.txt'

# q's output enable is the constant 0: it prints no line, and the search for
# q's clock to output does not go on from q's pin into y = q.
#   q.C: clk 40 + tORD 10 = 50, + tOD = 60, no pass: an empty description
#   y:   q's pin 30 + 45 = 75, + tOD = 85
# Without the enable the search goes on: 50 + 30 + 15 + 0 tFB = 95, + tOD = 105.
cat >oe0.pla <<'EOF'
#$ DEVICE K826
#$ PACKAGE KV2K826-143JC
#$ PINS 4 clk:1 a:2 y:7 q:8
.i 3
.o 4
.ilb clk a q
.ob q.d q.c y q.oe
.p 3
-1- 1000
1-- 0100
--1 0010
.e
EOF
run oe0.pla -rpt oe0.rpt
cat >expected.txt <<EOF
cmb::y[7]
inp::q
              tPD             8.5 ns     1 pass
$rule
reg::q[8]
inp::a
              tS              5.0 ns     1 pass
out::q
              tCO             6.0 ns   
$rule
EOF
table oe0.rpt | sed -n 3,12p >got.txt
check "a register never enabled: no search through its pin" '[ $rc -eq 0 ] && diff expected.txt got.txt && grep -q "tCO = 6.0 ns for q.C$" oe0.rpt'
sed -e 's/^\.o 4$/.o 3/' -e 's/^\.ob q.d q.c y q.oe$/.ob q.d q.c y/' -e 's/^\(...\) \(...\)0$/\1 \2/' oe0.pla >oe.pla
run oe.pla -rpt oe.rpt
check "an enabled register: clock to output through y" '[ $rc -eq 0 ] && grep -A1 -x "out::y" oe.rpt | grep -qx "              tCO             10.5 ns    1 pass"'

# An input register on the dedicated pin din: tIRD 10 + tCLK 40 = 50.
#   y = din.QI: 50 + 45 = 95, + tOD = 105, "tICO"
#   q.D = din.QI: 50 + 45 tORSU + 15 = 110, "tICS" without the setup's - tCLK;
#   the tSCS slot still takes 110 - tCLK = 70
cat >ireg.pla <<'EOF'
#$ DEVICE K826
#$ PACKAGE KV2K826-143JC
#$ PINS 4 clk:1 din:2 y:7 q:8
.i 2
.o 4
.ilb din.qi clk
.ob din.ci y q.d q.c
.p 2
-1 1001
1- 0110
.e
EOF
run ireg.pla -rpt ireg.rpt
cat >expected.txt <<EOF
cmb::y[7]
inp::din.QI
              tICO            10.5 ns    1 pass
$rule
reg::q[8]
inp::din.QI
              tICS            11.0 ns    1 pass
EOF
table ireg.rpt | sed -n 3,9p >got.txt
check "input register paths" '[ $rc -eq 0 ] && diff expected.txt got.txt'
check "input register summary" 'grep -q "^                   tSCS = 7.0 ns for q.D$" ireg.rpt && grep -q "^                    tCO = 10.5 ns for y$" ireg.rpt'

# Two combinatorial outputs that feed each other: y1 = a * y2, y2 = b * y1.
# The pin feedback of an always enabled output: tICOMB 30 + tOD 10 = 40.
#   y2 (reached from y1, which is then visited): b 30 + 45 = 75, + tOD = 85
#   y1: a 30 against y2's feedback 40 + 75 = 115; 45 + 115 = 160, + tOD = 170
cat >loop.pla <<'EOF'
#$ DEVICE K826
#$ PACKAGE KV2K826-143JC
#$ PINS 4 a:2 b:3 y1:7 y2:8
.i 4
.o 2
.ilb a b y1 y2
.ob y1 y2
.p 2
1--1 10
-11- 01
.e
EOF
run loop.pla -rpt loop.rpt
cat >expected.txt <<EOF
cmb::y1[7]
inp::b
---->y2
              tPD             17.0 ns    2 passes
$rule
cmb::y2[8]
inp::b
              tPD             8.5 ns     1 pass
EOF
table loop.rpt | sed -n 3,10p >got.txt
check "combinatorial outputs feeding each other end" '[ $rc -eq 0 ] && diff expected.txt got.txt && grep -q "tPD = 17.0 ns for y1$" loop.rpt'

# Two latched nodes that feed each other, n1.D = a * n2, n2.D = b * n1, and
# y = n1 * n2. A node's feedback: tICOMB 30 + tOD 10 = 40; a latch: tOLAT 55
# + tSOP 15 = 70.
#   from y: n1 (visited) -> n2 (visited) -> n1 stops at its feedback (40)
#   n2: b 30 + 70 = 100;  n1: 40 + 100 = 140 beats a 30, 70 + 140 = 210
#   y:  40 + 210 = 250, + 45 = 295, + tOD = 305; n2 is visited by then
cat >latch.pla <<'EOF'
#$ DEVICE K826
#$ PACKAGE KV2K826-143JC
#$ PINS 4 g:1 a:2 b:3 y:7
#$ NODES 2 n1 n2
.i 5
.o 5
.ilb g a b n1 n2
.ob n1.d n2.d n1.le n2.le y
.p 4
-1--1 10000
--11- 01000
1---- 00110
---11 00001
.e
EOF
run latch.pla -rpt latch.rpt
cat >expected.txt <<EOF
cmb::y[7]
inp::b
---->n2
---->n1
              tPD             30.5 ns    3 passes
EOF
table latch.rpt | sed -n 3,7p >got.txt
check "latched outputs feeding each other end" '[ $rc -eq 0 ] && diff expected.txt got.txt'
check "the latches are latches" '[ $(table latch.rpt | grep -c "^lat::") -eq 2 ] && [ $(table latch.rpt | grep -c "tPDL ") -eq 2 ]'

# A node n = a * b merged into the pin y that only copies it (y = n), read by
# z = c * n: the chain names the node, as it does where no merge happened.
cat >merged.pla <<'EOF'
#$ DEVICE K826
#$ PACKAGE KV2K826-143JC
#$ PINS 5 a b c y z
#$ NODES 1 n
.i 4
.o 3
.ilb a b c n
.ob n y z
.p 3
11-- 100
---1 010
--11 001
.e
EOF
run merged.pla -rpt merged.rpt
check "the merge happened" 'grep -q "Combining .n. definition with input pin .y." merged.rpt'
check "a merged node's chain line names the node" \
  '[ $rc -eq 0 ] && table merged.rpt | grep -qx -- "---->n" && ! table merged.rpt | grep -qx -- "---->y"'

finish
