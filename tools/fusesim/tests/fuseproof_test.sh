#!/usr/bin/env bash
# The proof by simulation (fuseproof: ghdl on the design's VHDL against
# fusesim on the JEDEC file's fuse map) on generated designs taken through
# the whole chain to the K826: a state machine with an asynchronous reset in
# each of the four encodings, a counter with D registers and with T
# registers (vhsyn -ft and -fo), registers with a preset and a reset (the
# reset first, and the preset first, which the stimulus also asserts
# together), a register preset by a register on its clock, a latch, three-state outputs; a counter on inout pins of
# std_logic that reads the pins back (a pin the design does not drive reads
# as the device's pin does: strong), a register of std_logic that nothing
# has loaded yet on an enabled pin ('U': not compared), instances of an
# entity with two generic maps and no component declaration, and record
# ports driven and read by their fields (a vector, a boolean, a record in a
# record), and ports of a null range. All of them in one ghdl run. Then the proof must find the last
# four designs each changed in one line (one ghdl run), a JEDEC file with one product-term row
# changed and one with the preset and reset terms of a block exchanged, and
# refuse damaged files. Every input once (--every), on a netlist of the FPGA
# path: a signed quotient and remainder proven, a changed design found
# different, enumeration ports read by the codes of vhsyn's report. Beside
# the changed designs, a netlist whose output is X where the VHDL gives a
# value found and a tree of exclusive ORs proven; a state machine's planted
# fault found at the default length under each of 20 seeds (one run).
# Netlists with a gate that reads a net nothing drives (on a combinational
# output, and on a register's data) found by fuseproof and by qdifrun; an
# enumeration whose literals are named as the testbench's names were, and a
# port so named, proven; a stimulus without vhsyn's report says that it was
# not steered; a set/reset latch whose netlist starts apart until its first
# set or reset differs at power-up, under every seed, and one that differs
# after it differs.
. "${ZYRA_SOURCE_DIR:?}/tests/support/script_lib.sh"
for t in vhsyn eqtune devplace mkvif vifdump ghdl plashell fuseproof fusesim qdif2blif qdifrun qdfregproof; do
  require $t
done
here="$src/tools/fusesim/tests"

# chain NAME [VHSYN-OPTION...]: NAME.recipe to NAME.jed as chainrun takes it.
chain() {
  local name=$1 round=0 rc
  shift
  mkvif "$name.recipe" "$name.vif" > /dev/null || { bad "$name: mkvif"; return; }
  vhsyn "$name" -q "$@" > /dev/null 2>&1 || { bad "$name: vhsyn"; return; }
  eqtune "$name.pla" -out "$name.c0.pla" -path "$data" -silent -rpt "$name.r0" > /dev/null || { bad "$name: pass 1"; return; }
  while :; do
    plashell "$name.c$round.pla" "$name.m$round.pla" > /dev/null || { bad "$name: minimizer"; return; }
    round=$((round + 1))
    eqtune "$name.m$((round - 1)).pla" -pass 2 -rr_esp 5 -out "$name.c$round.pla" -path "$data" -silent \
      -rpt "$name.r$round" > /dev/null
    rc=$?
    [ $rc -eq 5 ] && [ $round -lt 6 ] && continue
    break
  done
  [ $rc -eq 0 ] || { bad "$name: later pass $round exits $rc"; return; }
  cp "$name.c$round.pla" "$name.final.pla"
  devplace "$name.final.pla" -out "$name.jed" -silent > /dev/null || { bad "$name: devplace"; return; }
  pairs+=("$name.vif" "$name.jed")
}

entity_head() {
  printf 'design %s\nentity k826\n%s\nattribute order_code of k826 : entity is "KV2K826-143JC"\n' "$1" "$2"
  printf 'attribute part_name of k826 : entity is "K826"\nend k826\narchitecture rtl of k826\n'
}

pairs=()
for enc in 0 1 2 3; do
  python3 "$src/bench/chaingen.py" fsm 6 |
    sed "s/^design fsm6$/design fsm$enc/; s/^\(attribute state_encoding of phase : type is\) [0-9]*$/\1 $enc/" > fsm$enc.recipe
  chain fsm$enc
