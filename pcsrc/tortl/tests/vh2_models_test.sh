#!/usr/bin/env bash
# The post-synthesis model (.vh2) as vhsyn writes it, simulated by ghdl
# with the installed packages (lib/common/vhdl) against ghdl's simulation
# of the design's own VHDL (vh2sim): ports of bit, std_logic, boolean,
# integer, enumeration and record types, registers with and without reset,
# three-state and bidirectional ports and state machines, on the PLD path
# and the FPGA path. Combinational designs on every input, registered ones
# over hundreds of cycles from their reset; a changed copy of a model is
# found different. At vh2sim's default length: an integer input of an
# offset range, a clock passed through a port map, a 32-bit integer output,
# signed accumulators, one-hot enumeration ports, a don't-care output, a
# falling-edge register without reset from power-up, a bidirectional array
# port, an enumeration whose literals are named as the testbenches' names
# were; an 'X' planted in a model and the primitives that took a clock
# signal's settling at time 0 for an edge found; a reset's pulse of no time
# a hazard, and a reset one off a difference; users' testbenches of the
# falling-edge register, without an edge at time 0 and with one (and the
# primitives blind to it found); users' testbenches at time 0 of registers
# and a latch on a port's clock, against the user's VHDL (and the models
# that read the port clk or d itself found).
. "${ZYRA_SOURCE_DIR:?}/tests/support/script_lib.sh"
require vhsyn
require mkvif
require vifdump
require vh2sim
require ghdl
require ghdl-sim
vhdl="$ZYRA_STAGE/lib/common/vhdl"

# The installed packages alone analyse, and declare every hierarchy
# attribute of devices.dat.
mkdir pkg
(cd pkg && ghdl -a --std=08 "$vhdl/vantrel.vhd" "$vhdl/rtlpkg.vhd") > pkg.txt 2>&1
check "installed packages analyse ($(head -1 pkg.txt))" '[ ! -s pkg.txt ]'
for a in $(sed -n '/^#section hierarchy_atts/,/^#end/p' "$ZYRA_STAGE/bin/devices.dat" | grep -v '^#'); do
  check "vantrel declares the hierarchy attribute $a" 'grep -qi "^  attribute $a : integer;" "$vhdl/vantrel.vhd"'
done
# Every component of the design library's rtlpkg is in the VHDL one, with
# its ports in order.
for c in $(grep -oP '^component \K\w+' "$data/rtlpkg.recipe"); do
  want=$(sed -n "/^component $c\$/,/^end $c/p" "$data/rtlpkg.recipe" | grep -oP '^port \K[^:]*' | tr -d ' ' | paste -sd,)
  got=$(sed -n "/^  component $c\$/,/end component/p" "$vhdl/rtlpkg.vhd" | grep -oP 'port \(\K.*' |
        sed -E 's/ : (in|out|inout) [a-z_]+;?/,/g; s/[ );]//g; s/,$//')
  check "rtlpkg.vhd: $c has the ports of rtlpkg ($got)" '[ "$want" = "$got" ]'
done

ORDER='attribute order_code of k826 : entity is "KV2K826-143JC"'
FPGA='attribute part_name of fpga : entity is "K837"'

