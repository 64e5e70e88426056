#!/usr/bin/env bash
# Preset and reset where a register's polarity turns (tools/k82x/README.md):
# the file gives them for the polarity its group SAVE_POL_AH/AL names. On a
# device whose polarity acts after the register a later pass exchanges them
# where the register's polarity differs and moves the name to the group of
# its polarity, so that the next later pass leaves them alone whatever its
# number (the chain may repeat -pass 2 or count upward). On a device with
# neither QFB&PolarityAfterReg nor ACTIVE_HIGH_OUTPUTS the later pass
# numbered 2 exchanges them on every register (and turns its group), a later
# one leaves them; on a device with ACTIVE_HIGH_OUTPUTS none. The first pass
# of a device with neither option exchanges them on an active-low registered
# pin and saves it active high. berkeley-abc proves every output equal to
# its input (placec, which reads the groups), and for the K826 also the
# fuse map devplace makes of a pass numbered 3 (decoded by jeddecode).
# Registers of every form: eqtune_register_forms_test.sh.
. "$ZYRA_SOURCE_DIR/tests/support/script_lib.sh"
require berkeley-abc

# design DEVICE POLARITY GROUP: x, a D register on pin 12 written with the
# polarity ("-" or ""), its reset term r, a preset of constant 0, and, unless
# GROUP is empty, "GROUP GROUP 1 x".
design() {
  printf '#$ DEVICE %s\n#$ PINS 5 clk:1 a:2 b:3 r:4 x:12\n' "$1"
  [ -n "$3" ] && printf '#$ GROUP %s 1 x\n' "$3"
  printf '.i 4\n.o 1\n.ilb a b x.Q clk\n.ob x.D%s\n.phase 1\n.p 2\n11-- 1\n--1- 1\n.e\n' "$2"
  printf '.i 2\n.o 3\n.ilb clk r\n.ob x.C x.AR x.AP\n.phase 111\n.p 3\n1- 100\n-1 010\n-- 000\n.e\n'
}

# The output whose equation is the reset term r (x.AR or x.AP), and x's group.
term() {
  python3 - "$1" <<'P'
import sys
lines = open(sys.argv[1]).read().split("\n")
for k, line in enumerate(lines):
    w = line.split()
    if w[:1] == [".ilb"]:
        ilb = w[1:]
    elif w[:1] == [".ob"]:
        ob = w[1:]
    elif len(w) == 2 and set(w[0]) <= set("01-") and "r" in ilb:
        lits = {n for n, c in zip(ilb, w[0]) if c != "-"}
        for name, c in zip(ob, w[1]):
            if c == "1" and lits == {"r"} and name.rstrip("-").lower() in ("x.ar", "x.ap"):
                print(name.rstrip("-").upper()[2:])
P
}
group() { sed -n 's/^#VNT GROUP \(SAVE_POL_A[HL]\) [0-9]*\(.* \)\?x .*$/\1/p' "$1" | head -1; }

: > jobs
# DEVICE POLARITY GROUP -> the reset's term after the later pass, x's group.
# AGAIN: the numbers of the second later pass, each run on the first's output.
while read -r dev pol grp want_term want_group again what; do
  stem=$dev$([ "$pol" = - ] && echo low || echo high)$grp
  design "$dev" "${pol#+}" "$grp" > "$stem.pla"
  eqtune "$stem.pla" -pass 2 -out "$stem.p2.pla" -path "$data" -silent -rpt "$stem.r2" >/dev/null
  got="$(term "$stem.p2.pla" | head -1) $(group "$stem.p2.pla")"
  check "$what: $want_term $want_group (got $got)" '[ "$got" = "$want_term $want_group" ]'
  printf '%s\t%s\t%s\n' "$stem.p2" "$stem.pla" "-r $stem.p2.pla" >> jobs
  for n in ${again//,/ }; do
    eqtune "$stem.p2.pla" -pass "$n" -out "$stem.a$n.pla" -path "$data" -silent -rpt "$stem.r$n" >/dev/null
    check "$what: a second later pass (-pass $n) keeps them" \
      '[ "$(term "$stem.a$n.pla" | head -1) $(group "$stem.a$n.pla")" = "$got" ]'
    printf '%s\t%s\t%s\n' "$stem.a$n" "$stem.pla" "-r $stem.a$n.pla" >> jobs
  done
done <<'T'
K826 - SAVE_POL_AH AP SAVE_POL_AL 2,3 K826, polarity turned since the first pass
K826 + SAVE_POL_AH AR SAVE_POL_AH 2,3 K826, polarity kept
K826 - SAVE_POL_AL AR SAVE_POL_AL 2,3 K826, saved active low
K810 - SAVE_POL_AH AP SAVE_POL_AL 3 K810 (neither option), polarity turned
K810 + SAVE_POL_AH AP SAVE_POL_AL 3 K810 (neither option), polarity kept
K813 - SAVE_POL_AH AR SAVE_POL_AH 2,3 K813 (active-high outputs), polarity turned
T

# A register that the minimizer turned after pass 2 comes to a pass numbered
# 3: on the K826 it is exchanged all the same, so that devplace fits the
# reset it had.
design K826 - SAVE_POL_AH > late.pla
eqtune late.pla -pass 3 -out late.p3.pla -path "$data" -silent -rpt late.r3 >/dev/null
got="$(term late.p3.pla | head -1) $(group late.p3.pla)"
check "K826 -pass 3, polarity turned: AP SAVE_POL_AL (got $got)" '[ "$got" = "AP SAVE_POL_AL" ]'
printf '%s\t%s\t%s\n' late.p3 late.pla "-r late.p3.pla" >> jobs
# What devplace fits: the fuse map, decoded, against the input.
if devplace late.p3.pla -out late.jed -silent >/dev/null && jeddecode late.jed > late.decoded.pla; then
  printf '%s\t%s\t%s\n' late.jed late.pla late.decoded.pla >> jobs
else
  bad "K826 -pass 3: devplace or jeddecode failed"
fi

# The first pass on the K810: x is an active-low registered pin.
design K810 - "" > low.pla
eqtune low.pla -out low.p1.pla -path "$data" -silent -rpt low.r1 >/dev/null
got="$(term low.p1.pla | head -1) $(group low.p1.pla)"
check "K810 first pass: the active-low pin's reset is its preset, saved active high (got $got)" \
  '[ "$got" = "AP SAVE_POL_AH" ]'
printf '%s\t%s\t%s\n' low.p1 low.pla "-r low.p1.pla" >> jobs
# The same on the K826: nothing changes.
design K826 - "" > low26.pla
eqtune low26.pla -out low26.p1.pla -path "$data" -silent -rpt low26.r1 >/dev/null
got="$(term low26.p1.pla | head -1) $(group low26.p1.pla)"
check "K826 first pass: the reset stays, saved active low (got $got)" '[ "$got" = "AR SAVE_POL_AL" ]'
printf '%s\t%s\t%s\n' low26.p1 low26.pla "-r low26.p1.pla" >> jobs

prove jobs
finish
