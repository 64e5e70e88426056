#!/usr/bin/env bash
# shapes_test.sh GROUP: chainrun on designs of shapes that the proofs must
# read as the design means them, each run ending with status 0 and all four
# proofs holding (two, of the PLAs, for a design that does not fit); then
# each design changed in one line must differ from the original's PLAs,
# vhsyn's and eqtune's final one (vhdlproof), and from its JEDEC file
# (fuseproof, all the changed designs of the group in one ghdl run).
#   registers: input registers (registers that load a pin); a node kept by
#     "synthesis_off" beside a register of an internal signal; registers
#     of std_logic that are 'U' until loaded, and one preset by an
#     active-low input (fuseproof compares from where the VHDL gives every
#     output a value, and the testbench starts from the first vector);
#     generics (an entity's generic limit in two instances, and a generic
#     initial value of a register); a bit_vector counter (q <= q + 1: the
#     printed VHDL names no package for its "+"); a vector's register bit
#     read inverted, without a reset, which vhsyn puts on an active-low pin
#     (at power-up it shows 1, as the VHDL's inverted '0' does), and the
#     same register written by hand as a T and as a J-K register of the
#     PLA that vhsyn wrote (vhdlproof alone, each with a changed copy), and
#     under -ft a T register of that polarity; registers without reset
#     that must start from the VHDL's value: one whose next state has a
#     complement of one term (the minimizer may not turn its polarity) and
#     a one-hot transmitter's line written in the machine's states; a
#     register that a sum-split node takes over in a later pass (placec
#     proves vhsyn's PLA equal to the final too); two registers without
#     reset, and the same with a reset, whose final PLAs written by hand
#     with one register turned (its complement loaded, so that the device
#     starts it at 1) are found at power-up without the reset and proven
#     with it, by vhdlproof, fuseproof and chainrun, which says eqtune's
#     warning where eqtune's report holds it; a registered equality whose
#     complement eqtune holds in a node to keep the power-up state.
#   latches: latches in a state machine's output logic (yosys's latches);
#     a latch with an asynchronous reset and preset written as logic (a
#     loop through its port); inout ports that the design reads back, in
#     logic and into a register (which eqtune makes the pin's input
#     register).
#   integers: integer ports of a negative range (-4 to 3), vhsyn's mends
#     among them: a boolean port given the literal false, boolean
#     registers reset to false and preset to true, and t + 4 with t
#     of -4 to 3 assigned to an integer of 0 to 7 (its own three bits);
#     t into ports of -8 to 7, a register and logic, whose two top bits
#     are both t's sign and each keep a pin; a register of -4 to 3 without
#     a reset, which the VHDL and the device start at -4, proven, and found
#     by every proof against the design changed to start it at 0;
#     vhsyn alone: true a constant too, and t + 5, which 0 to 7 cannot hold,
#     still refused (E489, naming u); a sum of integers whose bits eqtune splits into
#     nodes S_1, S_2, ... beside the port's bits s_IBV_1, s_IBV_2, ...;
#     operations that ghdl's synthesis reads only written otherwise: a
#     12-bit compare a <= b of bit vectors and a wide OR of 1,024 products
#     (neither fits the K826: chainrun --no-fit, vhsyn's and eqtune's PLAs
#     proven, no fuse map).
#   ranges: a vector of an ascending range, read and registered; a
#     three-state vector driven whole (each also with a term of vhsyn's PLA
#     reading another element, found); and signed m / 2 and m rem 4 in
#     vhsyn's place, in forms written by hand (tests/signed_forms.py): the
#     right one proven, the quotient rounded down and the remainder
#     without its sign found by every proof against the VHDL; ascend's PLA
#     in vhsyn's place without its report, whose fuse map's simulation says
#     that it ran unsteered.
#   options: what vhsyn's options and attributes steer: -xor (XOR nodes of
#     the equations that split so); a wide product cut at -v2 (its larger
#     factor made the node CUBEtmp0, kept as a soft node); the attribute
#     "lab_force" (signals forced into logic blocks the fitter would not pick,
#     found there in the fuse map).
. "${ZYRA_SOURCE_DIR:?}/tests/support/script_lib.sh"
for t in vhsyn eqtune devplace mkvif vifdump ghdl yosys berkeley-abc chainrun vhdlproof.py fuseproof placec; do
  require $t
done

# k826 DESIGN PORTS: a unit's first lines, the K826's entity with PORTS.
k826() {
  printf 'design %s\nentity k826\n%s\n' "$1" "$2"
  printf 'attribute order_code of k826 : entity is "KV2K826-143JC"\nattribute part_name of k826 : entity is "K826"\n'
  printf 'end k826\narchitecture rtl of k826\n'
}

inreg() {
  k826 inreg "port clk, a, b, c : in bit
port y, z : out bit"
  cat <<'R'
signal ra, rb : bit
begin
process p (clk)
clause
clock clk = '1'
ra <= a
rb <= b
end clause
end process
y <= ra and c
z <= ra xor rb
end rtl
R
}
inreg_change='s/^z <= ra xor rb$/z <= ra or rb/'

