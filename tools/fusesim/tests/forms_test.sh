#!/usr/bin/env bash
# Every control form of the PLA format (D and T registers on C, C-, the
# complemented clock pin and a clock column written active low, of either
# polarity; one clock on both edges; latches on LH and LE; AP, AP-, AR, AR-
# on every register type; OE and OE-; names declared active low in PINS;
# input registers on CI, the complemented pin, CI-, LH and LE; the K827's
# double input register; combinational nodes of polarity 0 fed back; the
# K820's lettered grid package), each a hand-written PLA file fitted by
# devplace: fusesim's simulation of the fuse map must show what plasim, a
# reader of the PLA file's own text, says the file means, and a changed
# fuse that carries the form must be found. All cases in one Python
# process. Then the decoded fuse maps (jeddecode) must be the files'
# functions (placec, all pairs in one run).
. "${ZYRA_SOURCE_DIR:?}/tests/support/script_lib.sh"
for t in devplace placec berkeley-abc; do require $t; done
here="$src/tools/fusesim/tests"
python3 "$here/forms.py" "$data" "$work" > forms.txt 2>&1; status=$?
check "forms.py: status 0 (got $status)" '[ $status -eq 0 ]'
cases=$(sed -n 's/^cases: //p' forms.txt)
check "every case fitted and behaves as its file (${cases:-no} cases)" \
  '[ "${cases:-0}" -ge 36 ] && [ $(grep -c ": same$" forms.txt) -eq "$cases" ]'
check "every changed fuse is found" '! grep -q "not found" forms.txt'
check "the double input register was formed" 'grep -q "forms Double Input Register at pin 36" double_ireg.rpt'
check "not on the other edge" '! grep -q "Double Input Register" double_ireg_other_edge.rpt'
[ $fail -eq 0 ] || grep -v ": same$\|: found$" forms.txt

: > jobs
for pla in $(sed -n 's/^\([a-z0-9_]*\): same$/\1/p' forms.txt); do
  printf '%s\t%s\t%s\n' "$pla" "$pla.pla" "$pla.decoded.pla" >> jobs
done
# A preset of polarity 0 over two literals needs two rows in its bank of
# one: refused, not fitted as the preset of polarity 1.
cat > ap2.pla <<'P'
#$ DEVICE K826
#$ PINS 5 clk:1 a:2 b:3 c:4 q:7
.i 4
.o 3
.ilb clk a b c
.ob q.D q.C q.AP-
.p 3
-1-- 100
1--- 010
--11 001
.e
P
devplace ap2.pla -out ap2.jed -path "$data" -silent -rpt ap2.rpt > /dev/null; status=$?
check "a two-term complement in a preset bank: refused (got $status)" \
  '[ $status -ne 0 ] && [ ! -e ap2.jed ] && grep -q "too many product terms on signal q.AP" ap2.rpt'
check "every case decoded" '[ $(wc -l < jobs) -eq "${cases:-0}" ]'
# placec itself: a T register of polarity 0 with a preset and a reset is the
# D register of polarity 0 that toggles alike (both act on the stored bit).
for reg in T D; do
  rows="-1--1 10000
-0--0 10000"
  [ $reg = T ] && rows="-1--- 10000"
  cat > toggle$reg.pla <<P
#\$ DEVICE K826
#\$ PINS 6 clk:1 a:2 b:3 c:4 q:7 y:8
.i 5
.o 5
.ilb clk a b c q.q
.ob q.$reg- q.C q.AP q.AR y
.p $(( $(echo "$rows" | wc -l) + 4 ))
$rows
1---- 01000
--1-- 00100
---1- 00010
----1 00001
.e
P
done
printf 'toggle\ttoggleT.pla\ttoggleD.pla\n' >> jobs
prove jobs
finish