# ---- combinational designs: every input ----
cat > bits.recipe <<R
design bits
entity k826
port a, b, c : in bit
port y, z : out bit
$ORDER
end k826
architecture rtl of k826
begin
y <= (a and b) or c
z <= a xor b xor c
end rtl
R
# std_logic and boolean ports, and ports of the design's own subtypes of
# std_logic and bit and of an array type of std_logic.
cat > logic.recipe <<R
design logic
subtype sl is std_logic
subtype mybit is bit
type word is array (1 downto 0) of std_logic
entity k826
port a, b : in std_logic
port c : in boolean
port s : in sl
port e : in mybit
port v : in word
port y : out std_logic
port z, w : out boolean
port t : out sl
port f : out mybit
port u : out word
$ORDER
end k826
architecture rtl of k826
begin
y <= a and not b
z <= c and (a = '1')
w <= not c
t <= s xor v(1)
f <= not e
u(1) <= v(0) or s
u(0) <= not v(1)
end rtl
R
# Integers (one of a range with negative values), an enumeration and a
# record of a bit and a std_logic.
cat > types.recipe <<R
design types
type color is (red, green, blue)
type pair is record lo : bit; hi : std_logic; end record
entity k826
port n : in integer range 0 to 6
port k : in integer range -4 to 3
port c : in color
port p : in pair
port m : out integer range 0 to 7
port j : out integer range -4 to 3
port g : out boolean
port o : out color
port q : out pair
$ORDER
end k826
architecture rtl of k826
begin
m <= n + 1
j <= -k - 1
g <= c = green
o <= c
q.lo <= not p.lo
q.hi <= p.hi
end rtl
R
# Three-state outputs of std_logic and of bit (std_logic in the model, as
# 'Z' in the design means) and a bidirectional port read back.
cat > tri.recipe <<R
design tri
entity k826
port a, b : in std_logic
port c, en, oe : in bit
port t : out std_logic
port u : out bit
port io : inout std_logic
port r : out std_logic
$ORDER
end k826
architecture rtl of k826
begin
t <= a enable en
u <= c enable en
io <= b enable oe
r <= io
end rtl
R
# The FPGA path: std_logic and boolean ports, three-state and
# bidirectional pads.
cat > fcomb.recipe <<R
design fcomb
entity fpga
port a, b, en : in std_logic
port c : in boolean
port y : out std_logic
port z : out boolean
port t : out std_logic
port io : inout std_logic
port r : out boolean
$FPGA
end fpga
architecture rtl of fpga
begin
y <= a xor b
z <= c or (b = '1')
t <= a enable (en = '1')
io <= b enable c
r <= io = '1'
end rtl
R
combinational="bits logic types tri fcomb"

# ---- registered designs: hundreds of cycles from their reset ----
# q: a register with a reset; r: one without; s: one with a set; on bit,
# std_logic and boolean ports.
cat > regs.recipe <<R
design regs
entity k826
port clk, rst, a, b : in bit
port c : in std_logic
port q, r : out bit
port s : out std_logic
port g : out boolean
$ORDER
end k826
architecture rtl of k826
begin
process p (clk, rst)
clause
branch rst = '1'
q <= '0'
s <= '1'
g <= false
clock clk = '1'
q <= a xor q
s <= not c
g <= (a = '1') or g
end clause
end process
process n (clk)
clause
clock clk = '1'
r <= b or (a and r)
end clause
end process
end rtl
R
# A state machine with boolean outputs and its state on an enumeration port.
cat > fsm.recipe <<R
design fsm
type phase is (idle, request, transfer, finish)
entity k826
port clk, rst, start, grant, last : in bit
port busy, req : out boolean
port st : buffer phase
$ORDER
end k826
architecture rtl of k826
begin
busy <= (st = request) or (st = transfer)
req <= st = request
process handshake (clk, rst)
clause
branch rst = '1'
st <= idle
clock clk = '1'
machine st
state idle
goto request when start = '1'
state request
goto transfer when grant = '1'
goto idle when start = '0' and grant = '0'
state transfer
goto finish when last = '1'
state finish
goto idle when start = '0'
end machine
end clause
end process
end rtl
R
# An integer accumulator and a record register.
cat > count.recipe <<R
design count
type pair is record lo : bit; hi : boolean; end record
entity k826
port clk, rst, en : in bit
port d : in integer range 0 to 9
port n : buffer integer range 0 to 15
port pr : buffer pair
$ORDER
end k826
architecture rtl of k826
begin
process c (clk, rst)
clause
branch rst = '1'
n <= 0
pr.lo <= '0'
pr.hi <= true
clock clk = '1'
n <= (n + d) mod 16
pr.lo <= en
pr.hi <= not pr.hi
end clause
end process
end rtl
R
# The FPGA path: a counter with a reset and its zero flag (a port named
# after a synthesis constant), and a register without reset.
cat > fcount.recipe <<R
design fcount
entity fpga
port clk, rst, load, en, d0, d1 : in bit
port q0, q1 : out bit
port zero : out bit
port last : out boolean
$FPGA
end fpga
architecture rtl of fpga
begin
process count (clk, rst)
clause
branch rst = '1'
q0 <= '0'
q1 <= '0'
clock clk = '1'
q0 <= (load and d0) or (not load and (q0 xor en))
q1 <= (load and d1) or (not load and (q1 xor (en and q0)))
end clause
end process
process keep (clk)
clause
clock clk = '1'
last <= en = '1'
end clause
end process
zero <= not (q0 or q1)
end rtl
R
# Attributes of the design's own (and one declared with another type than
# vantrel's) on a port and on a signal.
cat > attrs.recipe <<R
design attrs
entity k826
port clk, a, b : in bit
port y, q : out bit
attribute weight : integer
attribute soft : integer
attribute weight of y : signal is 3
attribute soft of q : signal is 1
$ORDER
end k826
architecture rtl of k826
signal t : bit
attribute weight of t : signal is 2
begin
t <= a xor b
y <= t and b
process p (clk)
clause
clock clk = '1'
q <= t or q
end clause
end process
end rtl
R
# A latch (synthesized at -o2: rtlpkg's dsrlch).
cat > latch.recipe <<R
design latch
entity k826
port e, d : in bit
port s : in std_logic
port q : buffer bit
port p : out std_logic
$ORDER
end k826
architecture rtl of k826
begin
q <= (e and d) or (not e and q)
p <= s
end rtl
R
registered="regs fsm count fcount attrs latch"

