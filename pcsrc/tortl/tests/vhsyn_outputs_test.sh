#!/usr/bin/env bash
# The staged vhsyn end to end on mkvif designs: registers, three-state
# outputs and the outputs of the RTL synthesizer (the PLA file, the .vh2
# model, the equation-size listing, the console listing). Oracles: ghdl
# analyses and simulates the .vh2 model against the design's own logic,
# eqtune reads every PLA written for a device of pld.opt, and berkeley-abc
# (placec) proves the PLA equal to a hand-written one and eqtune's output
# equal to its input.
. "${ZYRA_SOURCE_DIR:?}/tests/support/script_lib.sh"
require vhsyn
require mkvif
require eqtune
require placec
require ghdl
require ghdl-sim
here="$src/pcsrc/tortl/tests"

# The ports of both fixtures: clk, rst, a, b, en in; q, r, z, y out.
ports() {
  cat <<R
port clk, rst, a, b, en : in bit
port q, r, z, y : out bit
$(pins clk:1 rst:2 a:3 b:4 en:5 q:$1 r:$2 z:$3 y:$4)
R
}
# q: a register with a reset and no set; r: one with neither; z: logic;
# y: a three-state output under en.
body() {
  cat <<'R'
begin
process regs (clk, rst)
clause
branch rst = '1'
q <= '0'
clock clk = '1'
q <= a xor b
r <= a and b
end clause
end process
y <= a enable en
z <= (a and b) or (not a and en)
end rtl
R
}

# ---- a design for the K77Q65 (device code 2) ----
{ echo "design top"; echo "entity k77q65"; ports 14 15 16 17; echo "end k77q65"
  echo "architecture rtl of k77q65"; body; } > top.recipe
mkvif top.recipe top.vif || bad "mkvif top"
# NOALIAS keeps the wires of the buffer and the drivers in sight.
NOALIAS=1 vhsyn top -%C -%P > console.txt 2>&1; status=$?
check "K77Q65: status 0 (got $status)" '[ $status -eq 0 ]'
check "K77Q65: top.pla in the current directory" '[ -s top.pla ]'
check "K77Q65: nodes created" 'grep -Eq "^Created [0-9]+ PLD nodes\.$" top.rpt'
check "K77Q65: no errors" 'grep -qx "vhsyn:  No errors." top.rpt'
check "K77Q65: PLA names the device" 'grep -qx "#\$ DEVICE K77Q65" top.pla'
# The model.
check ".vh2: first lines" '[ "$(head -4 top.vh2)" = "$(printf -- "--\n--\tConversion of top to vh2:\n--\n--\tVantrel Semiconductor - ZYRA2 Version 4 IR x66a")" ]'
check ".vh2: date line" 'sed -n 5p top.vh2 | grep -Eq "^--	[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9:]{8} [0-9]{4}$"'
check ".vh2: context" 'grep -qx "USE work.vantrel.all;" top.vh2 && grep -qx "USE work.rtlpkg.all;" top.vh2'
check ".vh2: two dash lines" '[ $(grep -cx -- "--------------------------------------------------------" top.vh2) -eq 2 ]'
check ".vh2: package line with its blank" 'grep -qx "PACKAGE top_RTL_PKG IS " top.vh2'
check ".vh2: last line" '[ "$(tail -1 top.vh2)" = "END;" ]'
check ".vh2: entity ports" 'grep -q "^		q : OUT bit" top.vh2 && grep -q "^		clk : IN bit" top.vh2'
check ".vh2: the three-state bit port is std_logic" '[ $(grep -c "^		y : OUT std_logic" top.vh2) -eq 2 ]'
check ".vh2: component" 'grep -qx "COMPONENT k77q65_RTL" top.vh2 && grep -qx "END COMPONENT;" top.vh2'
# Registers and the buffer.
check "reset, no set: dsrff with s tied to zero" 'grep -A1 "^q_inst:dsrff" top.vh2 | grep -q "d=>qD, s=>zero, r=>rst_bit, clk=>clk_bit, q=>q"'
check "neither: dff" 'grep -A1 "^r_inst:dff" top.vh2 | grep -q "d=>rD, clk=>clk_bit, q=>r"'
check "three-state port: y_BUF of bufoe" 'grep -A1 "^y_BUF:bufoe" top.vh2 | grep -q "x=>yBX, oe=>en, y=>y"'
check "three-state port: data signal" 'grep -q "^yBX <= " top.vh2'
# The listing.
check "-%P: header" 'grep -q "^--Conversion to RTL:" console.txt'
check "-%P: entity and architecture" 'grep -q "^ENTITY k77q65_RTL IS" console.txt && grep -q "^ARCHITECTURE R_T_L OF k77q65_RTL IS" console.txt'

