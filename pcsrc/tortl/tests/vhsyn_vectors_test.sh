#!/usr/bin/env bash
# Vector ports and signals through whole vhsyn runs for the K826: elements
# assigned and read in clocked and combinational processes, whole-vector
# assignments (clocked, asynchronous, combinational), std_logic_vector, and
# vector ports of component instances.  Oracle: each PLA, clocked through a
# seeded random input sequence (pla_sim.py), must give the outputs that ghdl
# gives for a hand-written VHDL reference of the design (vector_tb.py writes
# both the sequence and the testbench).
. "${ZYRA_SOURCE_DIR:?}/tests/support/script_lib.sh"
require vhsyn
require mkvif
require ghdl-sim
require python3
here="$src/pcsrc/tortl/tests"

# run NAME: mkvif NAME.recipe, vhsyn, the reference NAME.vhd (entity ref,
# ports as in NAME.spec) simulated by ghdl against the PLA.
run() {
  local name=$1 status o outs
  mkdir "$name" && cd "$name" || return
  mkvif ../$name.recipe $name.vif > mkvif.txt 2>&1 || bad "$name: mkvif ($(cat mkvif.txt))"
  vhsyn $name -q -%C > run.txt 2>&1; status=$?
  check "$name: status 0 ($(grep -v W477 run.txt | tail -1))" '[ $status -eq 0 ] && [ -s $name.pla ]'
  python3 "$here/vector_tb.py" ../$name.spec 43 200
  # A register's output is NAME.q in the simulation.
  outs=$(while read -r o; do
    if grep -q "^\.ob.* $o\.d\b" $name.pla; then echo "$o.q"; else echo "$o"; fi
  done < outs.txt | paste -sd,)
  mkdir ghdlwork
  ghdl-sim -a --workdir=ghdlwork ../$name.vhd tb.vhd > ghdl.txt 2>&1 \
    && ghdl-sim -e --workdir=ghdlwork tb >> ghdl.txt 2>&1 \
    && ghdl-sim -r --workdir=ghdlwork tb > ref_trace.txt 2>> ghdl.txt
  check "$name: ghdl simulates the reference ($(tail -1 ghdl.txt))" '[ $(wc -l < ref_trace.txt) -eq 200 ]'
  python3 "$here/pla_sim.py" $name.pla clk rst "$outs" seq.txt > pla_trace.txt 2> sim.txt
  check "$name: the PLA gives the reference's outputs ($(cat sim.txt; diff ref_trace.txt pla_trace.txt | head -2 | tr '\n' ' '))" \
    'cmp -s ref_trace.txt pla_trace.txt'
  cd ..
}

k826='attribute order_code of k826 : entity is "KV2K826-143JC"'

# ---- elements of a bit_vector port assigned and read in a clocked process,
# two of them set and reset asynchronously; an element read by a
# combinational assignment.
cat > shift.recipe <<R
design shift
entity k826
port clk, rst, d, e : in bit
port q : out bit_vector(3 downto 0)
port y : out bit
$k826
attribute pin_numbers of k826 : entity is "clk:1 rst:2 d:3 e:4 q(0):7 q(1):8 q(2):9 q(3):10 y:11"
end k826
architecture rtl of k826
begin
process sh (clk, rst)
clause
branch rst = '1'
q(0) <= '1'
q(1) <= '0'
clock clk = '1'
q(0) <= d
q(1) <= q(0) xor e
q(2) <= q(1)
q(3) <= q(2) and not e
end clause
end process
y <= q(3) or (q(0) and e)
end rtl
R
cat > shift.spec <<'S'
clock clk
reset rst
in clk : bit
in rst : bit
in d : bit
in e : bit
out q : bit_vector(3 downto 0)
out y : bit
S
cat > shift.vhd <<'V'
entity ref is
  port (clk, rst, d, e : in bit; q : out bit_vector(3 downto 0); y : out bit);
end ref;
architecture ref of ref is
  signal r : bit_vector(3 downto 0);
begin
  process (clk, rst)
  begin
    if rst = '1' then
      r(0) <= '1';
      r(1) <= '0';
    elsif clk'event and clk = '1' then
      r <= (r(2) and not e) & r(1) & (r(0) xor e) & d;
    end if;
  end process;
  q <= r;
  y <= r(3) or (r(0) and e);
end ref;
V
run shift