for d in $combinational $registered; do
  mkvif $d.recipe $d.vif > mkvif.txt 2>&1 || bad "mkvif $d: $(cat mkvif.txt)"
  vhsyn $d -%C -q $([ $d = latch ] && echo -o2) > /dev/null 2>&1; status=$?
  check "$d: vhsyn status 0 (got $status)" '[ $status -eq 0 ] && [ -s $d.vh2 ]'
done

check "latch: the model holds a dsrlch" 'grep -q "^qB:dsrlch" latch.vh2'

# Changed copies: an operator of an equation, and a register's set and
# reset exchanged.
sed '/^y_bit <= /s/ and / or /' logic.vh2 > logic_changed.vh2
sed -E '0,/s=>zero, r=>rst_bit/s//s=>rst_bit, r=>zero/' regs.vh2 > regs_changed.vh2
check "changed copies differ from the models" '! cmp -s logic.vh2 logic_changed.vh2 && ! cmp -s regs.vh2 regs_changed.vh2'

verdicts() {  # verdicts OUTPUT NAME...: each name equivalent in the output
  local out=$1 d
  shift
  for d in "$@"; do
    check "$d: the model behaves as the design ($(grep "^$d: " $out))" 'grep -q "^$d: equivalent" $out'
  done
}
pairs() { local d; for d in "$@"; do echo "$d.vif $d.vh2"; done; }
vh2sim --every $(pairs $combinational) logic.vif logic_changed.vh2 > every.txt 2> every.err
verdicts every.txt $combinational
check "changed model found different (every input)" 'grep -q "^logic: differs: output y" every.txt'
vh2sim --steps 900 $(pairs $registered) regs.vif regs_changed.vh2 > cycles.txt 2> cycles.err
verdicts cycles.txt $registered
check "changed model found different (cycles)" '[ $(grep -c "^regs: differs" cycles.txt) -eq 1 ]'
check "vh2sim: nothing undecided" '! grep -q "cannot decide" every.txt cycles.txt every.err cycles.err'