kept() {
  k826 kept "port clk, a, b, c, d : in bit
port y, z : out bit"
  cat <<'R'
signal h0, st : bit
attribute synthesis_off of h0 : signal is true
begin
h0 <= a and b
process p (clk)
clause
clock clk = '1'
st <= h0 xor st
end clause
end process
y <= h0 or c
z <= st xor d
end rtl
R
}
kept_change='s/^h0 <= a and b$/h0 <= a or b/'

start() {
  k826 start "port clk, npre, d, e : in bit
port sd : in std_logic
port q, s : out bit
port r : out std_logic"
  cat <<'R'
begin
process a (clk)
clause
clock clk = '1'
q <= d
end clause
end process
process b (clk, npre)
clause
branch npre = '0'
s <= '1'
clock clk = '1'
s <= e
end clause
end process
process c (clk)
clause
clock clk = '1'
r <= sd
end clause
end process
end rtl
R
}
start_change='s/^s <= e$/s <= not e/'

generics() {
  cat <<'R'
design generics
entity cnt
generic limit : integer := 3
port clk, rst : in bit
port step : in integer range 0 to 1
port hit : out boolean
end cnt
architecture rtl of cnt
signal n : integer range 0 to 7
begin
process p (clk, rst)
clause
branch rst = '1'
n <= 0
clock clk = '1'
n <= (n + step) mod 8
end clause
end process
hit <= n = limit
end rtl
entity k826
generic top : integer := 6
generic init : bit := '1'
port clk, rst, b : in bit
port sa, sb : in integer range 0 to 1
port h1, h2 : out boolean
port r : out bit
attribute order_code of k826 : entity is "KV2K826-143JC"
attribute part_name of k826 : entity is "K826"
end k826
architecture rtl of k826
component cnt
generic limit : integer := 3
port clk, rst : in bit
port step : in integer range 0 to 1
port hit : out boolean
end cnt
signal s : bit := init
begin
u1 : cnt generic map (limit => 2) port map (clk, rst, sa, h1)
u2 : cnt generic map (limit => top) port map (clk, rst, sb, h2)
process q (clk, rst)
clause
branch rst = '1'
s <= init
clock clk = '1'
s <= s xor b
end clause
end process
r <= s
end rtl
R
}
generics_change='s/^generic top : integer := 6$/generic top : integer := 5/'

fsmlatch() {
  k826 fsmlatch "port clk, rst, go : in bit
port busy, done : out bit"
  cat <<'R'
type phase is (idle, run, stop)
signal st, nx : phase
begin
process comb (st, go)
machine st next nx
state idle
busy <= '0'
goto run when go = '1'
state run
busy <= '1'
done <= '0'
goto stop when go = '0'
state stop
done <= '1'
goto idle
end machine
end process
process regs (clk, rst)
clause
branch rst = '1'
st <= idle
clock clk = '1'
st <= nx
end clause
end process
end rtl
R
}
fsmlatch_change='s/^done <= .0.$/done <= '"'1'"'/'

latchrs() {
  k826 latchrs "port g, d, rst, pre, e : in bit
port q, p : out bit"
  printf 'begin\nq <= not rst and (pre or (g and d) or (not g and q))\np <= q xor e\nend rtl\n'
}
latchrs_change='s/^q <= not rst and (pre or (g and d) or (not g and q))$/q <= not rst and (pre or (not g and d) or (g and q))/'

inout() {
  k826 inout "port oe, a, b : in bit
port io : inout bit
port y : out bit"
  printf 'begin\nio <= a enable oe\ny <= io and b\nend rtl\n'
}
inout_change='s/^y <= io and b$/y <= io or b/'

ioreg() {
  k826 ioreg "port clk, oe, a, b : in bit
port io : inout bit
port y : out bit"
  cat <<'R'
signal r, s : bit
begin
io <= r enable oe
process p (clk)
clause
clock clk = '1'
r <= a xor r
s <= io
end clause
end process
y <= s and b
end rtl
R
}
ioreg_change='s/^s <= io$/s <= not io/'

integers() {
  k826 integers "port clk, rst : in bit
port t : in integer range -4 to 3
port u : out integer range 0 to 7
port w : buffer integer range -4 to 3
port v : buffer integer range -8 to 7
port x : out integer range -8 to 7
port busy, ready, hold : out boolean"
  cat <<'R'
begin
busy <= false
u <= t + 4
x <= t
process p (clk, rst)
clause
branch rst = '1'
w <= 0
v <= 0
clock clk = '1'
w <= t
v <= t
end clause
end process
process q (clk, rst)
clause
branch rst = '1'
ready <= false
hold <= true
clock clk = '1'
ready <= true
hold <= false
end clause
end process
end rtl
R
}
integers_change='s/^busy <= false$/busy <= true/'
# A register of an integer of a negative range without a reset: the VHDL
# starts it at its range's left value, -4, and so does the device (vhsyn
# holds the bits that start at 1 complemented).
negstart() {
  k826 negstart "port clk : in bit
port t : in integer range -4 to 3
port w : buffer integer range -4 to 3"
  printf 'begin\nprocess p (clk)\nclause\nclock clk = '"'1'"'\nw <= t\nend clause\nend process\nend rtl\n'
}

splits() {
  k826 splits "port a, b : in integer range 0 to 15
port s : out integer range 0 to 31"
  printf 'begin\ns <= a + b\nend rtl\n'
}
splits_change='s/^s <= a + b$/s <= a + b + 1/'