# ghdl: the model as written analyses with the installed packages,
# elaborates and behaves as the design says, for every input value and
# clock edge (the three-state output y, a bit port, is std_logic in the
# model: 'Z' where disabled).
vhdl="$ZYRA_STAGE/lib/common/vhdl"
cat > tb.vhd <<'V'
library ieee;
use ieee.numeric_bit.all;
use ieee.std_logic_1164.all;
entity tb is end tb;
architecture sim of tb is
  signal clk, rst, a, b, en, q, r, z : bit;
  signal y : std_logic;
begin
  dut : entity work.k77q65_rtl port map (clk, rst, a, b, en, q, r, z, y);
  process
    variable v : bit_vector(2 downto 0);
  begin
    for i in 0 to 7 loop
      v := bit_vector(to_unsigned(i, 3));
      a <= v(0); b <= v(1); en <= v(2);
      wait for 1 ns;
      assert z = ((a and b) or (not a and en)) report "z wrong" severity failure;
      assert (en = '1' and y = to_stdulogic(a)) or (en = '0' and y = 'Z') report "y wrong" severity failure;
      clk <= '1'; wait for 1 ns;
      assert q = (a xor b) report "q wrong" severity failure;
      assert r = (a and b) report "r wrong" severity failure;
      clk <= '0'; wait for 1 ns;
      rst <= '1'; wait for 1 ns;
      assert q = '0' report "q not reset" severity failure;
      assert r = (a and b) report "r reset" severity failure;
      rst <= '0'; wait for 1 ns;
    end loop;
    report "testbench done";
    wait;
  end process;
end sim;
V
mkdir ghdlwork
ghdl-sim -a --std=08 --workdir=ghdlwork "$vhdl/vantrel.vhd" "$vhdl/rtlpkg.vhd" top.vh2 tb.vhd > ghdl.txt 2>&1 \
  && ghdl-sim -e --std=08 --workdir=ghdlwork tb >> ghdl.txt 2>&1 \
  && ghdl-sim -r --std=08 --workdir=ghdlwork tb >> ghdl.txt 2>&1
check "ghdl: the model simulates as designed ($(tail -1 ghdl.txt))" 'grep -q "testbench done" ghdl.txt && ! grep -q "failure" ghdl.txt'

# A buffer port keeps its mode in the model's entity, so that the model may
# read it and its register drive it.
cat > buf.recipe <<R
design buf
entity k77q65
port clk, a : in bit
port q : buffer bit
port y : out bit
$(pins clk:1 a:3 q:14 y:15)
end k77q65
architecture rtl of k77q65
begin
process regs (clk)
clause
clock clk = '1'
q <= q xor a
end clause
end process
y <= not q
end rtl
R
mkvif buf.recipe buf.vif || bad "mkvif buf"
vhsyn buf -%C -q > /dev/null 2>&1 || bad "vhsyn buf"
check "buffer port: its mode in the model" '[ $(grep -c "^		q : BUFFER bit;$" buf.vh2) -eq 2 ]'
mkdir bufwork
ghdl -a --std=08 --workdir=bufwork "$vhdl/vantrel.vhd" "$vhdl/rtlpkg.vhd" buf.vh2 > ghdl.txt 2>&1 &&
  ghdl -e --std=08 --workdir=bufwork k77q65_rtl >> ghdl.txt 2>&1; status=$?
check "buffer port: ghdl takes the model ($(head -1 ghdl.txt))" '[ $status -eq 0 ]'

# -%Q: the equation-size listing next to the PLA.
vhsyn top -%Q -q > /dev/null 2>&1
check "-%Q: top.bl1 written" '[ -s top.bl1 ]'
check "-%Q: size lines" 'grep -qP "^z\t\t:size:size_inv = \t2:2 $" top.bl1 && grep -qP "^qD\t\t:size:size_inv = \t2:2 $" top.bl1'
# r, which the reset does not force, keeps its value under it.
check "-%Q: equations" 'grep -A1 -x "rD = (!rst \* a\*b)" top.bl1 | grep -qx "+ (rst\*r);"'