# ---- the stimulus's own forms, at the default length ----
ORDER8='attribute order_code of k828 : entity is "KV2K828-154JC"'
# An integer input of an offset range, held across the clock's vectors.
cat > ioff.recipe <<R
design ioff
entity k828
port clk, rst : in bit
port d : in integer range 1 to 6
port y : out integer range 1 to 6
$ORDER8
end k828
architecture rtl of k828
begin
process p (clk, rst)
clause
branch rst = '1'
y <= 3
clock clk = '1'
y <= d
end clause
end process
end rtl
R
# A clock that reaches its register only through a component's port map.
cat > hclk.recipe <<R
design hclk
entity reg1
port c, a, b : in bit
port q : out bit
end reg1
architecture rtl of reg1
begin
process p (c)
clause
clock c = '1'
q <= a and b
end clause
end process
end rtl
entity k828
port clk, a, b : in bit
port y : out bit
$ORDER8
end k828
architecture rtl of k828
component reg1
port c, a, b : in bit
port q : out bit
end reg1
begin
u1 : reg1 port map (clk, a, b, y)
end rtl
R
# A 32-bit integer output that holds negative values (loading b / 2 + x + 1
# instead makes a model of 61,000 lines that takes minutes to simulate; the
# output is read alike).
cat > wide.recipe <<R
design wide
entity k828
port clk, rst : in bit
port x : in integer range -4 to 3
port b : buffer integer range -2147483647 to 2147483647
$ORDER8
end k828
architecture rtl of k828
begin
process p (clk, rst)
clause
branch rst = '1'
b <= 0
clock clk = '1'
b <= x - 3
end clause
end process
end rtl
R
# A register on the falling edge without reset: the model's clock signal
# (not clk) settles at time 0, which is no edge.
cat > fall.recipe <<R
design fall
entity k828
port clk, d : in bit
port f : out bit
$ORDER8
end k828
architecture rtl of k828
begin
process p (clk)
clause
clock clk = '0'
f <= d
end clause
end process
end rtl
R
# A register of a bidirectional array port of std_logic, and an output read
# from the pins.
cat > bidir.recipe <<R
design bidir
type slv4 is array (3 downto 0) of std_logic
entity k828
port io : inout slv4
port d : in slv4
port oe, clk : in bit
port q : out slv4
port r : out std_logic
$ORDER8
end k828
architecture rtl of k828
begin
io <= d enable oe = '1'
process p (clk)
clause
clock clk = '1'
q <= io
end clause
end process
r <= io(0) xor io(3)
end rtl
R
# An enumeration port whose literals are named as the testbenches' names
# were (run, i, l, line, output, write) and one that begins with tb_, and a
# port named stim: tools/fusesim/tests/names.recipe, on the K828.
sed 's/^\(attribute part_name of names : entity is\) "K837"$/\1 "K828"\nattribute order_code of names : entity is "KV2K828-125JC"/' \
  "$src/tools/fusesim/tests/names.recipe" > names.recipe
# A register reset while sb > a - sa + 1: the model's reset is a sum of
# products over a node of its own (IB0_1), which takes a change of the
# inputs a delta after the sum that reads it, so that the reset can pulse
# for no time where the condition holds neither before nor after: a
# hazard, not a difference. The design with the condition one off
# (sb > a - sa + 2) against the same model differs.
cat > ac.recipe <<R
design ac
entity k828
port clk, d : in bit
port a : in integer range 0 to 7
port sa : in integer range -4 to 3
port sb : in integer range -4 to 3
port q : out bit
$ORDER8
end k828
architecture rtl of k828
begin
process p (clk, a, sa, sb)
clause
branch sb > a - sa + 1
q <= '0'
clock clk = '1'
q <= d
end clause
end process
end rtl
R
sed 's/^branch sb > a - sa + 1$/branch sb > a - sa + 2/' ac.recipe > acoff.recipe
# Signed accumulators with '/', an enumeration in one-hot codes and a
# don't-care output: the table of forms users write (its PLD path).
python3 - "$src/tools/vhdlproof/pathproof" "$src/tools/vhdlproof/tests/userdesigns.table" <<'PY'
import importlib.machinery, importlib.util, sys
loader = importlib.machinery.SourceFileLoader("pathproof", sys.argv[1])
pathproof = importlib.util.module_from_spec(importlib.util.spec_from_loader("pathproof", loader))
loader.exec_module(pathproof)
for case in pathproof.read_table(sys.argv[2]):
    if case.name in ("acc4", "acc8", "accdecay", "enumonehot", "dontcare"):
        with open(case.name + ".recipe", "w") as f:
            f.write(case.recipe("pld"))
PY
forms="ioff hclk wide acc4 acc8 accdecay enumonehot dontcare fall bidir names"
for d in $forms ac; do
  mkvif $d.recipe $d.vif > mkvif.txt 2>&1 || bad "mkvif $d: $(cat mkvif.txt)"
  vhsyn $d -%C -q > /dev/null 2>&1; status=$?
  check "$d: vhsyn status 0 (got $status)" '[ $status -eq 0 ] && [ -s $d.vh2 ]'
