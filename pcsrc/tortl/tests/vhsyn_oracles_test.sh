#!/usr/bin/env bash
# End-to-end oracles of state encoding and latch synthesis through whole
# vhsyn runs.  A state machine for the K826, in the sequential and one-hot
# encodings: the PLA, clocked from reset through input sequences
# (pla_sim.py), must give the outputs that ghdl gives for a hand-written
# VHDL reference of the machine.  A latch written as logic for the K826 at
# -o2 becomes a dsrlch (none with -yl), and the latch trace file's
# "XOR_<n> = ORI_<n> ^ VER_<n>;" lines are proven 0 by truth tables.
. "${ZYRA_SOURCE_DIR:?}/tests/support/script_lib.sh"
require vhsyn
require mkvif
require ghdl
require python3
here="$src/pcsrc/tortl/tests"

# ---- the state machine ----
# fsm_recipe ENCODING: four states; y and z decode the state (so the trace
# shows the state path); rst puts the machine into idle.  (The outputs
# written under a machine's states and transitions are not synthesized; see
# the disabled check below.)
fsm_recipe() {
  cat <<R
design fsm
type phase is (idle, run, hold, stop)
attribute state_encoding of phase : type is $1
entity k826
port clk, rst, go, halt : in bit
port y, z : out bit
attribute order_code of k826 : entity is "KV2K826-143JC"
$(pins clk:1 rst:2 go:3 halt:4 y:7 z:8)
end k826
architecture rtl of k826
signal st : phase
begin
y <= (st = run) or (st = stop)
z <= (st = hold) or (st = stop)
process fsm (clk, rst)
clause
branch rst = '1'
st <= idle
clock clk = '1'
machine st
state idle
goto run when go = '1'
state run
goto hold when halt = '1'
goto stop when go = '0' and halt = '0'
state hold
goto run when halt = '0' and go = '1'
goto idle when halt = '0' and go = '0'
state stop
goto idle when go = '1'
end machine
end clause
end process
end rtl
R
}

# The reference, written from the recipe: the same machine in VHDL.
cat > ref.vhd <<'V'
entity fsm_ref is
  port (clk, rst, go, halt : in bit; y, z : out bit);
end fsm_ref;
architecture ref of fsm_ref is
  type phase is (idle, run, hold, stop);
  signal st : phase;
begin
  y <= '1' when st = run or st = stop else '0';
  z <= '1' when st = hold or st = stop else '0';
  process (clk, rst)
  begin
    if rst = '1' then
      st <= idle;
    elsif clk'event and clk = '1' then
      case st is
        when idle =>
          if go = '1' then st <= run; end if;
        when run =>
          if halt = '1' then st <= hold;
          elsif go = '0' and halt = '0' then st <= stop; end if;
        when hold =>
          if halt = '0' and go = '1' then st <= run;
          elsif halt = '0' and go = '0' then st <= idle; end if;
        when stop =>
          if go = '1' then st <= idle; end if;
      end case;
    end if;
  end process;
end ref;
V
# Input sequences from reset: every pair of go and halt from every state
# is reached by a long seeded random walk, with resets now and then.
python3 - <<'P'
import random
r = random.Random(39)
lines = ["rst=1 go=0 halt=0"]
for k in range(400):
    rst = 1 if r.random() < 0.03 else 0
    lines.append("rst=%d go=%d halt=%d" % (rst, r.randint(0, 1), r.randint(0, 1)))
open("seq.txt", "w").write("\n".join(lines) + "\n")
vec = ", ".join('"%s%s%s"' % tuple(w.split("=")[1] for w in l.split()) for l in lines)
open("tb.vhd", "w").write("""use std.textio.all;
entity tb is end tb;
architecture sim of tb is
  type steps is array (natural range <>) of bit_vector(0 to 2);
  constant seq : steps := (%s);
  signal clk, rst, go, halt, y, z : bit;
begin
  dut : entity work.fsm_ref port map (clk, rst, go, halt, y, z);
  process
    variable l : line;
  begin
    for i in seq'range loop
      rst <= seq(i)(0); go <= seq(i)(1); halt <= seq(i)(2);
      wait for 1 ns;
      if seq(i)(0) = '0' then clk <= '1'; end if;
      wait for 1 ns;
      write(l, bit'image(y)(2) & ' ' & bit'image(z)(2));
      writeline(output, l);
      clk <= '0'; rst <= '0';
      wait for 1 ns;
    end loop;
    wait;
  end process;
end sim;
""" % vec)
P
mkdir ghdlwork
ghdl -a --workdir=ghdlwork ref.vhd tb.vhd > ghdl.txt 2>&1 \
  && ghdl -e --workdir=ghdlwork tb >> ghdl.txt 2>&1 \
  && ghdl -r --workdir=ghdlwork tb > ref_trace.txt 2>> ghdl.txt
