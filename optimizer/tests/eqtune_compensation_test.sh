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
# Registers of every form on active-low pins keep the preset and reset the
# file gives them, as their D form: through the whole chain on the K826, as
# the simulated fuse map (fusesim) shows, and on the K810, whose finals carry
# them on the lines of the D form.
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

# Registers on active-low pins in every form, each with the preset p and the
# reset r. The file's functions describe the signal the pin complements, and
# the preset and reset act on the register they act on, of the polarity of
# the main function (D, T, J, R) as written: every form shows what the D
# form of its polarity shows. On the K826 the chain's fuse map, simulated
# (no clock edge: power-up, after p, after r), shows each pin as its D form;
# on the K810, whose final goes to another fitter that reads the AP and AR
# lines, every final has p on AP and r on AR, saved active low, as the D
# form. placec proves each final equal to its input.
# forms DEVICE STEM NAME:COLUMNS...: the design; COLUMNS the main function's
# columns (".D", ".T", ".J,.K-", ...), each function a literal of a or of b
# with the name's .Q.
forms() {
  python3 - "$@" <<'P'
import sys
device, stem, regs = sys.argv[1], sys.argv[2], [r.split(":") for r in sys.argv[3:]]
ilb = ["clk", "a", "b", "p", "r"] + ["%s.Q" % n for n, _ in regs]
ob, rows = [], []
def row(lits, cols):
    i = ["-"] * len(ilb)
    for name, v in lits:
        i[ilb.index(name)] = v
    rows.append(("".join(i), set(cols)))
for n, cols in regs:
    cols = [n + c for c in cols.split(",")]
    ob.extend(cols)
    row([("a", "1"), ("b", "0")], cols[:1])
    row([("b", "1"), ("%s.Q" % n, "1")], cols[1:] or cols[:1])
for ctl, lit in (("C", "clk"), ("AP", "p"), ("AR", "r")):
    ob.extend("%s.%s" % (n, ctl) for n, _ in regs)
    row([(lit, "1")], ["%s.%s" % (n, ctl) for n, _ in regs])
with open(stem + ".pla", "w") as f:
    f.write("#$ DEVICE %s\n#$ PINS %d clk:1 a:2 b:3 p:4 r:5 %s\n" %
            (device, 5 + len(regs), " ".join(n + "-" for n, _ in regs)))
    f.write(".i %d\n.o %d\n.ilb %s\n.ob %s\n.p %d\n" % (len(ilb), len(ob), " ".join(ilb), " ".join(ob), len(rows)))
    for i, cols in rows:
        f.write("%s %s\n" % (i, "".join("1" if c.rstrip("-") in {x.rstrip("-") for x in cols} else "0" for c in ob)))
    f.write(".e\n")
P
}
# chain DEVICE STEM: eqtune's passes with the minimizer between them; the
# final is STEM.final.pla.
chain() {
  eqtune "$2.pla" -out "$2.c0.pla" -path "$data" -silent -rpt "$2.r0" >/dev/null
  local n=0 rc=5
  while [ $rc -eq 5 ] && [ $n -lt 6 ] && plashell "$2.c$n.pla" "$2.m$n.pla"; do
    n=$((n + 1))
    eqtune "$2.m$((n - 1)).pla" -pass $((n + 1)) -rr_esp 5 -out "$2.c$n.pla" -path "$data" -silent \
      -rpt "$2.r$n" >/dev/null
    rc=$?
  done
  [ $rc -eq 0 ] && cp "$2.c$n.pla" "$2.final.pla" && printf '%s\t%s\t%s\n' "$2.final" "$2.pla" "-r $2.final.pla" >> jobs
}
# D and T, J-K and R-S with both functions of one polarity, J-K of two, and
# the D, T, J-K and R-S forms of polarity 0.
regs="d:.D t:.T jk:.J,.K jkm:.J,.K- rs:.S,.R dl:.D- tl:.T- jkl:.J-,.K- rsl:.S-,.R-"
forms K826 forms26 $regs
if chain K826 forms26 && devplace forms26.final.pla -out forms26.jed -path "$data" -silent -rpt forms26.rpt >/dev/null; then
  printf 'clk a b p r\n00000\n00010\n00000\n00001\n00000\n' | fusesim forms26.jed > forms26.sim
  # NAME: its pin at power-up, after p, after r.
  got=$(python3 - forms26.sim <<'P'
import sys
lines = [l.split() for l in open(sys.argv[1])]
for k, n in enumerate(lines[0]):
    if n not in ("a", "b", "clk", "p", "r"):
        print("%s:%s%s%s" % (n, lines[1][0][k], lines[2][0][k], lines[4][0][k]))
P
)
  for n in d t jk jkm rs dl tl jkl rsl; do
    want=101
    case $n in *l) want=010 ;; esac
    check "K826, $n on an active-low pin: power-up, after p, after r $want (got $(echo $got))" \
      'echo "$got" | grep -qx "$n:$want"'
  done
else
  bad "K826, registers on active-low pins: the chain or devplace failed"
fi
# NAME: the control output whose equation is p, the one whose equation is r,
# and the name's saved group.
lines() {
  python3 - "$1" <<'P'
import sys
ilb, ob, groups, pr = [], [], {}, {}
for line in open(sys.argv[1]):
    w = line.split()
    if w[:3] == ["#VNT", "GROUP", "SAVE_POL_AL"] or w[:3] == ["#VNT", "GROUP", "SAVE_POL_AH"]:
        for n in w[4:]:
            groups.setdefault(n.lower(), w[2][-2:])
    elif w[:1] == [".ilb"]:
        ilb = w[1:]
    elif w[:1] == [".ob"]:
        ob = w[1:]
    elif len(w) == 2 and set(w[0]) <= set("01-") and set(w[1]) <= set("01"):
        lits = [n for n, c in zip(ilb, w[0]) if c != "-"]
        if lits in (["p"], ["r"]):
            for name, c in zip(ob, w[1]):
                if c == "1" and name.split(".")[-1].rstrip("-") in ("AP", "AR"):
                    pr.setdefault(name.split(".")[0].lower(), {})[lits[0]] = name.split(".")[-1]
for n in sorted(pr):
    print("%s:%s%s%s" % (n, pr[n].get("p"), pr[n].get("r"), groups.get(n)))
P
}
regs="d:.D t:.T jk:.J,.K jkm:.J,.K- rs:.S,.R rsm:.S-,.R"
forms K810 forms10 $regs
if chain K810 forms10; then
  got=$(lines forms10.final.pla)
  for n in d t jk jkm rs rsm; do
    check "K810, $n on an active-low pin: p on AP, r on AR, saved active low (got $(echo $got))" \
      'echo "$got" | grep -qx "$n:APARAL"'
  done
else
  bad "K810, registers on active-low pins: the chain failed"
fi
prove jobs
finish