# PLA groups and commands of the options.
vhsyn top -fbA1 -o0 -fuh -q > /dev/null 2>&1
check "-fbA1: LAB group" 'grep -qx "#\$ GROUP LAB_A1 ALL" top.pla'
check "-o0: NOMIN group" 'grep -qx "#\$ GROUP NOMIN ALL" top.pla'
check "-fuh: the two commands" 'grep -qx "#\$ COMMAND DefaultOE_open_h" top.pla && grep -qx "#\$ COMMAND DefaultOE_open" top.pla'

# A PLA that cannot be written ends the run with the fatal message of the
# cause, and no cut-short file stays.
ln -sf /dev/full top.pla
vhsyn top -q > /dev/null 2>&1; status=$?
check "disk full: status 255 (got $status)" '[ $status -eq 255 ]'
check "disk full: E1502" 'grep -q "(E1502) Can.t write .top.pla.\.  Out of disk space\." top.rpt'
check "disk full: the link to the device stays" '[ -L top.pla ]'

# ---- an internal three-state signal ----
cat > tri.recipe <<R
design tri
entity k77q65
port a, en : in bit
port z : out bit
$(pins a:3 en:5 z:16)
end k77q65
architecture rtl of k77q65
signal t : bit
begin
t <= a enable en
z <= not t
end rtl
R
mkvif tri.recipe tri.vif || bad "mkvif tri"
vhsyn tri -q > /dev/null 2>&1; status=$?
check "internal three-state: status 1 (got $status)" '[ $status -eq 1 ]'
check "internal three-state: E476" 'grep -q "(E476) The internal signal .t." tri.rpt'
check "internal three-state: no PLA" '[ ! -e tri.pla ]'
check "internal three-state: summary" 'grep -qx "Output file not produced." tri.rpt'
# An error in the walk (an enable under a clock edge): with VANTREL_DEBUG
# the model is written all the same, the PLA is not (no device is built).
cat > walk.recipe <<R
design walk
entity k77q65
port clk, a, en : in bit
port q : out bit
$(pins clk:1 a:3 en:5 q:14)
end k77q65
architecture rtl of k77q65
begin
process regs (clk)
clause
clock clk = '1'
q <= a enable en
end clause
end process
end rtl
R
mkvif walk.recipe walk.vif || bad "mkvif walk"
VANTREL_DEBUG=1 vhsyn walk -%C -q > /dev/null 2>&1; status=$?
check "VANTREL_DEBUG: E461 counted (status $status)" '[ $status -eq 1 ] && grep -q "(E461)" walk.rpt'
check "VANTREL_DEBUG: the model" '[ -s walk.vh2 ] && [ "$(tail -1 walk.vh2)" = "END;" ]'
check "VANTREL_DEBUG: no PLA" '[ ! -e walk.pla ]'
vhsyn tri -yt -q > /dev/null 2>&1; status=$?
check "-yt: status 0 (got $status)" '[ $status -eq 0 ]'
check "-yt: note" 'grep -qx "Note:  Synthesized an internal tri-state for .t.\." tri.rpt'
check "-yt: PLA" '[ -s tri.pla ]'

# ---- two three-state drivers of one port, and constant registers ----
# A register that loads its start value is that constant (k, initial value
# '1'); one that loads another (c, which starts at '0') stays a register.
cat > drv.recipe <<R
design drv
entity k826
port clk, ea, eb : in bit
port a, b : in std_logic
port y : out std_logic
port c : out bit
port k : out bit := '1'
attribute order_code of k826 : entity is "KV2K826-143JC"
$(pins clk:1 a:2 b:3 ea:4 eb:5 y:7 c:8 k:9)
end k826
architecture rtl of k826
begin
y <= a enable ea
y <= b enable eb
process regs (clk)
clause
clock clk = '1'
c <= '1'
k <= '1'
end clause
end process
end rtl
R
mkvif drv.recipe drv.vif || bad "mkvif drv"
# NOALIAS and -v0 keep the driver signals that alias detection and
# simplification would fold into y.
NOALIAS=1 vhsyn drv -yt -v0 -%C -%Q -q > /dev/null 2>&1; status=$?
check "two drivers: status 0 (got $status)" '[ $status -eq 0 ]'
check "two drivers: y_DRV0 and y_DRV1" 'grep -q "^y_DRV0 <= " drv.vh2 && grep -q "^y_DRV1 <= " drv.vh2'
check "two drivers: y is their OR" 'grep -Eq "^y = \(y_DRV0\)$" drv.bl1 && grep -Eq "^\+ \(y_DRV1\);$" drv.bl1'
check "constant registers: a flip-flop for c alone" 'grep -q "^c_inst:dff" drv.vh2 && ! grep -q "^k_inst:" drv.vh2'
cat > drv_expected.pla <<'P'
#$ DEVICE k826
#$ PACKAGE KV2K826-143JC
#$ NODE_PINS 8 clk:1 a:2 b:3 ea:4 eb:5 y:7 c:8 k:9
.i 5
.o 4
.ilb clk a b ea eb
.ob y c.d c.c k
.p 4
-1-1- 1000
--1-1 1000
----- 0101
1---- 0010
.e
P
check "two drivers and a constant: PLA proven (placec)" 'placec drv.pla -- drv_expected.pla > placec.txt 2>&1'
vhsyn drv -q > /dev/null 2>&1; status=$?
check "two drivers without -yt: E446" '[ $status -ne 0 ] && grep -q "(E446)" drv.rpt'