xorsplit() {
  k826 xorsplit "port clk, a, b, c, d, e : in bit
port y, z, r : out bit"
  cat <<'R'
begin
y <= (a and b) xor (c or d)
z <= a xor b xor c xor e
process p (clk)
clause
clock clk = '1'
r <= r xor (a and e)
end clause
end process
end rtl
R
}
xorsplit_change='s/^y <= (a and b) xor (c or d)$/y <= (a and b) xor (c and d)/'
xorsplit_options=-xor

# odd NAME N: the minterms of NAME0 to NAME<N-1> with an odd number of ones,
# ORed: a sum the minimizer cannot make smaller.
odd() {
  awk -v p=$1 -v n=$2 'BEGIN {
    for (m = 0; m < 2 ^ n; m++) {
      ones = 0; t = ""
      for (i = 0; i < n; i++) { b = int(m / 2 ^ i) % 2; ones += b; t = t (i ? " and " : "") (b ? "" : "not ") p i }
      if (ones % 2) s = s (s == "" ? "" : " or ") "(" t ")"
    }
    print s }'
}
# 32 terms times 16 passes the AND rule's 500: the larger factor becomes a
# signal, which -v2 keeps as a (soft) node.
cubecut() {
  k826 cubecut "port a0, a1, a2, a3, a4, a5, b0, b1, b2, b3, b4 : in bit
port y : out bit"
  printf 'begin\ny <= (%s) and (%s)\nend rtl\n' "$(odd a 6)" "$(odd b 5)"
}
cubecut_change='s/^y <= /y <= not /'
cubecut_options=-v2

# Without the attribute the fitter puts all of it in block B.
labforce() {
  k826 labforce "port clk, a, b, c, d : in bit
port y, z, w : out bit"
  cat <<'R'
attribute lab_force : string
signal h : bit
attribute synthesis_off of h : signal is true
attribute lab_force of h : signal is "A"
attribute lab_force of y : signal is "A"
attribute lab_force of z : signal is "B"
begin
h <= a xor b
y <= h and c
process p (clk)
clause
clock clk = '1'
z <= h or d
w <= a and d
end clause
end process
end rtl
R
}
labforce_change='s/^y <= h and c$/y <= h or c/'

# The latch written as logic is a latch at -o2.
latchrs_options=-o2

counter() {
  k826 counter "port clk : in bit
port q : buffer bit_vector(3 downto 0)"
  printf 'begin\nprocess p (clk)\nclause\nclock clk = '"'1'"'\nq <= q + 1\nend clause\nend process\nend rtl\n'
}
counter_change='s/^q <= q + 1$/q <= q - 1/'

invbit() {
  k826 invbit "port clk : in bit
port d : in bit_vector(3 downto 0)
port q : out bit_vector(3 downto 0)"
  cat <<'R'
signal r : bit_vector(3 downto 0)
begin
process p (clk)
clause
clock clk = '1'
r <= d
end clause
end process
q(0) <= r(0)
q(1) <= r(1)
q(2) <= not r(2)
q(3) <= r(3)
end rtl
R
}
invbit_change='s/^q(2) <= not r(2)$/q(2) <= r(2)/'

# The same under -ft (every register a T register): the register on the
# active-low pin keeps its polarity in its T form.
invbitft() { invbit | sed 's/^design invbit$/design invbitft/'; }
invbitft_change=$invbit_change
invbitft_options=-ft

# A register without reset whose next state (a' + b + h) has a complement
# of one term: the minimizer may not turn its polarity, which would start
# it from 1 at power-up.
orreg() {
  k826 orreg "port clk, a, b : in bit
port h : buffer bit"
  printf 'begin\nprocess p (clk)\nclause\nclock clk = '"'1'"'\nh <= not a or b or h\nend clause\nend process\nend rtl\n'
}
orreg_change='s/^h <= not a or b or h$/h <= not a or b/'

# A serial transmitter, one-hot, whose line txd (no reset) is written in the
# machine's states: 0 at power-up, as the VHDL's false.
txhot() {
  k826 txhot "port clk, rst, go, d : in bit
port txd : out boolean"
  cat <<'R'
type phase is (idle, start, data, stop)
attribute state_encoding of phase : type is 2
signal st : phase
signal n0, n1, n2 : boolean
begin
process count (clk)
clause
clock clk = '1'
n0 <= not n0 and (st = data)
n1 <= (n1 xor n0) and (st = data)
n2 <= (n2 xor (n1 and n0)) and (st = data)
end clause
end process
process fsm (clk, rst)
clause
branch rst = '1'
st <= idle
clock clk = '1'
machine st
state idle
txd <= true
goto start when go = '1'
state start
txd <= false
goto data
state data
txd <= d = '1'
goto stop when n0 and n1 and n2
state stop
txd <= true
goto idle
end machine
end clause
end process
end rtl
R
}
txhot_change='s/^txd <= d = .1.$/txd <= d = '"'0'"'/'

# A register (r' + a parity of five: 17 terms) whose split node holding r'
# takes the register over in the next later pass: the final has no r, its
# node S_2 shows r's complement.
splitreg() {
  k826 splitreg "port clk, a, b, c, d, e, f : in bit
port y : out bit"
  cat <<'R'
signal r : bit
begin
process p (clk)
clause
clock clk = '1'
r <= not r or (a xor b xor c xor d xor e)
end clause
end process
y <= r xor f
end rtl
R
}
splitreg_change='s/^y <= r xor f$/y <= r or f/'

