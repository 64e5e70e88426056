#!/usr/bin/env bash
# End-to-end oracles of state encoding and latch synthesis through whole
# vhsyn runs.  A state machine for the K826 with outputs written under its
# states and transitions, in the sequential, one-hot and gray encodings:
# the PLA, clocked from reset through input sequences (pla_sim.py), must
# give the outputs that ghdl gives for a hand-written VHDL reference of the
# machine.  A latch written as logic for the K826 at
# -o2 becomes a dsrlch (none with -yl), and the latch trace file's
# "XOR_<n> = ORI_<n> ^ VER_<n>;" lines are proven 0 by truth tables.
. "${ZYRA_SOURCE_DIR:?}/tests/support/script_lib.sh"
require vhsyn
require mkvif
require ghdl-sim
require python3
here="$src/pcsrc/tortl/tests"

# ---- the state machine ----
# fsm_recipe ENCODING: four states; y and z decode the state concurrently
# (so the trace shows the state path); rst puts the machine into idle.
# The outputs written under the states and transitions are registers (the
# machine sits under the clock): w (set in run, cleared in hold, kept
# elsewhere) and x ('1' in stop, '0' in every other state) are Moore
# outputs; m ('0' in idle, '1' on idle -> run, kept elsewhere), n (set on
# run -> hold, cleared on hold -> idle) and v ('0' in stop, '1' on
# stop -> idle, so the transition wins over its state) are Mealy outputs.
fsm_recipe() {
  cat <<R
design fsm
type phase is (idle, run, hold, stop)
attribute state_encoding of phase : type is $1
entity k826
port clk, rst, go, halt : in bit
port y, z, w, x, m, n, v : out bit
attribute order_code of k826 : entity is "KV2K826-143JC"
$(pins clk:1 rst:2 go:3 halt:4 y:7 z:8 w:9 x:10 m:11 n:12 v:13)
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
m <= '0'
x <= '0'
goto run when go = '1'
m <= '1'
state run
w <= '1'
x <= '0'
goto hold when halt = '1'
n <= '1'
goto stop when go = '0' and halt = '0'
state hold
w <= '0'
x <= '0'
goto run when halt = '0' and go = '1'
goto idle when halt = '0' and go = '0'
n <= '0'
state stop
x <= '1'
v <= '0'
goto idle when go = '1'
v <= '1'
end machine
end clause
end process
end rtl
R
}

# The reference, written from the recipe: the same machine in VHDL, as the
# CASE the machine prints as.
cat > fsm_ref.vhd <<'V'
entity fsm_ref is
  port (clk, rst, go, halt : in bit; y, z, w, x, m, n, v : out bit);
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
          m <= '0';
          x <= '0';
          if go = '1' then st <= run; m <= '1'; end if;
        when run =>
          w <= '1';
          x <= '0';
          if halt = '1' then st <= hold; n <= '1'; end if;
          if go = '0' and halt = '0' then st <= stop; end if;
        when hold =>
          w <= '0';
          x <= '0';
          if halt = '0' and go = '1' then st <= run; end if;
          if halt = '0' and go = '0' then st <= idle; n <= '0'; end if;
        when stop =>
          x <= '1';
          v <= '0';
          if go = '1' then st <= idle; v <= '1'; end if;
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
P
mkdir ghdlwork