# ---- drivers that cannot be resolved: one recipe body per message ----
# (name, options, message, the architecture's statements; y is std_logic,
# so resolved, unless the case says bit)
driver_case() {
  local name=$1 options=$2 message=$3 ytype=$4 statements=$5
  { echo "design $name"; echo "entity k77q65"
    echo "port clk, a, b, ea, eb : in bit"; echo "port y : out $ytype"
    pins clk:1 y:14
    echo "end k77q65"; echo "architecture rtl of k77q65"
    echo "component mybuf"; echo "port a : in bit"; echo "port y : out std_logic"; echo "end mybuf"
    echo "attribute atomic_rtl of mybuf : component is buf_rtl"
    echo "begin"; printf '%b\n' "$statements"; echo "end rtl"; } > $name.recipe
  mkvif $name.recipe $name.vif || bad "mkvif $name"
  vhsyn $name $options -q > /dev/null 2>&1; status=$?
  check "$name: $message (status $status)" '[ $status -ne 0 ] && grep -q "($message)" $name.rpt && [ ! -e $name.pla ]'
}
driver_case unresolved "" E443 bit 'y <= a\ny <= b'
driver_case clocked "" E463 std_logic 'process p (clk)\nclause\nclock clk = '"'1'"'\ny <= a\nend clause\nend process\ny <= b'
driver_case mixed -yt E447 std_logic 'y <= a enable ea\nu1 : mybuf port map (a => b, y => y)'
driver_case some -yt E437 std_logic 'y <= a enable ea\ny <= b'

# ---- output ports that nothing drives ----
# Each keeps its default value, as VHDL gives it: z ('0' of bit), o and t
# (their initial values '1'), v (its initial value "10", element by
# element); s (std_logic's 'U') has no boolean value and stays out.  Each
# is named by a warning.
cat > und.recipe <<R
design und
entity k826
port a, b : in bit
port y, z : out bit
port o : out bit := '1'
port s : out std_logic
port t : out std_logic := '1'
port v : out bit_vector(1 downto 0) := "10"
attribute order_code of k826 : entity is "KV2K826-143JC"
attribute pin_numbers of k826 : entity is "a:2 b:3 y:7 z:8 o:9 s:10 t:11 v(1):12 v(0):13"
end k826
architecture rtl of k826
begin
y <= a and b
end rtl
R
mkvif und.recipe und.vif || bad "mkvif und"
vhsyn und -q > und_run.txt 2>&1; status=$?
check "undriven outputs: status 0 (got $status)" '[ $status -eq 0 ] && [ -s und.pla ]'
for w in "z:'0'" "o:'1'" "t:'1'" "v(1):'1'" "v(0):'0'"; do
  check "undriven outputs: ${w%%:*} driven with ${w#*:}, warned" \
    'grep -qF "(W478) Nothing drives the output port '"'${w%%:*}'; it is driven with its default value ${w#*:}."'" und.rpt'
done
check "undriven outputs: s warned and left out" \
  'grep -qF "(W479) Nothing drives the output port '"'s'"'" und.rpt && ! grep -q "\bs:10\b" und.pla'