done
vh2sim $(pairs $forms) > forms.txt 2> forms.err; status=$?
check "the stimulus's forms: status 0 (got $status: $(cat forms.err))" '[ $status -eq 0 ]'
verdicts forms.txt $forms
# A second driver that makes r 'X' where the design gives a value: found.
sed "/^r <= '1' WHEN r_bit = '1' ELSE '0';\$/a r <= 'X' WHEN io_0_FB = '1' AND io_3_FB = '1' ELSE 'Z';" bidir.vh2 > bidir_x.vh2
# The primitives as they were, whose registers took the settling of a clock
# signal at time 0 for an edge: the falling-edge register loads d then.
# Beside them, the design whose reset condition is one off against ac's
# model: differs; the model against its own design: a hazard (status 3).
mkdir old
sed 's/ and (settled or now > 0 ns) then$/ then/' "$vhdl/rtlpkg.vhd" > old/rtlpkg.vhd && cp "$vhdl/vantrel.vhd" old/
mkvif acoff.recipe acoff.vif > mkvif.txt 2>&1 || bad "mkvif acoff: $(cat mkvif.txt)"
check "the changed copies differ" '! cmp -s bidir.vh2 bidir_x.vh2 && ! cmp -s "$vhdl/rtlpkg.vhd" old/rtlpkg.vhd'
vh2sim --vhdl old fall.vif fall.vh2 bidir.vif bidir_x.vh2 acoff.vif ac.vh2 > faults.txt 2>&1; status=$?
check "the planted faults: status 1 (got $status)" '[ $status -eq 1 ]'
check "an X where the design has a value differs ($(grep "^bidir: " faults.txt))" \
  'grep -q "^bidir: differs: output r at step [0-9]*: the VHDL gives [01], the model X" faults.txt'
check "a register loaded at time 0 differs ($(grep "^fall: " faults.txt))" \
  'grep -q "^fall: differs at power-up: f is 0 in the VHDL, 1 in the model (step 0)" faults.txt'
check "acoff: a reset one off differs ($(grep "^acoff: " faults.txt | cut -c1-100))" \
  'grep -q "^acoff: differs: output q at step " faults.txt'
vh2sim ac.vif ac.vh2 > hazard.txt 2>&1; status=$?
check "ac: the reset's pulse of no time is a hazard, status 3 (got $status: $(cut -c1-100 hazard.txt))" \
  '[ $status -eq 3 ] && grep -q "^ac: hazard: output q at step [0-9]*: the VHDL gives 1, the model 0 .*; only a set or reset pulse of no duration (the model.s logic settling within one step) makes it: with such pulses filtered, equivalent (" hazard.txt'
# A user's testbench: clk and d stay '0' and '1' from time 0, so f keeps '0'.
cat > fall_tb.vhd <<'V'
entity fall_tb is end;
architecture sim of fall_tb is
  signal clk : bit := '0';
  signal d : bit := '1';
  signal f : bit;
begin
  dut: entity work.k828_RTL port map (clk => clk, d => d, f => f);
  process begin
    wait for 10 ns;
    assert f = '0' report "f is '1' with no edge of clk" severity error;
    report "f = " & bit'image(f);
    wait;
  end process;
end;
V
mkdir tb
(cd tb && ghdl-sim -a --std=08 "$vhdl/vantrel.vhd" "$vhdl/rtlpkg.vhd" ../fall.vh2 ../fall_tb.vhd &&
  ghdl-sim --elab-run --std=08 fall_tb) > fall_tb.txt 2>&1
check "fall: a user's testbench sees no edge at time 0 ($(tail -1 fall_tb.txt))" \
  'grep -q "f = '"'0'"'" fall_tb.txt && ! grep -q "error" fall_tb.txt'
# A user's testbench that makes a real edge at time 0: clk starts at '1' and
# goes to '0' at time 0, where the user's VHDL loads d ('1'); so does the
# model. The primitives that took no event at time 0 for an edge load
# nothing there: found.
cat > t0_tb.vhd <<'V'
entity ref is port (clk, d : in bit; f : out bit); end;
architecture rtl of ref is begin
  process (clk) begin if clk'event and clk = '0' then f <= d; end if; end process;