# simulate REF OUT...: ghdl's trace of the reference entity REF (ports clk,
# rst, go, halt, then the outputs) over seq.txt, one line "OUT..." a cycle,
# into REF_trace.txt.
simulate() {
  local ref=$1
  shift
  OUTS="$*" REF=$ref python3 - <<'P'
import os
outs, ref = os.environ["OUTS"].split(), os.environ["REF"]
lines = open("seq.txt").read().split("\n")[:-1]
vec = ", ".join('"%s%s%s"' % tuple(w.split("=")[1] for w in l.split()) for l in lines)
open("tb_%s.vhd" % ref, "w").write("""use std.textio.all;
entity tb_%s is end tb_%s;
architecture sim of tb_%s is
  type steps is array (natural range <>) of bit_vector(0 to 2);
  constant seq : steps := (%s);
  signal clk, rst, go, halt, %s : bit;
begin
  dut : entity work.%s port map (clk, rst, go, halt, %s);
  process
    variable l : line;
  begin
    for i in seq'range loop
      rst <= seq(i)(0); go <= seq(i)(1); halt <= seq(i)(2);
      wait for 1 ns;
      if seq(i)(0) = '0' then clk <= '1'; end if;
      wait for 1 ns;
      write(l, %s);
      writeline(output, l);
      clk <= '0'; rst <= '0';
      wait for 1 ns;
    end loop;
    wait;
  end process;
end sim;
""" % (ref, ref, ref, vec, ", ".join(outs), ref, ", ".join(outs),
       " & ' ' & ".join("bit'image(%s)(2)" % o for o in outs)))
P
  ghdl-sim -a --workdir=ghdlwork $ref.vhd tb_$ref.vhd > ghdl_$ref.txt 2>&1 \
    && ghdl-sim -e --workdir=ghdlwork tb_$ref >> ghdl_$ref.txt 2>&1 \
    && ghdl-sim -r --workdir=ghdlwork tb_$ref > ${ref}_trace.txt 2>> ghdl_$ref.txt
  check "ghdl: $ref simulates ($(tail -1 ghdl_$ref.txt))" '[ $(wc -l < ${ref}_trace.txt) -eq 401 ]'
  # The walk reaches every state (y z), and every output takes both values.
  check "ghdl: $ref visits every state" '[ $(cut -d" " -f1,2 ${ref}_trace.txt | sort -u | wc -l) -eq 4 ]'
  local k
  for k in $(seq 3 $#); do
    check "ghdl: $ref's output $k takes both values" '[ $(cut -d" " -f$k ${ref}_trace.txt | sort -u | wc -l) -eq 2 ]'
  done
}

# run_machine RECIPE-FUNCTION REF OUTS NAME:CODE:REPORT...: the recipe in
# each encoding through mkvif and vhsyn; the PLA, stepped by pla_sim.py
# over seq.txt (OUTS: its names, comma-separated), must give REF's trace.
run_machine() {
  local recipe=$1 ref=$2 outs=$3 enc name code report
  shift 3
  for enc in "$@"; do
    name=${enc%%:*} code=${enc#*:} report=${enc#*:*:}
    $recipe ${code%%:*} > fsm.recipe
    rm -f fsm.pla fsm.vh2
    mkvif fsm.recipe fsm.vif || bad "mkvif $ref $name"
    vhsyn fsm -%C -q > run_${ref}_$name.txt 2>&1; status=$?
    check "$ref $name: status 0 (got $status)" '[ $status -eq 0 ] && [ -s fsm.pla ]'
    check "$ref $name: the encoding report" 'grep -q "State encoding ($report) for .st. is:" fsm.rpt'
    # Every output written under the machine keeps its pin.
    for o in w:9 x:10 m:11 n:12 v:13; do
      case ",$outs," in *",${o%:*}"[,.]*) ;; *) continue ;; esac
      check "$ref $name: ${o%:*} is synthesized on pin ${o#*:}" 'grep -q " $o " fsm.pla'
    done
    cp fsm.vh2 ${ref}_$name.vh2
    python3 "$here/pla_sim.py" fsm.pla clk rst $outs seq.txt > pla_trace_${ref}_$name.txt 2> sim_${ref}_$name.txt
    check "$ref $name: the PLA clocks like the reference ($(cat sim_${ref}_$name.txt; diff ${ref}_trace.txt pla_trace_${ref}_$name.txt | head -2 | tr '\n' ' '))" \
      'cmp -s ${ref}_trace.txt pla_trace_${ref}_$name.txt'
  done
}

simulate fsm_ref y z w x m n v
run_machine fsm_recipe fsm_ref y,z,w.q,x.q,m.q,n.q,v.q "sequential:0:sequential" \
  "one_hot_zero:1:one-hot zero-state" "one_hot_one:2:one-hot one-state" "gray:3:gray"

# The user codes of an "enum_encoding" naming a constant (an array indexed
# by the state type) whose elements are the codes.
constant_recipe() {
  fsm_recipe 0 | sed -e '/^attribute state_encoding /c\
type codes_t is array (phase) of bit_vector(2 downto 0)\
constant my_codes : codes_t := ("001", "010", "100", "111")\
attribute enum_encoding of phase : type is "My_Codes"'
}
run_machine constant_recipe fsm_ref y,z,w.q,x.q,m.q,n.q,v.q "constant:0:user codes"
check "constant: the codes of its elements in the report" \
  'grep -A5 "^State encoding (user codes)" fsm.rpt | tr -d "\t" | tr "\n" " " | grep -q "is: idle :=\"001\"; run :=\"010\"; hold :=\"100\"; stop :=\"111\";"'
check "constant: a vector of 3 bits" 'grep -q "^State variable .st. is represented by a Bit_vector (0 to 2)\.$" fsm.rpt'