cat > und_expected.pla <<'P'
#$ DEVICE k826
#$ PACKAGE KV2K826-143JC
#$ NODE_PINS 8 a:2 b:3 y:7 z:8 o:9 t:11 v_1:12 v_0:13
.i 2
.o 6
.ilb a b
.ob y z o t v_1 v_0
.p 2
11 100000
-- 001110
.e
P
check "undriven outputs: PLA proven equal to the defaults (placec)" 'placec und.pla -- und_expected.pla > placec.txt 2>&1'

# Arrays of integers and of enumerations that nothing drives (ports the
# proofs' testbenches do not drive): each element its value's bits (two's
# complement, element k of NAME_i_IBV bit k) or its literal's code (red
# "00", green "01", blue "10", character k the bit NAME_i_SBV_k), named
# once per element with its value.
cat > unda.recipe <<R
design unda
type col is (red, green, blue)
type ia is array (0 to 1) of integer range -2 to 1
type ea is array (0 to 1) of col
entity k826
port a : in bit
port y : out bit
port m : out ia
port n : out ia := (1, -1)
port c : out ea
port d : out ea := (blue, green)
attribute order_code of k826 : entity is "KV2K826-143JC"
attribute pin_numbers of k826 : entity is "a:2 y:3"
end k826
architecture rtl of k826
begin
y <= a
end rtl
R
mkvif unda.recipe unda.vif || bad "mkvif unda"
vhsyn unda -q > /dev/null 2>&1; status=$?
check "undriven arrays: status 0 (got $status)" '[ $status -eq 0 ] && [ -s unda.pla ]'
for w in "m(0):-2" "n(0):1" "n(1):-1" "c(1):red" "d(0):blue" "d(1):green"; do
  check "undriven arrays: ${w%%:*} driven with ${w#*:}, warned" \
    'grep -qF "(W478) Nothing drives the output port '"'${w%%:*}'; it is driven with its default value ${w#*:}."'" unda.rpt'
done
cat > unda_expected.pla <<'P'
#$ DEVICE k826
#$ PACKAGE KV2K826-143JC
#$ PINS 2 a:2 y:3
#$ NODE_PINS 20 m_0_IBV_0 m_0_IBV_1 m_0_IBV_2 m_1_IBV_0 m_1_IBV_1 m_1_IBV_2 n_0_IBV_0 n_0_IBV_1 n_0_IBV_2
n_1_IBV_0 n_1_IBV_1 n_1_IBV_2 c_0_SBV_0 c_0_SBV_1 c_1_SBV_0 c_1_SBV_1 d_0_SBV_0 d_0_SBV_1 d_1_SBV_0 d_1_SBV_1
.i 1
.o 21
.ilb a
.ob y m_0_IBV_0 m_0_IBV_1 m_0_IBV_2 m_1_IBV_0 m_1_IBV_1 m_1_IBV_2 n_0_IBV_0 n_0_IBV_1 n_0_IBV_2 n_1_IBV_0 n_1_IBV_1 n_1_IBV_2 c_0_SBV_0 c_0_SBV_1 c_1_SBV_0 c_1_SBV_1 d_0_SBV_0 d_0_SBV_1 d_1_SBV_0 d_1_SBV_1
.p 2
1 100000000000000000000
- 001101110011100001001
.e
P
check "undriven arrays: PLA proven equal to the defaults (placec)" 'placec unda.pla -- unda_expected.pla > placec_unda.txt 2>&1'

# ---- the shared 82x device named bare: W477 only where no order code
# names the part ----
for name in bare k; do
  { echo "design $name"; echo "entity k826"; ports 7 8 9 10
    [ $name = k ] && echo 'attribute order_code of k826 : entity is "KV2K826-143JC"'
    echo "end k826"; echo "architecture rtl of k826"; body; } > $name.recipe
  mkvif $name.recipe $name.vif || bad "mkvif $name"
  vhsyn $name -q > /dev/null 2>&1; status=$?
  check "K826 ($name): status 0 (got $status)" '[ $status -eq 0 ]'