end;
entity t0_tb is end;
architecture sim of t0_tb is
  signal clk : bit := '1';
  signal d : bit := '1';
  signal f, fr : bit;
begin
  dut: entity work.k828_RTL port map (clk => clk, d => d, f => f);
  r: entity work.ref port map (clk => clk, d => d, f => fr);
  process begin
    clk <= '0';
    wait for 10 ns;
    report "model f = " & bit'image(f) & ", the user's VHDL f = " & bit'image(fr);
    wait;
  end process;
end;
V
mkdir blind
sed 's/ and (settled or now > 0 ns) then$/ and now > 0 ns then/' "$vhdl/rtlpkg.vhd" > blind/rtlpkg.vhd
check "the primitives blind at time 0 differ" '! cmp -s "$vhdl/rtlpkg.vhd" blind/rtlpkg.vhd'
for lib in "$vhdl" "$PWD/blind"; do
  rm -rf t0 && mkdir t0
  (cd t0 && ghdl-sim -a --std=08 "$vhdl/vantrel.vhd" "$lib/rtlpkg.vhd" ../fall.vh2 ../t0_tb.vhd &&
    ghdl-sim --elab-run --std=08 t0_tb) > t0_$(basename "$lib").txt 2>&1
done
check "fall: an edge at time 0 loads the model as the user's VHDL ($(tail -1 t0_vhdl.txt))" \
  'grep -q "model f = '"'1'"', the user.s VHDL f = '"'1'"'" t0_vhdl.txt'
check "fall: the primitives blind at time 0 found ($(tail -1 t0_blind.txt))" \
  'grep -q "model f = '"'0'"', the user.s VHDL f = '"'1'"'" t0_blind.txt'

# ---- users' testbenches at time 0, against the user's VHDL ----
# Registers on either edge (with reset, with set) and a latch whose clock or
# enable comes straight from a port, on both paths, a register clocked by
# one that is set from the start, and registers on a clock gated by s (one
# beside a register on clk itself); a testbench starts clk at '0' or '1'
# and gives it a value at time 0 or not, d at '1', r (held till 10 ns) and
# s where the case says. At 10 ns the model shows q as the
# user's VHDL (written here by hand) does, and as the table knows it; then
# clk toggles with d changed a delta after each change of clk, as a
# testbench that waits for an edge to drive its data does: the register
# takes the d from before. Models changed as a fault: one whose register
# reads the port clk straight, which takes no edge at time 0; one whose
# register reads d straight but clk through its copy, which takes the d
# that follows the edge; one whose gated clock reads the copies of clk and
# s, which rises after they settle where both start at '1'.
O8='attribute order_code of k828 : entity is "KV2K828-154JC"'
O7='attribute part_name of fpga : entity is "K837"'
R_RISE="if clk'event and clk = '1' then q <= d; end if;"
R_FALL="if clk'event and clk = '0' then q <= d; end if;"
R_RRST="if r = '1' then q <= '0'; elsif clk'event and clk = '1' then q <= d; end if;"
R_RSET="if s = '1' then q <= '1'; elsif clk'event and clk = '1' then q <= d; end if;"
R_FRST="if r = '1' then q <= '0'; elsif clk'event and clk = '0' then q <= d; end if;"
R_LAT="if clk = '1' then q <= d; end if;"
R_RIP="if s = '1' then a <= '1'; elsif clk'event and clk = '1' then a <= d; end if;
    if a'event and a = '1' then q <= d; end if;"
R_GATE="if (clk'event or s'event) and clk = '1' and s = '1' then q <= d; end if;"
R_MIX="if clk'event and clk = '1' then a <= d; end if;
    if (clk'event or s'event) and clk = '1' and s = '1' then q <= a; end if;"