# ---- std_logic_vector: a whole-vector register and a whole-vector
# asynchronous reset.
cat > slv.recipe <<R
design slv
type std_logic_vector is array (natural range <>) of std_logic
entity k826
port clk, rst, d, e : in std_logic
port q : out std_logic_vector(3 downto 0)
port y : out std_logic
$k826
attribute pin_numbers of k826 : entity is "clk:1 rst:2 d:3 e:4 q(0):7 q(1):8 q(2):9 q(3):10 y:11"
end k826
architecture rtl of k826
begin
process p (clk, rst)
clause
branch rst = '1'
q <= "1010"
clock clk = '1'
q <= (q(2) xor e, q(1), q(0), d)
end clause
end process
y <= q(3) and not q(0)
end rtl
R
cat > slv.spec <<'S'
ieee
clock clk
reset rst
in clk : std_logic
in rst : std_logic
in d : std_logic
in e : std_logic
out q : std_logic_vector(3 downto 0)
out y : std_logic
S
cat > slv.vhd <<'V'
library ieee;
use ieee.std_logic_1164.all;
entity ref is
  port (clk, rst, d, e : in std_logic; q : out std_logic_vector(3 downto 0); y : out std_logic);
end ref;
architecture ref of ref is
  signal r : std_logic_vector(3 downto 0);
begin
  process (clk, rst)
  begin
    if rst = '1' then
      r <= "1010";
    elsif rising_edge(clk) then
      r <= (r(2) xor e) & r(1) & r(0) & d;
    end if;
  end process;
  q <= r;
  y <= r(3) and not r(0);
end ref;
V
run slv

# ---- a vector signal assigned by element in a combinational process; a
# whole-vector combinational assignment to a port.
cat > comb.recipe <<R
design comb
entity k826
port a, b, c : in bit
port y : out bit_vector(2 downto 0)
port z : out bit
$k826
attribute pin_numbers of k826 : entity is "a:2 b:3 c:4 y(0):7 y(1):8 y(2):9 z:10"
end k826
architecture rtl of k826
signal s : bit_vector(2 downto 0)
begin
process p (a, b, c)
s(0) <= a and b
s(1) <= a or c
s(2) <= b xor c
end process
y <= (s(0), s(2), s(1))
z <= s(0) or (s(1) and s(2))
end rtl
R
cat > comb.spec <<'S'
in a : bit
in b : bit
in c : bit
out y : bit_vector(2 downto 0)
out z : bit
S
cat > comb.vhd <<'V'
entity ref is
  port (a, b, c : in bit; y : out bit_vector(2 downto 0); z : out bit);
end ref;
architecture ref of ref is
  signal s : bit_vector(2 downto 0);
begin
  s(0) <= a and b;
  s(1) <= a or c;
  s(2) <= b xor c;
  y <= s(0) & s(2) & s(1);
  z <= s(0) or (s(1) and s(2));
end ref;
V
run comb

# ---- vector ports of two component instances: inside, a vector signal
# assigned by element in a clocked process and forced as a whole under a
# condition that is not a plain signal (so its set and reset signals are
# made: "%sS", "%sR"), and the vector OUT port registered as a whole.
cat > inst.recipe <<R
design inst
entity cell
port clk, rst, e : in bit
port a : in bit_vector(1 downto 0)
port q : out bit_vector(1 downto 0)
end cell
architecture rtl of cell
signal t : bit_vector(1 downto 0)
begin
process p (clk, rst, e)
clause
branch rst = '1' and e = '1'
t <= "01"
clock clk = '1'
t(0) <= a(1) xor t(1)
t(1) <= a(0) and not t(0)
end clause
end process
process r (clk)
clause
clock clk = '1'
q <= (t(0), a(0) or t(1))
end clause
end process
end rtl
entity k826
port clk, rst, e : in bit
port d : in bit_vector(3 downto 0)
port y : out bit_vector(3 downto 0)
$k826
attribute pin_numbers of k826 : entity is "clk:1 rst:2 e:11 d(0):3 d(1):4 d(2):5 d(3):6 y(0):7 y(1):8 y(2):9 y(3):10"
end k826
architecture top of k826
component cell
port clk, rst, e : in bit
port a : in bit_vector(1 downto 0)
port q : out bit_vector(1 downto 0)
end cell
signal a1, a2, q1, q2 : bit_vector(1 downto 0)
begin
a1 <= (d(1), d(0))
a2 <= (d(3), d(2))
u1 : cell port map (clk => clk, rst => rst, e => e, a => a1, q => q1)
u2 : cell port map (clk, rst, e, a2, q2)
y <= (q2(1), q2(0), q1(1), q1(0))
end top
R
cat > inst.spec <<'S'
clock clk
reset rst
in clk : bit
in rst : bit
in e : bit
in d : bit_vector(3 downto 0)
out y : bit_vector(3 downto 0)
S
cat > inst.vhd <<'V'
entity cell is
  port (clk, rst, e : in bit; a : in bit_vector(1 downto 0); q : out bit_vector(1 downto 0));
end cell;
architecture rtl of cell is
  signal t : bit_vector(1 downto 0);
begin
  process (clk, rst, e)
  begin
    if rst = '1' and e = '1' then
      t <= "01";
    elsif clk'event and clk = '1' then
      t(0) <= a(1) xor t(1);
      t(1) <= a(0) and not t(0);
    end if;
  end process;
  process (clk)
  begin
    if clk'event and clk = '1' then
      q <= t(0) & (a(0) or t(1));
    end if;
  end process;