# Two registers without reset (powerup), and the same with a reset
# (powerrst); each one's final PLA is also written by hand with q_0 turned
# (q_0.D- with the complement of its next state), as a free choice of
# polarity would leave it: the device starts with q_0 = 1 where the design
# starts at '0', and only the reset, where there is one, sets it.
powerup() {
  k826 powerup "port clk, d, e : in bit
port q : out bit_vector(1 downto 0)"
  printf 'begin\nprocess p (clk)\nclause\nclock clk = '"'1'"'\nq(0) <= d and e\nq(1) <= d or e\nend clause\nend process\nend rtl\n'
}
powerup_change='s/^q(1) <= d or e$/q(1) <= d xor e/'
powerrst() {
  k826 powerrst "port clk, rst, d, e : in bit
port q : out bit_vector(1 downto 0)"
  printf 'begin\nprocess p (clk, rst)\nclause\nbranch rst = '"'1'"'\nq(0) <= '"'0'"'\nq(1) <= '"'0'"'\n'
  printf 'clock clk = '"'1'"'\nq(0) <= d and e\nq(1) <= d or e\nend clause\nend process\nend rtl\n'
}
powerrst_change=$powerup_change
# NAME_turned: NAME's final PLA with q_0 turned, as above (the reset of the
# value q_0 shows is then the register's preset).
powerup_turned() {
  cat <<'P'
#VNT TOOL zyra4 IR x66a
#VNT TITLE powerup.pla
#VNT MODULE powerup
#VNT DEVICE k826
#VNT PACKAGE KV2K826-143JC
#VNT PINS 5 clk d e q_1 q_0
.type f
.i 3
.o 8
.ilb d e clk
.ob q_1.D q_1.AP q_1.AR q_1.C q_0.D- q_0.AP q_0.AR q_0.C
.phase 11111111
.p 5
-1- 10000000
1-- 10000000
--1 00010001
0-- 00001000
-0- 00001000
.e
P
}
powerrst_turned() {
  cat <<'P'
#VNT TOOL zyra4 IR x66a
#VNT TITLE powerrst.pla
#VNT MODULE powerrst
#VNT DEVICE k826
#VNT PACKAGE KV2K826-143JC
#VNT PINS 6 clk rst d e q_1 q_0
.type f
.i 4
.o 8
.ilb d e clk rst
.ob q_1.D q_1.AP q_1.AR q_1.C q_0.D- q_0.AP q_0.AR q_0.C
.phase 11111111
.p 6
-1-- 10000000
1--- 10000000
--1- 00010001
0--- 00001000
-0-- 00001000
---1 00100100
.e
P
}

# A vector of an ascending range, read and registered: element i is the
# pin NAME_i (ghdl numbers the bits of its Verilog from the right end).
ascend() {
  k826 ascend "port clk : in bit
port d : in bit_vector(0 to 3)
port y, z : out bit
port q : out bit_vector(1 to 2)"
  printf 'begin\ny <= d(0)\nz <= d(1) and d(3)\nprocess p (clk)\nclause\nclock clk = '"'1'"'\n'
  printf 'q(1) <= d(2)\nq(2) <= d(3) xor d(0)\nend clause\nend process\nend rtl\n'
}
ascend_change='s/^z <= d(1) and d(3)$/z <= d(1) and d(2)/'

# A three-state vector driven whole (printed with an aggregate of 'Z').
tsvec() {
  k826 tsvec "port r : in bit_vector(3 downto 0)
port oe : in bit
port b : out bit_vector(3 downto 0)"
  printf 'begin\nb <= r enable oe\nend rtl\n'
}
tsvec_change='s/^b <= r enable oe$/b <= r enable not oe/'

# A registered equality without reset (256 terms; its complement 16): the
# complement goes to a node and the register loads its inversion, so that it
# starts from false as the VHDL does, in two macrocells.
eqreg() {
  k826 eqreg "port clk : in bit
port a, b : in bit_vector(7 downto 0)
port eq : out boolean"
  printf 'begin\nprocess p (clk)\nclause\nclock clk = '"'1'"'\neq <= a = b\nend clause\nend process\nend rtl\n'
}
eqreg_change='s/^eq <= a = b$/eq <= a \/= b/'

lecmp() {
  k826 lecmp "port a, b : in bit_vector(11 downto 0)
port le : out boolean"
  printf 'begin\nle <= a <= b\nend rtl\n'
}
lecmp_change='s/^le <= a <= b$/le <= a < b/'
lecmp_nofit=1

wideor() {
  python3 "$src/bench/chaingen.py" wideor 1024 | sed 's/^design wideor1024$/design wideor/'
}
wideor_change='s/ or (a1000 and b1000) / or (a1000 and not b1000) /'
wideor_nofit=1

case ${1:-} in
  registers) shapes="inreg kept start generics counter invbit invbitft orreg txhot splitreg powerup powerrst eqreg" ;;
  latches) shapes="fsmlatch latchrs inout ioreg" ;;
  integers) shapes="integers splits lecmp wideor" ;;
  options) shapes="xorsplit cubecut labforce" ;;
  ranges) shapes="ascend tsvec" ;;
  *) echo "usage: shapes_test.sh registers|latches|integers|options|ranges"; exit 2 ;;
