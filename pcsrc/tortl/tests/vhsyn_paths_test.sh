#!/usr/bin/env bash
# Paths of vhsyn that only some designs take, through whole runs for the
# K826. Oracles: berkeley-abc proves the PLA equal to a reference PLA written
# by hand from the design's meaning (placec), or vhdlproof proves it against
# ghdl's and yosys's synthesis of the design's VHDL.
#   gate:    a gated clock (the register's clock "qC") and a computed
#            three-state enable ("yE");
#   bidir:   INOUT ports driven by three-state assignments and read back:
#            their reads are reads of the pins ("%s_FB" feedback);
#   two:     an INOUT port of two three-state drivers resolved with -yt:
#            W437, its feedback reads the resolved value;
#   generic: instances of one entity with different generic maps, each
#            bound to the architecture specialised for its generics;
#   fsm_*:   reset transitions of a state machine (one-hot): taken from
#            every other state they lose their source-state test (reset),
#            else they keep it (dup: two of them come from each of two
#            states and none from the third; stays: the state itself leaves
#            under them);
#   wide:    wide functions whose simplification is bounded, at the default
#            options: the parity of 32 inputs (a chain of written-out
#            XORs), and the equality of two 16-bit vectors, whose virtual
#            OR of XORs, read inverted, stays a soft node: its complement
#            is known to pass the cost limit (30000) that its estimate
#            (32) kept to before it is built.
. "${ZYRA_SOURCE_DIR:?}/tests/support/script_lib.sh"
for t in mkvif vhsyn placec vhdlproof.py berkeley-abc ghdl yosys; do require $t; done
k826='attribute order_code of k826 : entity is "KV2K826-143JC"'

# synth NAME [VHSYN OPTION...]: NAME.recipe to NAME.pla, vhsyn held to a
# minute of CPU time.
synth() {
  local name=$1 status
  shift
  mkvif $name.recipe $name.vif > $name.mkvif 2>&1 || bad "$name: mkvif: $(cat $name.mkvif)"
  (ulimit -t 60; exec vhsyn $name -q "$@") > $name.log 2>&1; status=$?
  check "$name: status 0 ($(grep -v W477 $name.log | tail -1))" '[ $status -eq 0 ] && [ -s $name.pla ]'
}

cat > gate.recipe <<R
design gate
entity k826
port clk, g, a, b, e1, e2 : in bit
port q, y : out bit
$k826
end k826
architecture rtl of k826
begin
process regs (clk, g)
clause
clock (clk and g) = '1'
q <= a xor b
end clause
end process
y <= a and b enable e1 and not e2
end rtl
R
cat > gate.ref.pla <<'E'
#$ PINS 8 clk g a b e1 e2 q y
.i 6
.o 4
.ilb clk g a b e1 e2
.ob q.c q.d y y.oe
.p 5
11---- 1000
--10-- 0100
--01-- 0100
--11-- 0010
----10 0001
.e
E
synth gate
check "gate: the generated clock and enable signals" 'grep -qE "^#\\\$ VIRTUAL .* qC .* yE" gate.pla'

cat > bidir.recipe <<R
design bidir
entity k826
port a, b, oe : in bit
port io : inout bit
port v : inout bit_vector(1 downto 0)
port y : out bit
$k826
end k826
architecture rtl of k826
begin
io <= a enable oe
v(0) <= b enable oe
y <= io and v(0) and b
end rtl
R
cat > bidir.ref.pla <<'E'
#$ PINS 6 a b oe io v_0 y
.i 6
.o 5
.ilb a b oe io.pin v_0.pin y
.ob io io.oe v_0 v_0.oe y
.p 4
1----- 10000
--1--- 01010
-1---- 00100
-1-11- 00001
.e
E
synth bidir
check "bidir: feedback signals" 'grep -qE "^#\\\$ VIRTUAL 2 io_FB +v_0_FB" bidir.pla'

cat > two.recipe <<R
design two
entity k826
port a, b, c : in std_logic
port e1, e2 : in bit
port io : inout std_logic
port y : out std_logic
$k826
end k826
architecture rtl of k826
begin
io <= a enable e1
io <= b enable e2
y <= io and c
end rtl
R
cat > two.ref.pla <<'E'
#$ PINS 7 a b c e1 e2 io y
.i 5
.o 2
.ilb a b c e1 e2
.ob io y
.p 4
1--1- 10
-1--1 10
1-11- 01
-11-1 01
.e
E
synth two -yt
check "two: W437 names the port" 'grep -q "(W437) The port .io. has several drivers" two.rpt'

: > jobs
for name in gate bidir two; do
  [ -s $name.pla ] && printf '%s\t%s\t%s\n' $name $name.ref.pla $name.pla >> jobs
done
prove jobs