end rtl;
entity ref is
  port (clk, rst, e : in bit; d : in bit_vector(3 downto 0); y : out bit_vector(3 downto 0));
end ref;
architecture ref of ref is
  signal q1, q2 : bit_vector(1 downto 0);
begin
  u1 : entity work.cell port map (clk, rst, e, d(1 downto 0), q1);
  u2 : entity work.cell port map (clk, rst, e, d(3 downto 2), q2);
  y <= q2 & q1;
end ref;
V
run inst
# The set and reset signals carry the instance path once.
check "inst: u1_t_0S and u2_t_1R, named once by their instance" \
  'grep -q "^SIGNAL u1_t_0S : bit;" inst/inst.vh2 && grep -q "^SIGNAL u2_t_1R : bit;" inst/inst.vh2'
check "inst: no name carries an instance path twice" '! grep -Eq "u([12])_u\1_" inst/inst.vh2'


# ---- arithmetic and ordering: the leftmost element is the most significant
# whatever the index direction; a string literal operand reads leftmost
# first, an integer literal is a number.  Counters on a "downto" and a "to"
# vector (asynchronous reset), the second counting by a string literal.
cat > count.recipe <<R
design count
entity k826
port clk, rst : in bit
port q : out bit_vector(3 downto 0)
port r : out bit_vector(0 to 3)
$k826
attribute pin_numbers of k826 : entity is "clk:1 rst:2 q(0):7 q(1):8 q(2):9 q(3):10 r(0):11 r(1):12 r(2):13 r(3):24"
end k826
architecture rtl of k826
begin
process p (clk, rst)
clause
branch rst = '1'
q <= "0000"
r <= "0000"
clock clk = '1'
q <= q + 1
r <= r + "0011"
end clause
end process
end rtl
R
cat > count.spec <<'S'
clock clk
reset rst
in clk : bit
in rst : bit
out q : bit_vector(3 downto 0)
out r : bit_vector(0 to 3)
S
cat > count.vhd <<'V'
library ieee;
use ieee.numeric_bit.all;
entity ref is
  port (clk, rst : in bit; q : out bit_vector(3 downto 0); r : out bit_vector(0 to 3));
end ref;
architecture ref of ref is
  signal cq : unsigned(3 downto 0);
  signal cr : unsigned(0 to 3);
begin
  process (clk, rst)
  begin
    if rst = '1' then
      cq <= "0000";
      cr <= "0000";
    elsif clk'event and clk = '1' then
      cq <= cq + 1;
      cr <= cr + unsigned'("0011");
    end if;
  end process;
  q <= bit_vector(cq);
  r <= bit_vector(cr);
end ref;
V
run count

# ---- combinational: an adder and a subtractor of two "downto" vectors, the
# orderings a < b and a >= "011", equality with an integer, and an adder on
# "to" vectors.
cat > addcmp.recipe <<R
design addcmp
entity k826
port a, b : in bit_vector(2 downto 0)
port c : in bit_vector(0 to 2)
port s, d : out bit_vector(2 downto 0)
port t : out bit_vector(0 to 2)
port lt, ge, eq : out bit
$k826
attribute pin_numbers of k826 : entity is "a(0):2 a(1):3 a(2):4 b(0):5 b(1):6 b(2):7 c(0):8 c(1):9 c(2):10 s(0):11 s(1):12 s(2):13 d(0):24 d(1):25 d(2):26 t(0):27 t(1):44 t(2):17 lt:18 ge:19 eq:20"
end k826
architecture rtl of k826
begin
s <= a + b
d <= a - b
t <= c + 3
lt <= a < b
ge <= a >= "011"
eq <= b = 6
end rtl
R
cat > addcmp.spec <<'S'
in a : bit_vector(2 downto 0)
in b : bit_vector(2 downto 0)
in c : bit_vector(0 to 2)
out s : bit_vector(2 downto 0)
out d : bit_vector(2 downto 0)
out t : bit_vector(0 to 2)
out lt : bit
out ge : bit
out eq : bit
S
cat > addcmp.vhd <<'V'
library ieee;
use ieee.numeric_bit.all;
entity ref is
  port (a, b : in bit_vector(2 downto 0); c : in bit_vector(0 to 2);
        s, d : out bit_vector(2 downto 0); t : out bit_vector(0 to 2); lt, ge, eq : out bit);
end ref;
architecture ref of ref is
begin
  s <= bit_vector(unsigned(a) + unsigned(b));
  d <= bit_vector(unsigned(a) - unsigned(b));
  t <= bit_vector(unsigned(c) + 3);
  lt <= '1' when a < b else '0';
  ge <= '1' when a >= "011" else '0';
  eq <= '1' when unsigned(b) = 6 else '0';
end ref;
V
run addcmp

finish