esac

pairs=() fitted=()
for s in $shapes; do
  mkdir $s
  $s > $s/$s.recipe
  change=${s}_change
  sed "${!change}" $s/$s.recipe > $s/changed.recipe
  check "$s: the changed copy differs in its text" '! cmp -s $s/$s.recipe $s/changed.recipe'
  options=${s}_options nofit=${s}_nofit
  # A design that does not fit has no fuse map: its two PLAs are proven.
  want=4
  [ -z "${!nofit:-}" ] || want=2
  (cd $s && chainrun ${!nofit:+--no-fit} $s ${!options:-}) > $s.log 2>&1; status=$?
  proofs=$(grep -c " proof: " $s.log)
  held=$(held_proofs $s.log)
  check "$s: status 0 (got $status), all $want proofs hold ($held of $proofs)" \
    '[ $status -eq 0 ] && [ $proofs -eq $want ] && [ $held -eq $want ]'
  [ $status -eq 0 ] && [ $held -eq $want ] || cat $s.log
  (cd $s && mkvif changed.recipe changed.vif) > /dev/null 2>&1 || bad "$s: mkvif of the changed copy"
  # vhsyn's PLA and eqtune's final one, on one synthesis of the changed copy.
  for pla in $s.pla "-r final.pla"; do
    verdict=$(cd $s && vhdlproof.py changed.vif --keep changed -- $pla 2>&1); status=$?
    check "$s: the changed copy differs from $pla (got $status: $verdict)" \
      '[ $status -eq 1 ] && [ "${verdict#differs}" != "$verdict" ]'
  done
  [ $want -eq 2 ] && continue
  pairs+=("$s/changed.vif" "$s/$s.jed")
  fitted+=($s)
done

if [ "$1" = registers ]; then
  for s in powerup powerrst; do
    ${s}_turned > $s/turned.pla
    (cd $s && devplace turned.pla -out turned.jed -silent > /dev/null 2>&1) || bad "$s: devplace on the turned copy"
    pairs+=("$s/$s.vif" "$s/turned.jed")
  done
fi
fuseproof "${pairs[@]}" > changed.txt 2>&1; status=$?
check "fuseproof: the changed copies differ (got $status)" '[ $status -eq 1 ]'
# One line per pair, in order, each labelled after the design file.
k=0
for s in "${fitted[@]}"; do
  k=$((k + 1))
  line=$(sed -n "${k}p" changed.txt)
  check "fuseproof: $s changed differs ($line)" '[ "${line#changed: differs}" != "$line" ]'
done

case $1 in
  ranges)
    # m / 2 and m rem 4 of a signed m, in the forms that signed_forms.py
    # writes by hand (vhsyn's PLA of a design of bits named as the integers'
    # bits), in vhsyn's place: the chain's proofs against the design hold on
    # the right form and find the quotient rounded down and the remainder
    # without its sign.
    mkdir sdiv && k826 sdiv "port m : in integer range -8 to 7