done
check "K826 without an order code: W477" 'grep -q "(W477) The device name .k826. stands for several parts" bare.rpt'
check "K826 with an order code: no W477" '! grep -q "(W477)" k.rpt'
check "K826: DEVICE and PACKAGE lines" 'grep -qx "#\$ DEVICE k826" k.pla && grep -qx "#\$ PACKAGE KV2K826-143JC" k.pla'
cat > k_expected.pla <<'P'
#$ DEVICE k826
#$ PACKAGE KV2K826-143JC
#$ NODE_PINS 9 clk:1 rst:2 a:3 b:4 en:5 q:7 r:8 z:9 y:10
.i 3
.o 1
.ilb a b en
.ob z
.p 2
11- 1
0-1 1
.e
.i 2
.o 2
.ilb a en
.ob y y.oe
.p 2
1- 10
-1 01
.e
.i 2
.o 1
.ilb a b
.ob q.d
.p 2
10 1
01 1
.e
.i 4
.o 1
.ilb rst a b r.q
.ob r.d
.p 2
011- 1
1--1 1
.e
.i 2
.o 3
.ilb clk rst
.ob q.c r.c q.ar
.p 2
1- 110
-1 001
.e
P
check "K826: PLA proven equal to the design (placec)" 'placec k.pla -- k_expected.pla > placec.txt 2>&1'
# ---- a start value that synthesis cannot evaluate ----
# Each register without reset starts at its initial value; one read from a
# port has no value to carry: W540 once per object, naming it and the
# value, and the run goes on.
cat > ini.recipe <<R
design ini
entity k826
port clk, a : in bit
port n : in integer range 0 to 7
port y : out bit
port z : out integer range 0 to 7
attribute order_code of k826 : entity is "KV2K826-143JC"
end k826
architecture rtl of k826
signal s : bit := a
signal t : integer range 0 to 7 := n
begin
process p (clk)
clause
clock clk = '1'
s <= a
t <= n
end clause
end process
y <= s
z <= t
end rtl
R
mkvif ini.recipe ini.vif
vhsyn ini -q > /dev/null 2>&1; status=$?
check "unknown start: status 0 (got $status)" '[ $status -eq 0 ] && [ -s ini.pla ]'
check "unknown start: W540 for s and t, once each" \
  '[ "$(grep -c "(W540)" ini.rpt)" -eq 2 ] &&
   grep -q "(W540) The register .s. starts at a, which synthesis cannot evaluate" ini.rpt &&
   grep -q "(W540) The register .t. starts at n, which synthesis cannot evaluate" ini.rpt'

# eqtune reads every PLA written for the device and keeps its function.
for stem in k drv und; do
  rm -f out.pla eq.rpt
  eqtune $stem.pla -out out.pla -path "$data" -rpt eq.rpt -silent > /dev/null 2>&1; status=$?
  check "eqtune reads $stem.pla (status $status)" '[ $status -eq 0 ] && grep -q "Error Count = 0 " eq.rpt'
  check "eqtune keeps $stem.pla's function (placec)" 'placec $stem.pla -- -r out.pla > placec.txt 2>&1'
done

# Record ports with enumeration fields, one of sequential codes and one of
# user codes: each field is pins of its code, in and out (before, an output
# field had none), the PLA proven against one written by hand from the
# report's codes (col: red "00", green "01", blue "10", black "11"; uc as
# its enum_encoding gives it). Every code is a literal's, so none is a
# don't-care.
cp "$here/recenum.recipe" .
cat > recenum_expected.pla <<'P'
#$ DEVICE K828
#$ PACKAGE KV2K828-125JC
#$ NODE_PINS 12 i_cSBV_0 i_cSBV_1 i_uSBV_0 i_uSBV_1 o_cSBV_0 o_cSBV_1 o_uSBV_0 o_uSBV_1 i_b x o_b isr
.i 6
.o 6
.ilb i_cSBV_0 i_cSBV_1 i_uSBV_0 i_uSBV_1 i_b x
.ob o_cSBV_0 o_cSBV_1 o_uSBV_0 o_uSBV_1 o_b isr
.p 6
1----- 100000
-1---- 010000
--1--- 001000
---1-- 000100
----11 000010
0101-- 000001
.e
P
mkvif recenum.recipe recenum.vif || bad "mkvif recenum"
vhsyn recenum -q > out.txt 2>&1; status=$?
check "record enumeration fields: status 0 (got $status)" '[ $status -eq 0 ]'
check "record enumeration fields: no warning" '! grep -q "(W[0-9]*)" recenum.rpt'
check "record enumeration fields: PLA proven (placec)" 'placec recenum.pla -- recenum_expected.pla > placec.txt 2>&1'

# The shipped example runs as the demo runs it.
mkdir example && cp "$src/examples/vhsyn-basic/"* example/
(cd example && ./run > run.txt 2>&1); status=$?
check "example: status 0 (got $status)" '[ $status -eq 0 ]'
check "example: eqtune's output proven" 'grep -q "Networks are equivalent" example/run.txt'

finish