cat > generic.recipe <<R
design generic
entity cell
generic inv : bit := '0'
port a, b : in bit
port y : out bit
end cell
architecture rtl of cell
begin
y <= (a and b) xor inv
end rtl
entity k826
port x1, x2 : in bit
port z1, z2, z3 : out bit
$k826
end k826
architecture top of k826
begin
u1 : cell generic map (inv => '1') port map (a => x1, b => x2, y => z1)
u2 : cell generic map (inv => '0') port map (a => x1, b => x2, y => z2)
u3 : cell generic map (inv => '1') port map (a => x2, b => x1, y => z3)
end top
R
synth generic
# One specialised architecture for each of the two generic values.
check "generic: two specialised architectures" '[ $(vifdump generic.vif | grep -c " Arch_signature$") -eq 5 ]'

# fsm NAME S0 S3 TWICE: a one-hot machine of four states whose states s1
# and s2 go to s0 when r is 1 (S0 and S3: the transitions of those states
# under r; TWICE: a second line of s1 and s2).
fsm() {
  cat > $1.recipe <<R
design $1
entity k826
port clk, rst, r, go : in bit
port y0, y1, y2, y3 : out boolean
$k826
end k826
architecture rtl of k826
type phase is (s0, s1, s2, s3)
attribute state_encoding of phase : type is 2
signal st : phase
begin
y0 <= st = s0
y1 <= st = s1
y2 <= st = s2
y3 <= st = s3
process m (clk, rst)
clause
branch rst = '1'
st <= s0
clock clk = '1'
machine st
state s0
$2
state s1
goto s0 when r = '1'
$4
goto s2 when r = '0' and go = '1'
state s2
goto s0 when r = '1'
$4
goto s3 when r = '0'
state s3
$3
goto s1 when r = '0' and go = '0'
end machine
end clause
end process
end rtl
R
  synth $1
}
fsm fsm_reset "goto s1 when go = '1' and r = '0'" "goto s0 when r = '1'" ""
fsm fsm_stays "goto s1 when go = '1'" "goto s0 when r = '1'" ""
fsm fsm_dup "goto s1 when go = '1' and r = '0'" "goto s2 when r = '1'" "goto s0 when r = '1'"
# A reset transition sets s0's register from r alone: a row of the PLA
# that reads r and no state register.
reset_row() {
  python3 - "$1" <<'P'
import sys
hit = False
for block in open(sys.argv[1]).read().split(".e")[:-1]:
    ilb = next((l.split()[1:] for l in block.splitlines() if l.startswith(".ilb")), [])
    ob = next((l.split()[1:] for l in block.splitlines() if l.startswith(".ob")), [])
    if "r" not in ilb:
        continue
    rows = [l.split()[0] for l in block.splitlines()
            if len(l.split()) == 2 and len(l.split()[0]) == len(ilb) and set(l.split()[0]) <= set("01-")]
    if any(o.endswith("ND") for o in ob):
        # A register held complemented (s0, where the machine starts) has
        # the rows of its complement: entered from any state when r is 1
        # (reset 0), its complement holds only where r is 0 or the reset 1.
        cut = lambda row, name, c: name in ilb and row[ilb.index(name)] == c
        hit = hit or all(cut(w, "r", "0") or cut(w, "rst", "1") for w in rows)
        continue
    for l in block.splitlines():
        w = l.split()
        if len(w) == 2 and len(w[0]) == len(ilb) and set(w[0]) <= set("01-"):
            lits = [n for n, c in zip(ilb, w[0]) if c != "-"]
            if "r" in lits and not any(n.endswith(".q") for n in lits):
                hit = True
sys.exit(0 if hit else 1)
P
}
check "fsm_reset: s0 is entered from any state when r is 1" 'reset_row fsm_reset.pla'
check "fsm_stays: the transitions keep their source states" '! reset_row fsm_stays.pla'
check "fsm_dup: the transitions keep their source states" '! reset_row fsm_dup.pla'

# The wide functions.
inputs=$(seq -s ', ' -f 'a%g' 0 31)
cat > parity.recipe <<R
design parity
entity k826
port $inputs : in bit
port y : out bit
$k826
end k826
architecture rtl of k826
begin
y <= ${inputs//, / xor }
end rtl
R
cat > compare.recipe <<R
design compare
entity k826
port a, b : in bit_vector(15 downto 0)
port eq : out boolean
$k826
end k826
architecture rtl of k826
begin
eq <= a = b
end rtl
R
synth parity
synth compare
check "compare: the virtual stays, made soft, on its complement's size" \
  'grep -qx "Note:  Virtual signal CUBEtmp0 with ( cost: 32 or cost_inv: 32768)  > 30000 or with size: 32 > 256 has been made a (soft) node." compare.rpt'
check "compare: no output has more than 32 product terms" \
  '! awk "\$1 == \".p\" && \$2 > 32 { bad = 1 } END { exit !bad }" compare.pla'

for name in generic fsm_reset fsm_stays fsm_dup parity compare; do
  [ -s $name.pla ] || continue
  verdict=$(vhdlproof.py $name.vif --keep proof_$name -- $name.pla 2>&1); status=$?
  check "$name: proven against its VHDL ($verdict)" '[ $status -eq 0 ] && [ "${verdict#equivalent}" != "$verdict" ]'
done
finish