port q : out integer range -4 to 3
port r : out integer range -3 to 3" > sdiv/sdiv.recipe
    printf 'begin\nq <= m / 2\nr <= m rem 4\nend rtl\n' >> sdiv/sdiv.recipe
    for form in right down unsigned; do
      mkdir $form && cp sdiv/sdiv.recipe $form/
      python3 "$src/tools/vhdlproof/tests/signed_forms.py" $form $form K826 > $form/$form.recipe
      (cd $form && mkvif $form.recipe $form.vif > /dev/null && vhsyn $form -q > /dev/null 2>&1) || bad "$form: vhsyn"
      (cd $form && chainrun --pla $form.pla sdiv) > $form.log 2>&1
      echo "status $?" >> $form.log
    done
    check "sdiv: the right form holds: status 0, 4 proofs hold ($(grep -c " proof: " right.log))" \
      'grep -q "^status 0$" right.log && [ $(held_proofs right.log) -eq 4 ]'
    for form in down unsigned; do
      check "sdiv: the form $form: status 1, the three proofs against the VHDL differ" \
        'grep -q "^status 1$" $form.log && [ $(grep -cE " proof: VHDL = .*  +differs: " $form.log) -eq 3 ]'
    done
    check "sdiv: the quotient rounded down is found in q, the remainder without its sign in r" \
      'grep -q "fuse map, simulated  *differs: output q_IBV_" down.log &&
       grep -q "fuse map, simulated  *differs: output r_IBV_" unsigned.log'
    # vhsyn's PLA of the registered ascend in its own place, without vhsyn's
    # report: the simulation of the fuse map says that nothing steered it.
    mkdir unsteered && cp ascend/ascend.recipe unsteered/ && cp ascend/ascend.pla unsteered/hand.pla
    (cd unsteered && chainrun --pla hand.pla ascend) > unsteered.log 2>&1; status=$?
    check "unsteered: status 0, and the fuse map's proof says it ran unsteered ($(grep "fuse map" unsteered.log))" \
      '[ $status -eq 0 ] && grep -q "fuse map, simulated  *equivalent (.*; not steered: no report of vhsyn (ascend.rpt) beside the design file names its state machines)$" unsteered.log'
    # A recipe whose design has another name than its file: vhsyn names the
    # PLA after the design, which chainrun takes; a design that names no
    # device gets no PLA, which chainrun names.
    mkdir named && sed 's/^design ascend$/design otherunit/' ascend/ascend.recipe > named/named.recipe
    (cd named && chainrun named) > named.log 2>&1; status=$?
    check "named: status 0, the PLA of the design otherunit proven (got $status, $(held_proofs named.log) held)" \
      '[ $status -eq 0 ] && [ -s named/otherunit.pla ] && [ $(held_proofs named.log) -eq 4 ]'
    sed '/^attribute /d; s/^entity k826$/entity nodevice/; s/^end k826$/end nodevice/; s/ of k826$/ of nodevice/' \
      named/named.recipe > named/nodev.recipe
    (cd named && chainrun nodev) > nodev.log 2>&1; status=$?
    check "nodev: status 1, chainrun names the PLA vhsyn did not write ($(tail -1 nodev.log))" \
      '[ $status -eq 1 ] && grep -q "wrote no otherunit.pla (the design unit of nodev.vif is otherunit)" nodev.log'
    # vhsyn's PLAs with one product term reading another element: found.
    sed 's/^\.ilb d_1 d_3 $/.ilb d_1 d_2 /' ascend/ascend.pla > ascend/swapped.pla
    sed 's/^\.ilb r_1 $/.ilb r_2 /' tsvec/tsvec.pla > tsvec/swapped.pla
    for s in ascend tsvec; do
      verdict=$(cd $s && vhdlproof.py $s.vif --keep vhdlproof -- swapped.pla 2>&1); status=$?
      check "$s: a term of vhsyn's PLA reading another element differs ($verdict)" \
        '! cmp -s $s/$s.pla $s/swapped.pla && [ $status -eq 1 ] && [ "${verdict#differs}" != "$verdict" ]'
    done
    check "tsvec: the printed VHDL drives the vector with an aggregate of 'Z'" \
      'vifdump --vhdl tsvec/tsvec.vif | grep -qx "b <= r WHEN oe ELSE (OTHERS => .Z.);"'
    ;;
  integers)
    check "integers: vhsyn gives no W477 to a design that names its part" '! grep -q "(W477)" integers/integers.rpt'
    # busy is the constant 0: its output has no product term.
    check "integers: busy is the constant false" \
      'grep -A8 "^\.ob busy" integers/integers.pla | grep -qx "? 1"'
    check "integers: ready is reset and hold preset by rst (false and true in the asynchronous branch)" \
      'grep -qE "(^\.ob | )ready\.ar( |$)" integers/integers.pla && grep -qE "(^\.ob | )hold\.ap( |$)" integers/integers.pla'
    check "integers: every bit of v and x keeps its pin" \
      'awk "/^\.ob/ { o = 1; \$1 = \"\" } /^\.[a-z]/ && !/^\.ob/ { o = 0 } o" integers/final.pla |
         tr -s " " "\n" | sed "s/\..*//" | sort -u > outputs.txt
       for b in v_IBV_0 v_IBV_1 v_IBV_2 v_IBV_3 v_IBV_4 x_IBV_0 x_IBV_1 x_IBV_2 x_IBV_3 x_IBV_4; do
         grep -qx $b outputs.txt || echo $b; done > pinless.txt; [ ! -s pinless.txt ]'
    check "splits: eqtune's nodes S_1 beside the port's bit s_IBV_1" \
      'grep -q "^\.ob.* S_1\b" splits/final.pla && grep -q "^\.ob.* s_IBV_1\b" splits/final.pla'
    check "integers: u takes t's low bits, the sign bit inverted" \
      'grep -B4 -A6 "^\.ob u_IBV_2" integers/integers.pla | grep -q "^\.ilb t_IBV_2"'
    # true is the constant 1 (the changed copy); t + 5 may be 8, which u
    # cannot hold: still refused.
    cd integers
    sed 's/^design integers$/design istrue/' changed.recipe > istrue.recipe
    sed 's/^design integers$/design wide/; s/^u <= t + 4$/u <= t + 5/' integers.recipe > wide.recipe
    mkvif istrue.recipe istrue.vif > /dev/null && mkvif wide.recipe wide.vif > /dev/null || bad "mkvif istrue, wide"
    vhsyn istrue -q > /dev/null 2>&1; status=$?
    check "integers: busy <= true: status 0 (got $status), busy the constant 1" \
      '[ $status -eq 0 ] && grep -A5 "^\.ob busy" istrue.pla | grep -qx -- "- 1"'
    vhsyn wide -q > /dev/null 2>&1; status=$?
    check "integers: u <= t + 5 refused with E489 naming u (got $status)" \
      '[ $status -eq 1 ] && grep -q "(E489) The value assigned to .u. does not fit its range 0 to 7" wide.rpt'
    cd ..
    mkdir negstart && negstart > negstart/negstart.recipe
    (cd negstart && chainrun negstart) > negstart.log 2>&1; status=$?
    check "negstart: w starts at -4 in the VHDL and in the device: status 0, every proof holds" \
      '[ $status -eq 0 ] && [ $(held_proofs negstart.log) -eq 4 ]'
    # Against the design changed to start w at 0, the proofs of both PLAs
    # and of the fuse map find the power-up state.
    sed 's/^port w : buffer integer range -4 to 3$/& := 0/' negstart/negstart.recipe > negstart/zero.recipe
    (cd negstart && mkvif zero.recipe zero.vif > /dev/null && cp negstart.rpt zero.rpt &&
      { for p in negstart.pla "-r final.pla"; do vhdlproof.py zero.vif -- $p; done; fuseproof zero.vif negstart.jed; }) \
      > zero.txt 2>&1
    check "negstart: started at 0, found at power-up by the proofs of the PLAs ($(head -2 zero.txt))" \
      '[ $(grep -c "^differs at power-up: w_2 is 0 in the VHDL, 1 in the PLA; w_3 is 0 in the VHDL, 1 in the PLA$" zero.txt) -eq 2 ]'
    check "negstart: and of the fuse map ($(grep "^zero: " zero.txt))" \
      'grep -q "^zero: differs at power-up: w_IBV_2 is 0 in the VHDL, 1 in the fuse map (step 0)" zero.txt'
    ;;
  options)
    check "xorsplit: vhsyn -xor made XOR nodes" 'grep -q "^\.ob XORtmp" xorsplit/xorsplit.pla'
    check "cubecut: the larger factor is the soft node CUBEtmp0" \
      'grep -q "^\.ob CUBEtmp0 *$" cubecut/cubecut.pla &&
       grep -q "^Note:  Virtual signal CUBEtmp0 with .* has been made a (soft) node" cubecut/cubecut.rpt'
    check "labforce: vhsyn's PLA asks for the blocks" \
      'grep -qx "#\$ GROUP USELAB_A 1 y" labforce/labforce.pla && grep -qx "#\$ GROUP USELAB_B 1 z" labforce/labforce.pla &&
       grep -qx "#\$ GROUP USELAB_A 1 h" labforce/labforce.pla'
    # The block of each output's macrocell, read from the fuse map (1 is A).
    blocks=$(python3 - "$src" labforce/labforce.jed <<'P'
import sys
sys.path.insert(0, sys.argv[1] + "/tools/fusesim")
import fusesim
d = fusesim.Device(sys.argv[2], sys.argv[1] + "/data")
print(" ".join("%s:%d" % (n, d.cells[p].lab) for n, p in sorted(d.names.items()) if p in d.cells))
P
    )
    check "labforce: the fuse map has y in block A, z in block B ($blocks)" \
      '[[ " $blocks " == *" Y:1 "* && " $blocks " == *" Z:2 "* ]]'
    ;;
  registers)
    check "start: fuseproof says where its comparison starts" 'grep -q "from step [1-9][0-9]*, where the stimulus has defined both sides" start.log'
    check "inreg: the final PLA has input registers" 'grep -q "a\.QI" inreg/final.pla'
    check "invbit: vhsyn puts the register on an active-low pin" 'grep -q "^#\$ NODE_PINS .* q_2- " invbit/invbit.pla'
    check "invbitft: the active-low pin's register is a T register of its polarity" \
      'grep -qE "^\.ob .*q_2\.T-" invbitft/final.pla'
    check "splitreg: the node S_2 took the register r over" \
      'grep -qE "^\.ob .*S_2\.D" splitreg/final.pla && ! grep -qE "^\.ob .* r\." splitreg/final.pla'
    # h matches by name, so the chain's proof is combinational: the
    # sequential one starts from the power-up state.
    verdict=$(cd orreg && vhdlproof.py orreg.vif --keep vhdlproof --seq -- -r final.pla 2>&1); status=$?
    check "orreg: the final, sequentially from the power-up state ($verdict)" '[ $status -eq 0 ]'
    verdict=$(cd splitreg && placec splitreg.pla -- -r final.pla 2>&1); status=$?
    check "splitreg: vhsyn's PLA = the final ($verdict)" '[ $status -eq 0 ]'
    # The final PLAs with q_0 turned, and their fuse maps (proven with the
    # changed copies): without a reset the proofs of the final PLA and of
    # the fuse map find q_0's power-up state; with the reset the formal
    # proof holds (it takes q_0 from the reset) and the simulation, from
    # power-up before the reset, finds it.
    verdict=$(cd powerup && vhdlproof.py powerup.vif --keep vhdlproof -- -r turned.pla 2>&1); status=$?
    check "powerup: the turned final differs at power-up ($verdict)" \
      '[ $status -eq 1 ] && [ "$verdict" = "differs at power-up: q_0 is 0 in the VHDL, 1 in the PLA" ]'
    verdict=$(cd powerrst && vhdlproof.py powerrst.vif --keep vhdlproof -- -r turned.pla 2>&1); status=$?
    check "powerrst: the turned final with its reset is equivalent ($verdict)" '[ $status -eq 0 ]'
    check "powerup: the turned fuse map differs at power-up ($(grep "^powerup: " changed.txt))" \
      'grep -q "^powerup: differs at power-up: q_0 is 0 in the VHDL, 1 in the fuse map (step 0); the same" changed.txt'
    # The simulation compares from power-up, before any reset: with the
    # reset too, q_0 starts apart.
    check "powerrst: the turned fuse map with its reset differs at power-up ($(grep "^powerrst: " changed.txt))" \
      'grep -q "^powerrst: differs at power-up: q_0 is 0 in the VHDL, 1 in the fuse map (step 0); the same" changed.txt'
    # chainrun on them as its own run's files: a bare difference, and where
    # eqtune's report says so, its warning; a warning of another register
    # changes nothing.
    cd powerup
    cp turned.pla final.pla && cp turned.jed powerup.jed
    echo "Warning: The power-up state of register q_1 differs from the design's." >> eqtune.r1
    chainrun --proofs powerup > unwarned.log 2>&1; status=$?
    check "powerup: chainrun, a warning of q_1: status 1, two proofs differ at power-up ($(grep -c "differs at power-up: q_0" unwarned.log))" \
      '[ $status -eq 1 ] && [ $(grep -c "differs at power-up: q_0 is 0 in the VHDL, 1 in the" unwarned.log) -eq 2 ]'
    echo "Warning: The power-up state of register q_0 differs from the design's." >> eqtune.r1
    chainrun --proofs powerup > warned.log 2>&1; status=$?
    check "powerup: chainrun, eqtune's warning of q_0: status 0, its warning said twice ($(cat warned.log))" \
      '[ $status -eq 0 ] && [ $(grep -c "  differs at power-up, as warned: q_0 is 0 in the VHDL, 1 in the .*; eqtune warned: \"The power-up state of register q_0 differs from the design.s.\"$" warned.log) -eq 2 ] && [ $(held_proofs warned.log) -eq 4 ]'
    # A latch's warnings read so too: vhsyn's W541 in its report, eqtune's
    # of a latch built from logic.
    sed -i '/power-up state of register q_0/d' eqtune.r1
    cp powerup.rpt powerup.rpt.kept
    echo "vhsyn:  powerup:  Warning: (W541) The latch 'q_0' is a loop of logic, which the device starts unknown: it does not start at its start value." >> powerup.rpt
    chainrun --proofs powerup > w541.log 2>&1; status=$?
    check "powerup: chainrun, vhsyn's W541 of q_0: status 0, its warning said twice ($(cat w541.log))" \
      '[ $status -eq 0 ] && [ $(grep -c "  differs at power-up, as warned: q_0 is 0 in the VHDL, 1 in the .*; vhsyn warned: \"The latch .q_0. is a loop of logic, .*start value.\"$" w541.log) -eq 2 ]'
    mv powerup.rpt.kept powerup.rpt
    echo "Warning: The power-up state of latch q_0 is not held: the device builds it from logic that feeds its own value back, which starts unknown." >> eqtune.r1
    chainrun --proofs powerup > latch.log 2>&1; status=$?
    check "powerup: chainrun, eqtune's warning of latch q_0: status 0, its warning said twice ($(cat latch.log))" \
      '[ $status -eq 0 ] && [ $(grep -c "  differs at power-up, as warned: q_0 is 0 in the VHDL, 1 in the .*; eqtune warned: \"The power-up state of latch q_0 is not held: .*starts unknown.\"$" latch.log) -eq 2 ]'
    cd ..
    # The registered equality: the chain's proofs hold from power-up (the
    # fuse map from its first step).
    check "eqreg: the register loads one term of the node S_1, two macrocells, the fuse map from power-up" \
      'grep -qE "^\.ob .*S_1" eqreg/final.pla && grep -qE "^ *S_1:16  eq\.C:1  eq\.D:1$" eqreg.log &&
       grep -qE "macrocells used +2 of" eqreg.log && grep -qE "fuse map, simulated +equivalent \(.*from power-up\)" eqreg.log'
    # The register of q_2 as a T and as a J-K register, written by hand into
    # vhsyn's PLA (NAME.pla), and changed in one row (NAME_x.pla).
    python3 - invbit/invbit.pla <<'P' || bad "invbit: the T and J-K files"