check "ghdl: the reference simulates ($(tail -1 ghdl.txt))" '[ $(wc -l < ref_trace.txt) -eq 401 ]'
# The reference reaches every state (y z).
check "ghdl: the walk visits every state" '[ $(sort -u ref_trace.txt | wc -l) -eq 4 ]'

# name encoding-number
for enc in sequential:0:sequential one_hot_zero:1:one-hot\ zero-state one_hot_one:2:one-hot\ one-state gray:3:gray; do
  name=${enc%%:*} code=${enc#*:} report=${enc#*:*:}
  fsm_recipe ${code%%:*} > fsm.recipe
  rm -f fsm.pla
  mkvif fsm.recipe fsm.vif || bad "mkvif $name"
  vhsyn fsm -q > run_$name.txt 2>&1; status=$?
  check "$name: status 0 (got $status)" '[ $status -eq 0 ] && [ -s fsm.pla ]'
  check "$name: the encoding report" 'grep -q "State encoding ($report) for .st. is:" fsm.rpt'
  cp fsm.pla fsm_$name.pla
  python3 "$here/pla_sim.py" fsm.pla clk rst y,z seq.txt > pla_trace_$name.txt 2> sim_$name.txt
  check "$name: the PLA clocks like the reference ($(cat sim_$name.txt; diff ref_trace.txt pla_trace_$name.txt | head -2 | tr '\n' ' '))" \
    'cmp -s ref_trace.txt pla_trace_$name.txt'
done

# Disabled: the statements written under a machine's states and
# transitions (mkvif's outputs of "state" and "goto") make no logic in a
# vhsyn run: the state graph translation builds only the next-state logic
# (no code reads State_node/Transition_node outputs), so a port assigned
# only there is dropped without a message (no logic, no pin in the PLA).
# Enable once the outputs are synthesized.
# (ZYRA_STATE_OUTPUTS=1 runs it: w, written '1' in state run, is missing.)
if [ -n "${ZYRA_STATE_OUTPUTS:-}" ]; then
  fsm_recipe 0 | sed -e 's/^port y, z : out bit$/port y, z, w : out bit/' -e '/^state run$/a w <= '"'1'" \
    -e '/pin_numbers of z /a attribute pin_numbers of w : signal is "9"' > fsm.recipe
  mkvif fsm.recipe fsm.vif || bad "mkvif state outputs"
  vhsyn fsm -%C -q > /dev/null 2>&1
  check "state outputs: w is synthesized" 'grep -q "^w <= " fsm.vh2 && grep -q " w:9 " fsm.pla'
fi

# ---- the latch ----
cat > lat.recipe <<R
design lat
entity k826
port e, d : in bit
port q : out bit
attribute order_code of k826 : entity is "KV2K826-143JC"
$(pins e:2 d:3 q:7)
end k826
architecture rtl of k826
begin
q <= (e and d) or (not e and q)
end rtl
R
mkvif lat.recipe lat.vif || bad "mkvif lat"
ZYRA_LATCH_DEBUG=4 vhsyn lat -o2 -%C -q > lat_run.txt 2>&1; status=$?
check "latch: status 0 (got $status)" '[ $status -eq 0 ]'
# The label is the target's name and "B" (qB for q).
check "latch: a dsrlch labelled qB on e and d" 'grep -A1 "^qB:dsrlch" lat.vh2 | grep -q "d=>d, s=>zero, r=>zero, e=>e, q=>q"'
check "latch: no qE or qD signal" '! grep -q "\bq[ED]\b" lat.vh2'
check "latch: its XOR line" 'grep -qx "XOR_q = ORI_q ^ VER_q;" lat.lat'
python3 "$here/lat_prove.py" lat.lat > lat_prove.txt 2>&1
check "latch: every XOR line proven 0 ($(tail -1 lat_prove.txt))" 'grep -q "^[1-9][0-9]* proven 0, 0 not$" lat_prove.txt'
rm -f lat.vh2 lat.lat
vhsyn lat -o2 -yl -%C -q > /dev/null 2>&1; status=$?
check "-yl: status 0 (got $status)" '[ $status -eq 0 ]'
check "-yl: no dsrlch" '[ -s lat.vh2 ] && ! grep -q "dsrlch" lat.vh2'

finish
