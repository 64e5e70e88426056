#!/usr/bin/env bash
# Registers that devplace merged as duplicates (placec --same DUP=KEPT): the
# fuse map's design holds only the kept register, and the pair is equal
# only where the duplicate truly is the kept register: the same next
# state, clock, preset and reset, and the same polarity.
. "${ZYRA_SOURCE_DIR:?}/tests/support/script_lib.sh"
require placec
require berkeley-abc
# pla FILE NODES ROWS...: a design of the K828 over a, b, clk with output
# y, as eqtune writes it; fitted FILE NODE ROWS...: as jeddecode writes
# the fuse map's design, the node on macrocell 92.
pla() {
  local f=$1 nodes=$2; shift 2
  printf '%s\n' "#VNT DEVICE K828" "#VNT PINS 4 clk a b y " "#VNT NODES $nodes " "$@" > "$f"
}
fitted() {
  local f=$1 node=$2; shift 2
  printf '%s\n' '#$ DEVICE K828' '#$ PINS 4 clk:1 b:2 a:3 y:7' "#\$ NODES 1 $node:92" "$@" > "$f"
}
# Two registers of a, one read where b is 1, the other where b is 0; the
# second's reset has no term (none).
both=(".type f" ".i 5" ".o 6" ".ilb a b clk r_0.Q r_1.Q" ".ob r_0.D r_0.C r_1.D r_1.C y r_1.AR" ".phase 111111"
  ".p 6" "1---- 100000" "--1-- 010000" "1---- 001000" "--1-- 000100" "-1-1- 000010" "-0--1 000010" ".e")
pla dup.pla "2 r_0 r_1" "${both[@]}"
# The fitter's design: y reads the kept register alone.
fitted kept.pla r_0 ".type f" ".i 4" ".o 3" ".ilb a b clk r_0.Q" ".ob r_0.D r_0.C y" ".phase 111" ".p 3" \
  "1--- 100" "--1- 010" "---1 001" ".e"
# Neighbours that are no duplicates: r_1 loads the complement of a, is
# clocked where clk is 0, is reset by b, holds the complement (polarity 0).
pla notd.pla "2 r_0 r_1" "${both[@]/#1---- 001000/0---- 001000}"
pla notc.pla "2 r_0 r_1" "${both[@]/#--1-- 000100/--0-- 000100}"
pla reset.pla "2 r_0 r_1" "${both[@]/#.e/-1--- 000001}" ".e"
sed -i 's/^\.p 6$/.p 7/' reset.pla
pla pol.pla "2 r_0 r_1" "${both[@]/#.phase 111111/.phase 110111}"
# y reading b's other sense in the fitter's design.
fitted wrongy.pla r_0 ".type f" ".i 4" ".o 3" ".ilb a b clk r_0.Q" ".ob r_0.D r_0.C y" ".phase 111" ".p 3" \
  "1--- 100" "--1- 010" "-0-1 001" ".e"
verdict() { placec "$@" 2>&1 | tail -1; }
check "without --same the fitter's design lacks r_1 ($(verdict dup.pla -- kept.pla))" \
  '! placec dup.pla -- kept.pla > /dev/null 2>&1 && placec dup.pla -- kept.pla 2>&1 | grep -q "r_1.* only in the first design"'
check "--same r_1=r_0: equivalent, either way round ($(verdict dup.pla -- kept.pla --same r_1=r_0))" \
  'placec dup.pla -- kept.pla --same r_1=r_0 > /dev/null 2>&1 && placec --same r_1=r_0 kept.pla -- dup.pla > /dev/null 2>&1'
check "a duplicate named wrongly (r_1=r_0 where the fitter kept r_1) is no proof" \
  '! placec dup.pla -- kept.pla --same r_0=r_1 > /dev/null 2>&1'
for f in notd notc reset pol wrongy; do
  a=$f.pla; b=kept.pla
  [ $f = wrongy ] && a=dup.pla b=wrongy.pla
  check "$f: differs under --same r_1=r_0 ($(verdict $a -- $b --same r_1=r_0))" \
    "! placec $a -- $b --same r_1=r_0 > /dev/null 2>&1"
done
finish