done
for flag in "" -ft -fo; do
  name=counter${flag#-}
  python3 "$src/bench/chaingen.py" counter 8 | sed "s/^design counter8$/design $name/" > $name.recipe
  chain $name $flag
done
{ entity_head presetreset "port clk, rst, pre, d, e : in bit
port q, s : out bit"
  cat <<'R'
begin
process resetfirst (clk, rst, pre)
clause
branch rst = '1'
q <= '0'
branch pre = '1'
q <= '1'
clock clk = '1'
q <= d
end clause
end process
process presetfirst (clk, rst, pre)
clause
branch pre = '1'
s <= '1'
branch rst = '1'
s <= '0'
clock clk = '1'
s <= q xor e
end clause
end process
end rtl
R
} > presetreset.recipe
chain presetreset
# A preset from a register on the same clock: where that register drops at
# an edge, the preset still holds there, so the edge leaves q set.
{ entity_head heldpreset "port clk, fin, d : in bit
port q : out bit"
  cat <<'R'
signal f : bit
begin
process s (clk)
clause
clock clk = '1'
f <= fin
end clause
end process
process p (clk, f)
clause
branch f = '1'
q <= '1'
clock clk = '1'
q <= d
end clause
end process
end rtl
R
} > heldpreset.recipe
chain heldpreset
{ entity_head latch "port g, d, e : in bit
port q, p : out bit"
  printf 'begin\nq <= (g and d) or (not g and q)\np <= q xor e\nend rtl\n'
} > latch.recipe
chain latch -o2
{ entity_head tri "port clk, oe, a, b, c : in bit
port y, z, w : out bit"
  printf 'signal r : bit\nbegin\nprocess reg (clk)\nclause\nclock clk = '"'1'"'\nr <= a xor b\nend clause\nend process\n'
  printf 'y <= r enable oe\nz <= (a and c) enable not oe\nw <= b or c\nend rtl\n'
} > tri.recipe
chain tri
{ entity_head pins "port clk, oe : in std_logic
port p0, p1, p2 : inout std_logic
port zero : out boolean"
  cat <<'R'
signal r0, r1, r2 : std_logic
begin
process cnt (clk)
clause
clock clk = '1'
r0 <= not p0
r1 <= p1 xor p0
r2 <= p2 xor (p1 and p0)
end clause
end process
p0 <= r0 enable oe = '1'
p1 <= r1 enable oe = '1'
p2 <= r2 enable oe = '1'
zero <= p0 = '0' and p1 = '0' and p2 = '0'
end rtl
R
} > pins.recipe
pins_change='s/^zero <= p0 = .0. and/zero <= p0 = '"'1'"' and/'
chain pins
# r stays 'U' until e1, e2 and e3 are all 1 at a clock edge; the pin it
# drives is 'U' (shown as X) where oe is 1 before that.
{ entity_head powerup "port clk, oe, e1, e2, e3, d : in std_logic
port io0 : inout std_logic
port y : out std_logic"
  cat <<'R'
signal r, en : std_logic
begin
en <= e1 and e2 and e3
process p (clk)
clause
clock clk = '1'
r <= (d and en) or (r and not en)
end clause
end process
io0 <= r enable oe = '1'
y <= io0
end rtl
R
} > powerup.recipe
powerup_change='s/^y <= io0$/y <= not io0/'
chain powerup
cat > instances.recipe <<'R'
design instances
entity win
generic lo : integer := 0
generic hi : integer := 3
port v : in integer range 0 to 7
port inside : out boolean
end win
architecture rtl of win
begin
inside <= v >= lo and v <= hi
end rtl
entity k826
port a : in integer range 0 to 7
port y, z : out boolean
attribute order_code of k826 : entity is "KV2K826-143JC"
attribute part_name of k826 : entity is "K826"
end k826
architecture rtl of k826
begin
u1 : win generic map (lo => 1, hi => 4) port map (a, y)
u2 : win generic map (lo => 3, hi => 6) port map (a, z)
end rtl
R
instances_change='s/lo => 1, hi => 4/lo => 2, hi => 4/'
chain instances
cat > records.recipe <<'R'
design records
type inner is record x : bit; w : bit_vector(1 downto 0); end record
type trio is record v : bit_vector(2 downto 0); b : boolean; n : inner; end record
entity k826
port ri : in trio
port ro : out trio
attribute order_code of k826 : entity is "KV2K826-143JC"
attribute part_name of k826 : entity is "K826"
end k826
architecture rtl of k826
begin
ro.v <= ri.v xor (ri.n.w(1), ri.n.w(0), ri.n.x)
ro.b <= not ri.b
ro.n <= ri.n
end rtl
R
records_change='s/^ro.v <= ri.v xor (ri.n.w(1), ri.n.w(0), ri.n.x)$/ro.v <= ri.v xor (ri.n.x, ri.n.w(1), ri.n.w(0))/'
chain records
# Ports of a null range have no elements: nothing to drive, compare or start.
{ entity_head nullrange "port a : in bit_vector(3 downto 16)
port b, c : in bit
port n : out bit_vector(3 downto 16)
port y : out bit"
  printf 'begin\ny <= b and c\nend rtl\n'
} > nullrange.recipe
chain nullrange
# A two-process state machine with a Mealy output (its fit, right).
cp "$here/fsm2p.recipe" .
chain fsm2p

check "every design went through the chain (${#pairs[@]} files)" '[ ${#pairs[@]} -eq 34 ]'
fuseproof "${pairs[@]}" > proof.txt 2>&1; status=$?
check "fuseproof: status 0 (got $status)" '[ $status -eq 0 ]'
check "fuseproof: seventeen designs equivalent" '[ $(grep -c ": equivalent (" proof.txt) -eq 17 ]'
# Beside the changed copies: a netlist of a signal that only a reset
# assigns, as vhsyn once wrote it (r has no driver, so q is X where the
# VHDL gives a value): differs; the 24-input parities of a netlist, one a
# balanced tree of exclusive ORs, which ghdl's mcode back end evaluates
# wrongly: equivalent.
cp "$here/f_rstonly.recipe" "$here/f_rstonly.blif" "$here/par24.recipe" .
{ mkvif f_rstonly.recipe f_rstonly.vif && mkvif par24.recipe par24.vif && vhsyn par24 -q && qdif2blif par24.qdf par24.blif
} > /dev/null 2>&1 || bad "f_rstonly, par24: through mkvif, vhsyn and qdif2blif"
changed=(f_rstonly.vif f_rstonly.blif par24.vif par24.blif)
for s in pins powerup instances records; do
  change=${s}_change
  sed "${!change}" $s.recipe > ${s}_x.recipe
  check "$s: the changed copy differs in its text" '! cmp -s $s.recipe ${s}_x.recipe'
  mkvif ${s}_x.recipe ${s}_x.vif > /dev/null || bad "$s: mkvif of the changed copy"
  changed+=("${s}_x.vif" "$s.jed")
done
fuseproof "${changed[@]}" > changed.txt 2>&1; status=$?
check "fuseproof: the changed copies differ (got $status)" '[ $status -eq 1 ]'
for s in pins powerup instances records; do
  check "$s changed differs ($(grep "^${s}_x: " changed.txt))" 'grep -q "^${s}_x: differs: " changed.txt'
done
check "f_rstonly: an X where the VHDL gives a value differs ($(grep "^f_rstonly: " changed.txt))" \
  'grep -q "^f_rstonly: differs: output q at step [0-9]*: the VHDL gives [01], the netlist X " changed.txt'
check "par24: equivalent ($(grep "^par24: " changed.txt))" \
  'grep -q "^par24: equivalent (240 steps, 720 values compared, from power-up)$" changed.txt'
check "the T counter's registers are T registers" 'grep -q "^\.ob .*q1\.T" counterft.final.pla'
check "the latch is a latch" 'grep -q "^\.ob .*q\.LH" latch.final.pla'
check "the three-state outputs have enables" 'grep -q "^\.ob .*y\.OE" tri.final.pla && grep -q "^\.ob .*z\.OE" tri.final.pla'
[ $fail -eq 0 ] || cat proof.txt

# One literal less in a product term of q0, the counter's lowest bit.
python3 "$here/mutate.py" row "$data" counter.jed row.jed q0 > /dev/null
verdict=$(fuseproof counter.vif row.jed 2>&1); status=$?
check "a changed product-term row differs (got $status: $verdict)" \
  '[ $status -eq 1 ] && [ "${verdict#counter: differs: output q0 }" != "$verdict" ]'
# q has both a preset and a reset: with the two terms exchanged, q comes out
# of a reset as 1 (found in q, or in s, which loads q xor e, whichever shows
# it first after the start of the comparison).
python3 "$here/mutate.py" banks "$data" presetreset.jed banks.jed q > /dev/null
verdict=$(fuseproof presetreset.vif banks.jed 2>&1); status=$?
check "exchanged preset and reset terms differ (got $status: $verdict)" \
  '[ $status -eq 1 ] && [ "${verdict#presetreset: differs: output }" != "$verdict" ]'

# Every input once, on a netlist of the FPGA path: a signed quotient and
# remainder proven; the same netlist against the design with its divisor
# changed differs; a design with a clock is refused.
cat > quot.recipe <<'R'
design quot
entity quot
port m : in integer range -8 to 7
port q, r : out integer range -8 to 7
attribute part_name of quot : entity is "K837"
end quot
architecture rtl of quot
begin
q <= m / 2
r <= m rem 4
end rtl
R
# Enumeration ports: their pins (NAMESBV_k) hold the code that vhsyn's
# report gives each literal.
cat > hue.recipe <<'R'
design hue
type col is (red, green, blue)
entity hue
port cv : in col
port e : out boolean
port co : out col
attribute part_name of hue : entity is "K837"
end hue
architecture rtl of hue
begin
e <= cv = green
co <= cv
end rtl
R
for n in quot hue; do
  { mkvif $n.recipe $n.vif && vhsyn $n -q && qdif2blif $n.qdf $n.blif; } > /dev/null 2>&1 || bad "$n: through vhsyn and qdif2blif"
done
sed 's|m / 2|m / 4|' quot.recipe > quot_x.recipe
mkvif quot_x.recipe quot_x.vif > /dev/null || bad "quot_x: mkvif"
verdict=$(fuseproof --every quot.vif quot.blif quot_x.vif quot.blif 2>&1); status=$?
check "a netlist over every input: proven, and against the changed design differs (got $status: $verdict)" \
  '[ $status -eq 1 ] && grep -q "^quot: equivalent (16 steps" <<< "$verdict" && grep -q "^quot_x: differs: " <<< "$verdict"'
verdict=$(fuseproof --every hue.vif hue.blif 2>&1); status=$?
check "enumeration ports read by vhsyn's codes: proven (got $status: $verdict)" \
  '[ $status -eq 0 ] && grep -q "^hue: equivalent (3 steps" <<< "$verdict"'
mkdir -p other && cp hue.vif hue.blif other/ && sed '0,/^\tblue :=\tb"10";$/s//\tblue :=\tb"11";/' hue.rpt > other/hue.rpt
verdict=$(fuseproof --every other/hue.vif other/hue.blif 2>&1); status=$?
check "a report that gives the input's blue another code differs (got $status: $verdict)" \
  '! cmp -s hue.rpt other/hue.rpt && [ $status -eq 1 ]'
fuseproof --every counter.vif counter.jed > out.txt 2> err.txt; status=$?
check "--every on a design with a clock: status 2, cannot decide (got $status)" \
  '[ $status -eq 2 ] && grep -q "^counter: cannot decide: --every takes designs without clocks" out.txt'

# A fit of fsm2p with x's literal taken out of y's product term (y is 1 in
# state two while x is 0), found at the default length under each of the
# seeds 1 to 20 (one run), whatever the design file's name: the stimulus
# takes the machine through each of its transitions.
cp fsm2p.vif design.vif && cp fsm2p.rpt design.rpt
fuseproof --seed 1-20 fsm2p.vif "$here/fsm2p_fault.jed" design.vif "$here/fsm2p_fault.jed" > seeds.txt 2>&1; status=$?
check "seeds 1 to 20: status 1 (got $status)" '[ $status -eq 1 ]'
for name in fsm2p design; do
  check "$name.vif: the planted fault found under every seed ($(grep -c "^$name (seed [0-9]*): differs: output y " seeds.txt))" \
    '[ $(grep -c "^$name (seed [0-9]*): differs: output y at step [0-9]*: the VHDL gives 0, the fuse map 1 " seeds.txt) -eq 20 ]'
done

# A gate that reads a net that nothing drives: y <= a and b with b's gate
# input taken off its net (andx), and a register's data a and b so changed
# (regx): the netlist gives X where the VHDL gives a value, found by the
# simulation and by qdifrun (both proofs). A design of the names that the
# testbench declared (an enumeration literal run, a port stim, a literal
# that begins with tb_): proven. Without vhsyn's report beside it, the
# registered design's stimulus is not steered, and the verdict says so.
cat > andx.recipe <<'R'
design andx
entity andx
port a, b, c : in bit
port y, z : out bit
attribute part_name of andx : entity is "K837"
end andx
architecture rtl of andx
begin
y <= a and b
z <= c
end rtl
R
cat > regx.recipe <<'R'
design regx
entity regx
port clk, rst, a, b : in bit
port q : out bit
attribute part_name of regx : entity is "K837"
end regx
architecture rtl of regx
begin
process p (clk, rst)
clause
branch rst = '1'
q <= '0'
clock clk = '1'
q <= a and b
end clause
end process
end rtl
R
cp "$here/names.recipe" .
# float QDF GATE TERM OUT: the netlist with the gate's terminal on a net FLOAT
# of its own, which nothing drives.
float() {
  python3 - "$@" <<'P'
import sys
qdf, gate, term, out = sys.argv[1:]
lines = open(qdf).read().split("\n")
line = "\t\tgate %s term %s end" % (gate, term)
lines.remove(line)
end = max(k for k, l in enumerate(lines) if l == "end")
lines[end:end] = ["\tnet FLOAT", line, "\tend"]
open(out, "w").write("\n".join(lines))
P
}
for n in andx regx names; do
  { mkvif $n.recipe $n.vif && vhsyn $n -q && qdif2blif $n.qdf $n.blif; } > /dev/null 2>&1 || bad "$n: through vhsyn and qdif2blif"
done
float andx.qdf Y_OUT A2 andx-half.qdf && float regx.qdf QD A2 regx-half.qdf || bad "andx, regx: a gate's input set afloat"
qdif2blif andx-half.qdf andx-half.blif regx-half.qdf regx-half.blif > /dev/null 2>&1 || bad "the afloat netlists: qdif2blif"
mkdir -p noreport && cp regx.vif regx.blif noreport/
fuseproof andx.vif andx-half.blif regx.vif regx-half.blif names.vif names.blif noreport/regx.vif noreport/regx.blif \
  > afloat.txt 2>&1; status=$?
check "the afloat netlists: status 1 (got $status)" '[ $status -eq 1 ]'
for n in andx regx; do
  check "$n: the afloat input's X differs ($(grep "^$n: " afloat.txt | head -1))" \
    'grep -q "^$n: differs: output [yq] at step [0-9]*: the VHDL gives [01], the netlist X " afloat.txt'
done
check "names: the testbench's names meet none of the design's ($(grep "^names: " afloat.txt))" \
  'grep -q "^names: equivalent (" afloat.txt'
check "regx without vhsyn's report: not steered, and said ($(sed -n 4p afloat.txt))" \
  '[ "$(sed -n 4p afloat.txt)" = "regx: equivalent (240 steps, 240 values compared, from power-up; not steered: no report of vhsyn (regx.rpt) beside the design file names its state machines)" ]'
(exec qdifrun --qdf andx-half.qdf andx --qdf regx-half.qdf regx) > qdifrun.txt 2>&1; status=$?
check "qdifrun of the afloat netlists: status 1 (got $status)" '[ $status -eq 1 ]'
check "qdifrun: both proofs of both netlists differ ($(grep -c "proof: .* differs: " qdifrun.txt))" \
  '[ $(grep -c "proof: VHDL = QDIF netlist *differs: " qdifrun.txt) -eq 2 ] &&
   [ $(grep -c "proof: VHDL = netlist, simulated *differs: .* the netlist X " qdifrun.txt) -eq 2 ]'
# A set/reset latch (m set by s, reset by r; q <= m, qn <= not m) as a loop
# of gates (m's complement held, as qdif2blif writes a latch's logic), which
# starts at 0, so q shows 1 until s or r first comes: under each seed it is
# equivalent or differs at power-up (seeds 1 and 4 start with s and r at 0);
# with qn wrong once set, it differs. vhsyn's netlist of it never differs but
# at power-up.
cat > l_sr.recipe <<'R'
design l_sr
entity l_sr
port s, r : in bit
port q, qn : out bit
attribute part_name of l_sr : entity is "K837"
end l_sr
architecture rtl of l_sr
signal m : bit
begin
process p (s, r)
clause
branch s = '1'
m <= '1'
branch r = '1'
m <= '0'
end clause
end process
q <= m
qn <= not m
end rtl
R
{ mkvif l_sr.recipe l_sr.vif && vhsyn l_sr -q && qdif2blif l_sr.qdf l_sr.blif; } > /dev/null 2>&1 || bad "l_sr: through vhsyn"
cp l_sr.vif sr.vif && cp l_sr.vif wrong.vif
loop='.model l_sr\n.inputs S R\n.outputs Q QN\n.names S R HELD MN\n01- 1\n0-1 1\n.names MN HELD\n1 1\n.names MN Q\n0 1\n'
printf "$loop"'.names MN QN\n1 1\n' > sr.blif
printf "$loop"'.names Q QN\n1 1\n' > wrong.blif
fuseproof --seed 1-4 sr.vif sr.blif wrong.vif wrong.blif l_sr.vif l_sr.blif > latch.txt 2>&1
check "the latch that starts apart: at power-up under seeds 1 and 4, equivalent under 2 and 3" \
  '[ $(grep -cE "^sr \(seed [14]\): differs at power-up: q is 0 in the VHDL, 1 in the netlist \(step 0\);.* the same from step [0-9]*, where every latch has been set or reset$" latch.txt) -eq 2 ] &&
   [ $(grep -cE "^sr \(seed [23]\): equivalent " latch.txt) -eq 2 ]'
check "the latch with qn wrong differs under every seed ($(grep -c "^wrong (seed [1-4]): differs: output qn" latch.txt))" \
  '[ $(grep -c "^wrong (seed [1-4]): differs: output qn " latch.txt) -eq 4 ]'
check "vhsyn's netlist of the latch: no difference but at power-up ($(grep "^l_sr (seed" latch.txt | grep -v equivalent | head -1))" \
  '[ $(grep -cE "^l_sr \(seed [1-4]\): (equivalent|differs at power-up: )" latch.txt) -eq 4 ]'

# Damaged input is refused with a message.
head -c 300 counter.jed > cut.jed
fuseproof counter.vif cut.jed > out.txt 2> err.txt; status=$?
check "a cut JEDEC file: status 2 with a reason (got $status)" '[ $status -eq 2 ] && grep -q "^fuseproof: cut.jed: " err.txt'
printf 'clk srst en\n0102\n' | fusesim counter.jed > out.txt 2> err.txt; status=$?
check "fusesim: a damaged stimulus: status 1 with a reason (got $status)" \
  '[ $status -eq 1 ] && grep -q "^fusesim: counter.jed: stimulus line 2" err.txt'
printf 'clk nosuch\n01\n' | fusesim counter.jed > out.txt 2> err.txt; status=$?
check "fusesim: an unknown pin: status 1 (got $status)" '[ $status -eq 1 ] && grep -q "nosuch" err.txt'
fusesim cut.jed < /dev/null > out.txt 2> err.txt; status=$?
check "fusesim: a cut JEDEC file: status 1 (got $status)" '[ $status -eq 1 ] && grep -q "^fusesim: cut.jed: " err.txt'
finish