import sys
text = open(sys.argv[1]).read()
d = ".i 1\n.o 1\n.ilb d_2 \n.ob q_2.d \n.phase  1\n.type f\n.p 1         \n1 1\n.e\n"
assert d in text, "no q_2.d section"
forms = {"toggle": ".i 2\n.o 1\n.ilb d_2 q_2.Q\n.ob q_2.t\n.phase 1\n.type f\n.p 2\n%s 1\n01 1\n.e\n",
         "jk": ".i 1\n.o 2\n.ilb d_2\n.ob q_2.j q_2.k\n.phase 11\n.type f\n.p 2\n1 10\n0 %s\n.e\n"}
for name, form in forms.items():
    for suffix, row in (("", "10" if name == "toggle" else "01"), ("_x", "11" if name == "toggle" else "10")):
        open("invbit/%s%s.pla" % (name, suffix), "w").write(text.replace(d, form % row))
P
    for f in toggle jk; do
      verdict=$(cd invbit && vhdlproof.py invbit.vif --keep vhdlproof -- $f.pla 2>&1); status=$?
      check "invbit: the $f form on the active-low pin is proven ($verdict)" '[ $status -eq 0 ]'
      verdict=$(cd invbit && vhdlproof.py invbit.vif --keep vhdlproof -- ${f}_x.pla 2>&1); status=$?
      check "invbit: the $f form changed in one row differs ($verdict)" \
        '[ $status -eq 1 ] && [ "${verdict#differs}" != "$verdict" ]'
    done
    ;;
esac
finish