# name | device attribute | entity | the design's architecture (';' ends a line; begin where it has
# declarations) | the user's VHDL of it
while IFS='|' read -r name attr ent body ref; do
  [[ ";$body;" == *";begin;"* ]] || body="begin;$body"
  { printf 'design %s\nentity %s\nport clk, d, r, s : in bit\nport q : out bit\n%s\nend %s\n' "$name" "$ent" "${!attr}" "$ent"
    printf 'architecture rtl of %s\n' "$ent"; tr ';' '\n' <<< "$body"; echo "end rtl"; } > $name.recipe
  mkvif $name.recipe $name.vif > mkvif.txt 2>&1 || bad "mkvif $name: $(cat mkvif.txt)"
  vhsyn $name -%C -q > /dev/null 2>&1; status=$?
  check "$name: vhsyn status 0 (got $status)" '[ $status -eq 0 ] && [ -s $name.vh2 ]'
  sed -E "s/\b(k828|fpga)_RTL\b/${name}_RTL/g" $name.vh2 > e0_$name.vhd
  printf 'entity %s_ref is port (clk, d, r, s : in bit; q : out bit); end;\narchitecture rtl of %s_ref is\n  signal a : bit;\nbegin\n  process (clk, d, r, s, a) begin %s end process;\nend;\n' \
    "$name" "$name" "${!ref}" >> e0_refs.vhd
done <<'T'
rise|O8|k828|process p (clk);clause;clock clk = '1';q <= d;end clause;end process|R_RISE
fallr|O8|k828|process p (clk);clause;clock clk = '0';q <= d;end clause;end process|R_FALL
rrst|O8|k828|process p (clk, r);clause;branch r = '1';q <= '0';clock clk = '1';q <= d;end clause;end process|R_RRST
rset|O8|k828|process p (clk, s);clause;branch s = '1';q <= '1';clock clk = '1';q <= d;end clause;end process|R_RSET
lat|O8|k828|q <= (clk and d) or (not clk and q)|R_LAT
frise|O7|fpga|process p (clk);clause;clock clk = '1';q <= d;end clause;end process|R_RISE
ffrst|O7|fpga|process p (clk, r);clause;branch r = '1';q <= '0';clock clk = '0';q <= d;end clause;end process|R_FRST
rip|O8|k828|signal a : bit;begin;process pa (clk, s);clause;branch s = '1';a <= '1';clock clk = '1';a <= d;end clause;end process;process pb (a);clause;clock a = '1';q <= d;end clause;end process|R_RIP
gate|O7|fpga|process w;wait until clk = '1' and s = '1';q <= d;end process|R_GATE
mix|O8|k828|signal a : bit;begin;process p (clk);clause;clock clk = '1';a <= d;end clause;end process;process w;wait until clk = '1' and s = '1';q <= a;end process|R_MIX
T
check "the registers on clk read it through a copy" '[ $(grep -c "^clk_bit <= clk;$" e0_rise.vhd e0_rrst.vhd e0_lat.vhd e0_frise.vhd | grep -c ":1$") -eq 4 ]'
sed -E 's/\brise_RTL\b/riseport_RTL/g; s/^PACKAGE rise_/PACKAGE riseport_/; s/clk=>clk_bit/clk=>clk/' e0_rise.vhd > e0_riseport.vhd
sed -E 's/\brise_RTL\b/risedata_RTL/g; s/^PACKAGE rise_/PACKAGE risedata_/; s/d=>d_bit/d=>d/' e0_rise.vhd > e0_risedata.vhd
sed -E 's/\bgate_RTL\b/gatecopy_RTL/g; s/^PACKAGE gate_/PACKAGE gatecopy_/; s/^SIGNAL d_bit : bit;$/SIGNAL d_bit, clk_bit, s_bit : bit;/
        s/^d_bit <= d;$/d_bit <= d; clk_bit <= clk; s_bit <= s;/; s/^qC <= \(\(clk and s\)\);$/qC <= ((clk_bit and s_bit));/' \
  e0_gate.vhd > e0_gatecopy.vhd
check "the changed models differ" \
  '! cmp -s e0_rise.vhd e0_riseport.vhd && ! cmp -s e0_rise.vhd e0_risedata.vhd && grep -q "^qC <= ((clk_bit and s_bit));$" e0_gatecopy.vhd'