# Bad user codes end the run (status 255, no PLA): codes of two lengths
# (E474), a letter in codes that do not name a constant (E449), fewer codes
# than states (E450).
for bad_codes in 'E474:000 001 0100 011' 'E449:00 0x 10 11' 'E450:00 01'; do
  code=${bad_codes%%:*}
  fsm_recipe 0 | sed "s/^attribute state_encoding .*/attribute enum_encoding of phase : type is \"${bad_codes#*:}\"/" > bad.recipe
  rm -f bad.pla
  mkvif bad.recipe bad.vif || bad "mkvif $code"
  vhsyn bad -q > run_$code.txt 2>&1; status=$?
  check "$code: the run ends with status 255 (got $status)" '[ $status -eq 255 ] && grep -q "($code)" run_$code.txt'
  check "$code: no PLA" '[ ! -e bad.pla ]'
done

# two_recipe ENCODING: the machine written as two processes: a
# combinational one holds the machine with the next-state object nx and
# the outputs, now combinational (every state assigns them): w ('1' in run
# and stop, '0' in idle and hold) is a Moore output, m ('0' in every state,
# '1' on idle -> run and on hold -> idle) a Mealy output; a clocked one
# takes nx into st.
two_recipe() {
  cat <<R
design fsm
type phase is (idle, run, hold, stop)
attribute state_encoding of phase : type is $1
entity k826
port clk, rst, go, halt : in bit
port y, z, w, m : out bit
attribute order_code of k826 : entity is "KV2K826-143JC"
$(pins clk:1 rst:2 go:3 halt:4 y:7 z:8 w:9 m:11)
end k826
architecture rtl of k826
signal st, nx : phase
begin
y <= (st = run) or (st = stop)
z <= (st = hold) or (st = stop)
process comb (st, go, halt)
machine st next nx
state idle
w <= '0'
m <= '0'
goto run when go = '1'
m <= '1'
state run
w <= '1'
m <= '0'
goto hold when halt = '1'
goto stop when go = '0' and halt = '0'
state hold
w <= '0'
m <= '0'
goto run when halt = '0' and go = '1'
goto idle when halt = '0' and go = '0'
m <= '1'
state stop
w <= '1'
m <= '0'
goto idle when go = '1'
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

cat > two_ref.vhd <<'V'
entity two_ref is
  port (clk, rst, go, halt : in bit; y, z, w, m : out bit);
end two_ref;
architecture ref of two_ref is
  type phase is (idle, run, hold, stop);
  signal st, nx : phase;
begin
  y <= '1' when st = run or st = stop else '0';
  z <= '1' when st = hold or st = stop else '0';
  comb : process (st, go, halt)
  begin
    nx <= st;
    case st is
      when idle =>
        w <= '0';
        m <= '0';
        if go = '1' then nx <= run; m <= '1'; end if;
      when run =>
        w <= '1';
        m <= '0';
        if halt = '1' then nx <= hold; end if;
        if go = '0' and halt = '0' then nx <= stop; end if;
      when hold =>
        w <= '0';
        m <= '0';
        if halt = '0' and go = '1' then nx <= run; end if;
        if halt = '0' and go = '0' then nx <= idle; m <= '1'; end if;
      when stop =>
        w <= '1';
        m <= '0';
        if go = '1' then nx <= idle; end if;
    end case;
  end process;
  regs : process (clk, rst)
  begin
    if rst = '1' then
      st <= idle;
    elsif clk'event and clk = '1' then
      st <= nx;
    end if;
  end process;
end ref;
V
simulate two_ref y z w m
run_machine two_recipe two_ref y,z,w,m "sequential:0:sequential" "one_hot_zero:1:one-hot zero-state"

# ---- asynchronous branches taken in order ----
# async_recipe TYPE ORDER: one clocked process with a reset branch (rst)
# and a preset branch (pre), the one named by ORDER first, over a bit or
# std_logic register q (reset by one, preset by the other), k (preset
# only) and h (reset only), an enumeration state st and an integer n
# (each forced to another value by each branch) and the fields of a record
# r (f reset, g preset; read back by rf and rg).  With both branches taken
# the first one wins, so the two orders differ.
async_recipe() {
  local reset="branch rst = '1'
q <= '0'
h <= '0'
st <= s1
n <= 1
r.f <= '0'" preset="branch pre = '1'
q <= '1'
k <= '1'
st <= s2
n <= 2
r.g <= '1'"
  cat <<R
design async
type phase is (s0, s1, s2, s3)
type pair is record f : $1; g : $1; end record
entity k826
port clk, rst, pre, a, b : in $1
port q, k, h, rf, rg : out $1
port e0, e1, n0, n1 : out bit
attribute order_code of k826 : entity is "KV2K826-143JC"
$(pins clk:1 rst:2 pre:3 a:4 b:5 q:7 k:8 h:9 rf:10 rg:11 e0:12 e1:13 n0:24 n1:25)
end k826
architecture rtl of k826
signal st : phase
signal n : integer range 0 to 3
signal r : pair
begin
e0 <= (st = s1) or (st = s3)
e1 <= (st = s2) or (st = s3)
n0 <= (n = 1) or (n = 3)
n1 <= (n = 2) or (n = 3)
rf <= r.f
rg <= r.g
process p (clk, rst, pre)
clause
$(if [ $2 = rst ]; then echo "$reset"; echo "$preset"; else echo "$preset"; echo "$reset"; fi)
clock clk = '1'
q <= a
k <= a xor b
h <= a and b
r.f <= a or b
r.g <= r.f xor b
n <= (n + 1) mod 4
machine st
state s0
goto s1 when a = '1'
state s1
goto s2
state s2
goto s3 when b = '1'
state s3
goto s0
end machine
end clause
end process
end rtl
R
}
# async_ref TYPE ORDER: the same design in VHDL (its registers start at 0,
# as the PLA's do).
async_ref() {
  local reset="q <= '0'; h <= '0'; st <= s1; n <= 1; r.f <= '0';" preset="q <= '1'; k <= '1'; st <= s2; n <= 2; r.g <= '1';"
  local first=$reset second=$preset c1=rst c2=pre
  [ $2 = pre ] && first=$preset second=$reset c1=pre c2=rst
  cat <<V
library ieee;
use ieee.std_logic_1164.all;
entity async_$1_$2 is
  port (clk, rst, pre, a, b : in $1; q, k, h, rf, rg : out $1 := '0'; e0, e1, n0, n1 : out bit);
end async_$1_$2;
architecture ref of async_$1_$2 is
  type phase is (s0, s1, s2, s3);
  type pair is record f : $1; g : $1; end record;
  signal st : phase;
  signal n : integer range 0 to 3;
  signal r : pair := ('0', '0');
begin
  e0 <= '1' when st = s1 or st = s3 else '0';
  e1 <= '1' when st = s2 or st = s3 else '0';
  n0 <= '1' when n = 1 or n = 3 else '0';
  n1 <= '1' when n = 2 or n = 3 else '0';
  rf <= r.f;
  rg <= r.g;
  process (clk, rst, pre)
  begin
    if $c1 = '1' then
      $first
    elsif $c2 = '1' then
      $second
    elsif clk'event and clk = '1' then
      q <= a; k <= a xor b; h <= a and b; r.f <= a or b; r.g <= r.f xor b;
      n <= (n + 1) mod 4;
      case st is
        when s0 => if a = '1' then st <= s1; end if;
        when s1 => st <= s2;
        when s2 => if b = '1' then st <= s3; end if;
        when s3 => st <= s0;
      end case;
    end if;
  end process;
end ref;
V
}
async_cases="bit_rst bit_pre std_logic_rst std_logic_pre"
async_outs="q k h rf rg e0 e1 n0 n1"
# Inputs from a reset: rst and pre each asserted in about a third of the
# cycles, so often together, and the clock rises in every cycle, asserted
# or not.  One testbench drives every case's reference at once.
python3 - $async_cases <<'P'
import random, sys
r = random.Random(52)
lines = ["rst=1 pre=0 a=0 b=0"]
for k in range(300):
    lines.append("rst=%d pre=%d a=%d b=%d" % (r.random() < 0.3, r.random() < 0.3, r.randint(0, 1), r.randint(0, 1)))
open("seq_async.txt", "w").write("\n".join(lines) + "\n")
cases, outs = sys.argv[1:], "q k h rf rg e0 e1 n0 n1".split()
tb = ["library ieee;", "use ieee.std_logic_1164.all;", "use std.textio.all;",
      "entity tb_async is end tb_async;", "architecture sim of tb_async is"]
for c in cases:
    t = c.rsplit("_", 1)[0]
    tb.append("  signal %s : %s;" % (", ".join("%s_%s" % (p, c) for p in "clk rst pre a b q k h rf rg".split()), t))
    tb.append("  signal %s : bit;" % ", ".join("%s_%s" % (p, c) for p in "e0 e1 n0 n1".split()))
tb.append("begin")
for c in cases:
    tb.append("  dut_%s : entity work.async_%s port map (%s);" % (c, c, ", ".join(
        "%s_%s" % (p, c) for p in "clk rst pre a b q k h rf rg e0 e1 n0 n1".split())))
tb += ["  process", "    variable l : line;", "  begin"]
for line in lines:
    v = dict(w.split("=") for w in line.split())
    tb.append("    " + " ".join("%s_%s <= '%s';" % (p, c, v[p]) for c in cases for p in "rst pre a b".split()))
    tb.append("    wait for 1 ns; " + " ".join("clk_%s <= '1';" % c for c in cases) + " wait for 1 ns;")
    tb.append("    write(l, " + " & \" | \" & ".join(" & ' ' & ".join(
        "%s'image(%s_%s)(2)" % ("bit" if o[0] in "en" else c.rsplit("_", 1)[0], o, c) for o in outs) for c in cases)
        + "); writeline(output, l);")
    tb.append("    " + " ".join("clk_%s <= '0';" % c for c in cases) + " wait for 1 ns;")
tb += ["    wait;", "  end process;", "end sim;"]
open("tb_async.vhd", "w").write("\n".join(tb) + "\n")
P
for c in $async_cases; do async_ref ${c%_*} ${c##*_} > async_$c.vhd; done
ghdl-sim -a --workdir=ghdlwork async_*.vhd tb_async.vhd > ghdl_async.txt 2>&1 \
  && ghdl-sim -e --workdir=ghdlwork tb_async >> ghdl_async.txt 2>&1 \
  && ghdl-sim -r --workdir=ghdlwork tb_async > async_trace.txt 2>> ghdl_async.txt
check "async: ghdl simulates the references ($(tail -1 ghdl_async.txt))" '[ $(wc -l < async_trace.txt) -eq 301 ]'
column=0
for c in $async_cases; do
  column=$((column + 1))
  cut -d"|" -f$column async_trace.txt | sed 's/^ *//; s/ *$//' > ref_async_$c.txt
done
# The orders must differ (both branches were taken together) wherever the
# branches force a register both ways.
check "async: the two orders differ in the references" \
  '! cmp -s ref_async_bit_rst.txt ref_async_bit_pre.txt && ! cmp -s ref_async_std_logic_rst.txt ref_async_std_logic_pre.txt'
for c in $async_cases; do
  async_recipe ${c%_*} ${c##*_} > async.recipe
  rm -f async.pla
  mkvif async.recipe async.vif || bad "mkvif async $c"
  vhsyn async -q > run_async_$c.txt 2>&1; status=$?
  check "async $c: status 0 (got $status)" '[ $status -eq 0 ] && [ -s async.pla ]'
  cp async.pla async_$c.pla
  # A register's output is NAME.q in the simulation.
  outs=$(for o in $async_outs; do
    if grep -q "^\.ob.* $o\.d\b" async.pla; then echo "$o.q"; else echo "$o"; fi
  done | paste -sd,)
  # pla_sim stops when a register's .ar and .ap are 1 together.
  python3 "$here/pla_sim.py" async.pla clk - $outs seq_async.txt > pla_trace_async_$c.txt 2> sim_async_$c.txt
  check "async $c: the PLA clocks like the reference, .ar and .ap never 1 together ($(cat sim_async_$c.txt; diff ref_async_$c.txt pla_trace_async_$c.txt | head -2 | tr '\n' ' '))" \
    'cmp -s ref_async_$c.txt pla_trace_async_$c.txt'
done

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
check "latch: a dsrlch labelled qB on e and d" 'grep -A1 "^qB:dsrlch" lat.vh2 | grep -q "d=>d_bit, s=>zero, r=>zero, e=>e_bit, q=>q"'
check "latch: no qE or qD signal" '! grep -q "\bq[ED]\b" lat.vh2'
check "latch: its XOR line" 'grep -qx "XOR_q = ORI_q ^ VER_q;" lat.lat'
python3 "$here/lat_prove.py" lat.lat > lat_prove.txt 2>&1
check "latch: every XOR line proven 0 ($(tail -1 lat_prove.txt))" 'grep -q "^[1-9][0-9]* proven 0, 0 not$" lat_prove.txt'
rm -f lat.vh2 lat.lat
vhsyn lat -o2 -yl -%C -q > /dev/null 2>&1; status=$?
check "-yl: status 0 (got $status)" '[ $status -eq 0 ]'
check "-yl: no dsrlch" '[ -s lat.vh2 ] && ! grep -q "dsrlch" lat.vh2'

finish