# case | model | user's VHDL | clk's start | clk at time 0 (- none) | r's start | s's start | q at 10 ns
t0cases="\
rise_up rise rise 0 1 0 0 1
rise_high rise rise 1 - 0 0 0
rise_down rise rise 1 0 0 0 0
rise_low rise rise 0 - 0 0 0
fallr_down fallr fallr 1 0 0 0 1
fallr_up fallr fallr 0 1 0 0 0
fallr_high fallr fallr 1 - 0 0 0
rrst_up rrst rrst 0 1 0 0 1
rrst_held rrst rrst 0 1 1 0 0
rset_up rset rset 0 1 0 0 1
rset_held rset rset 1 - 0 1 1
lat_up lat lat 0 1 0 0 1
lat_high lat lat 1 - 0 0 1
lat_low lat lat 0 - 0 0 0
frise_up frise frise 0 1 0 0 1
frise_high frise frise 1 - 0 0 0
ffrst_down ffrst ffrst 1 0 0 0 1
ffrst_held ffrst ffrst 1 0 1 0 0
rip_set rip rip 0 - 0 1 1
gate_high gate gate 1 - 0 1 0
gate_up gate gate 0 1 0 1 1
mix_high mix mix 1 - 0 1 0
mix_up mix mix 0 1 0 1 0
riseport_up riseport rise 0 1 0 0 1
risedata_up risedata rise 0 1 0 0 1
gatecopy_high gatecopy gate 1 - 0 1 0"
{ echo "entity e0_all is end;"; echo "architecture sim of e0_all is begin"
  while read -r c model ref clk at0 r s want; do
    cat <<V
  $c: block
    signal clk : bit := '$clk';
    signal d : bit := '1';
    signal r : bit := '$r';
    signal s : bit := '$s';
    signal q, qr : bit;
  begin
    m: entity work.${model}_RTL port map (clk => clk, d => d, r => r, s => s, q => q);
    u: entity work.${ref}_ref port map (clk => clk, d => d, r => r, s => s, q => qr);
    process begin
      $([ "$at0" = - ] || echo "clk <= '$at0';")
      wait for 10 ns;
      report "$c: at 10 ns model q = " & bit'image(q) & ", the user's VHDL q = " & bit'image(qr);
      r <= '0';
      wait for 10 ns;
      for k in 1 to 6 loop
        clk <= not clk; wait on clk; d <= not d;
        wait for 10 ns;
        if q /= qr then
          report "$c: step " & integer'image(k) & ": model q = " & bit'image(q) & ", the user's VHDL q = " & bit'image(qr);
        end if;
      end loop;
      report "$c: stepped";
      wait;
    end process;
  end block;
V
  done <<< "$t0cases"
  echo "end;"; } > e0bench.vhd
mkdir e0all
(cd e0all && ghdl-sim -a --std=08 "$vhdl/vantrel.vhd" "$vhdl/rtlpkg.vhd" ../e0_*.vhd ../e0bench.vhd &&
  ghdl-sim --elab-run --std=08 e0_all) > e0_all.txt 2>&1
said() { grep -o "): $1: $2.*" e0_all.txt | head -1 | cut -c4-; }
while read -r c want; do
  seen=$(said $c "at 10 ns") exp="$c: at 10 ns model q = '$want', the user's VHDL q = '$want'"
  check "$c: at 10 ns, q = '$want' in the model and the user's VHDL (${seen:-$(tail -1 e0_all.txt)})" '[ "$seen" = "$exp" ]'
  check "$c: stepped as the user's VHDL ($(said $c step))" '[ -n "$(said $c stepped)" ] && [ -z "$(said $c "step ")" ]'
done < <(grep -Ev "^(rise[pd]|gatecopy)" <<< "$t0cases" | cut -d' ' -f1,8)
check "riseport: the register on the port clk takes no edge at time 0, found ($(said riseport_up at))" \
  '[ "$(said riseport_up at)" = "riseport_up: at 10 ns model q = '"'0'"', the user'"'"'s VHDL q = '"'1'"'" ]'
check "risedata: the register on d straight takes the d after the edge, found ($(said risedata_up step))" \
  '[ -n "$(said risedata_up "step ")" ]'
check "gatecopy: a clock gated from the copies rises after they settle, found ($(said gatecopy_high at))" \
  '[ "$(said gatecopy_high at)" = "gatecopy_high: at 10 ns model q = '"'1'"', the user'"'"'s VHDL q = '"'0'"'" ]'

finish
