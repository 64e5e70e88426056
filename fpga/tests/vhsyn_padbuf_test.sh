#!/usr/bin/env bash
# Pad and buffer generation through whole vhsyn runs on designs made by
# mkvif: the stage's report, clock and high-drive pads, buffer trees,
# duplicated logic and registers; each netlist proven against ghdl's reading
# of its design (qdf_regproof.py), registers, latches and three-states cut.
. "${ZYRA_SOURCE_DIR:?}/tests/support/script_lib.sh"
for tool in vhsyn mkvif qdif2blif berkeley-abc vifdump ghdl yosys python3; do require $tool; done

proof="$ZYRA_SOURCE_DIR/fpga/tests/qdf_regproof.py"

# design NAME: NAME.vif from the recipe on stdin.
design() {
  cat > "$1.recipe"
  mkvif "$1.recipe" "$1.vif" || bad "mkvif $1"
}

# run NAME [OPTION...]: vhsyn under a CPU-time limit (the copy and buffer
# loops must end; a busy machine only slows it); status in $status, messages
# in NAME.out.
run() {
  local name=$1
  shift
  rm -f "$name.qdf" "$name.rpt"
  (ulimit -t 60; exec vhsyn "$name" "$@") > "$name.out" 2>&1; status=$?
  check "$name $*: status 0 (got $status)" '[ $status -eq 0 ]'
}

# proven NAME: NAME's netlist is to equal ghdl's reading of its design,
# every state element cut; differs NAME NETLIST WHAT: the design NAME must
# not pass against the netlist (BLIF) of another. The proofs run together
# at the end (one start of each script).
proofs=() mutants=()
proven() { proofs+=("$1"); }
differs() { mutants+=("$1" "$2" "$3"); }

# stage NAME: the report from "Max resources." on.
stage() { sed -n '/^Max resources\.$/,$p' "$1.rpt"; }

# said NAME LINE: the report NAME.rpt holds the LINE. clock_pad NAME PORT,
# hd_pads NAME COUNT PORT: the line of a pad made; made NAME MAX_LOAD
# FANOUT COUNT LABEL SIGNAL: the line of a remedy of buffer generation.
said() { grep -qxF -- "$2" "$1.rpt"; }
clock_pad() { said "$1" "Created CLKPAD for signal '$2'"; }
hd_pads() { said "$1" "Created HD$2PAD  for signal '$3'"; }
made() {
  said "$1" "$(printf "[max_load = %2d, fanout = %2d] Created %d buffers [%-9s] for '%s'" "$2" "$3" "$4" "$5" "$6")"
}

# terms NET FILE: the gate terms on the net NET of the netlist, its driver's
# among them.
terms() { sed -n "/^	net $1\$/,/^	end\$/p" "$2" | grep -c "^		gate "; }

# each TEXT FROM TO: one line per number, with every # of TEXT the number;
# list TEXT FROM TO: the same joined by ", ".
each() { local i; for ((i = $2; i <= $3; i++)); do echo "${1//#/$i}"; done; }
list() { each "$@" | paste -sd, | sed 's/,/, /g'; }

dashes=$(printf '%58s' '' | tr ' ' -)

# ---- the report of the stage ----

plain() {
  design "$1" <<R
design $1
entity $1
port a, b : in bit
port y : out bit
attribute part_name of $1 : entity is "$2"
end $1
architecture rtl of $1
begin
y <= a or b
end rtl
R
}
plain small K837
run small
stage small > stage.txt
check "report: max resources" 'grep -qx "Max resources." stage.txt'
check "report: 4 express wires on K837" '[ "$(sed -n 3p stage.txt)" = "    Express Wires = 4" ]'
# framed TITLE: the line TITLE stands between lines of 58 dashes.
framed() { [ "$(grep -B1 -A1 -xF "$1" stage.txt | tr '\n' '|')" = "$dashes|$1|$dashes|" ]; }
check "report: the PAD banner between dashes" 'framed "Begin PAD Generation."'
check "report: the buffer banner between dashes" 'framed "Begin Buffer Generation."'
unused=$(grep -nx "Input/Clock PAD resources unused" stage.txt | cut -d: -f1)
buffers=$(grep -nx "Begin Buffer Generation." stage.txt | cut -d: -f1)
check "report: resources unused before the buffer banner" '[ -n "$unused" ] && [ "$unused" -lt "$buffers" ]'
run small -ye12
check "report: -ye12 gives 12 express wires" 'stage small | sed -n 3p | grep -qx "    Express Wires = 12"'
run small -yp -yb
check "report: -yp -yb write nothing of the stage" \
  '! grep -Eq "Max resources|Express Wires|PAD Generation|Buffer Generation|PAD resources" small.rpt'
run small -yp
check "report: -yp alone still reports" 'grep -qx "Begin Buffer Generation." small.rpt'
plain wide K83550
run wide
check "report: 8 express wires on K83550" 'stage wide | sed -n 3p | grep -qx "    Express Wires = 8"'

# ---- pads ----

# clocked NAME OTHERS INVERTED [LINE...]: clk clocks a shift register of 20
# stages, OTHERS gates besides read clk and INVERTED gates read t <= not clk;
# the LINEs place or mark clk (by default on the clock pin 2 of the K837's
# pl68).
clocked() {
  local name=$1 others=$2 inverted=$3 i
  shift 3
  [ $# -gt 0 ] || set -- "$(pins clk:2)"
  {
    echo "design $name"
    echo "entity $name"
    echo "port clk, a : in bit"
    echo "port y : out bit"
    [ "$others" -gt 0 ] && echo "port $(list "z#" 1 "$others") : out bit"
    [ "$inverted" -gt 0 ] && echo "port $(list "w#" 1 "$inverted") : out bit"
    echo "attribute part_name of $name : entity is \"K837\""
    echo "attribute pad_gen : integer"
    printf '%s\n' "$@"
    echo "end $name"
    echo "architecture rtl of $name"
    echo "signal t, $(list "r#" 1 20) : bit"
    echo "begin"
    echo "process p (clk)"
    echo "clause"
    echo "clock clk"
    echo "r1 <= a"
    for ((i = 2; i <= 20; i++)); do echo "r$i <= r$((i - 1))"; done
    echo "end clause"
    echo "end process"
    echo "y <= r20"
    each "z# <= clk and r#" 1 "$others"
    [ "$inverted" -gt 0 ] && echo "t <= not clk"
    each "w# <= t and r#" 1 "$inverted"
    echo "end rtl"
  } | design "$name"
}
clocked clk20 0 0
run clk20
check "clock pin, 20 clocks: a clock pad" 'clock_pad clk20 clk'
check "clock pin, 20 clocks: its count line" 'said clk20 "    Above signal drives 20 Clocks,  0 Set/Resets. Total = 20"'
check "clock pin, 20 clocks: no express wire" '! grep -q "express wire" clk20.rpt'
check "clock pin, 20 clocks: a TGCKCELL at pin 2" 'grep -qx "	gate CLK_CKPAD master TGCKCELL cell IO2 end" clk20.qdf'
proven clk20
clocked clk25 5 0
run clk25
check "clock pin, 5 more loads: a clock pad" 'clock_pad clk25 clk'
check "clock pin, 5 more loads: clocks counted apart" \
  'said clk25 "    Above signal drives 20 Clocks,  0 Set/Resets. Total = 20"'
check "clock pin, 5 more loads: the other inputs" 'said clk25 "    And   5 other inputs (active high)."'
check "clock pin, 5 more loads: one express wire" 'said clk25 "    Above signal consumed 1 express wire"'
check "clock pin, 5 more loads: CLK_IZ with the pad and 5 loads" '[ "$(terms CLK_IZ clk25.qdf)" = 6 ]'
proven clk25
# pad_gen 2 forces the clock pad of a port placed nowhere.
clocked forced 5 0 "attribute pad_gen of clk : signal is 2"
run forced
check "pad_gen 2: a clock pad" 'clock_pad forced clk'
check "pad_gen 2: placed by the fitter" 'grep -qx "	gate CLK_CKPAD master TGCKCELL end" forced.qdf'
proven forced
# Both polarities above max_load (t kept by -o0 as a recorded inverter):
# the pad drives both through express wires, the inverter goes and is no
# load of either.
clocked both 14 14 "attribute pad_gen of clk : signal is 2"
run both -o0
check "both polarities: a clock pad" 'clock_pad both clk'
check "both polarities: the live loads" \
  'said both "    And  14 other inputs (active high), 14 other inputs (active low)."'
check "both polarities: two express wires" 'said both "    Above signal consumed 2 express wires"'
check "both polarities: the inverter is gone" '! grep -q "^	gate T " both.qdf'
proven both

# fanout NAME N [PART [PAD_GEN]]: the input a feeds N gates (y_i <= a and b_i).
fanout() {
  {
    echo "design $1"
    echo "entity $1"
    echo "port a, $(list "b#" 1 "$2") : in bit"
    echo "port $(list "y#" 1 "$2") : out bit"
    echo "attribute part_name of $1 : entity is \"${3:-K837}\""
    [ -n "${4:-}" ] && printf '%s\n' "attribute pad_gen : integer" "attribute pad_gen of a : signal is $4"
    echo "end $1"
    echo "architecture rtl of $1"
    echo "begin"
    each "y# <= a and b#" 1 "$2"
    echo "end rtl"
  } | design "$1"
}
fanout fan13 13
run fan13
check "13 loads: an automatic high-drive pad" 'hd_pads fan13 1 a'
check "13 loads: its count line" \
  'said fan13 "    Above signal drives  0 Clocks,  0 Set/Resets, 13 other inputs. Total = 13"'
check "13 loads: a TGINCELL" 'grep -qx "	gate A_INPAD master TGINCELL end" fan13.qdf'
proven fan13
fanout fan12 12
run fan12
check "12 loads: no pad" '! grep -q "^Created" fan12.rpt'
fanout hd5 2 K83550 5
run hd5
check "K83550, pad_gen 5: (W1367)" 'grep -q "(W1367)" hd5.rpt'
check "K83550, pad_gen 5: one high-drive pad" 'hd_pads hd5 1 a'
proven hd5
# pad_gen 4 on the K837: two high-drive pads on one net.
fanout hd4 2 K837 4
run hd4
check "K837, pad_gen 4: two high-drive pads" 'hd_pads hd4 2 a'
check "K837, pad_gen 4: A_HD1 and A_HD2" \
  '[ "$(grep -c "^	gate A_HD[12] master TGINCELL end" hd4.qdf)" = 2 ]'
check "K837, pad_gen 4: the note (N1347)" 'grep -q "(N1347)" hd4.rpt'
proven hd4

# ---- buffers ----

# loaded NAME LOADS SIGNAL DRIVER [LINE...]: the SIGNAL (x or t), driven by
# the DRIVER statements, feeds LOADS gates y_i <= SIGNAL and b_j and c_k;
# the LINEs go into the architecture's declarations.
loaded() {
  local name=$1 n=$2 signal=$3 driver=$4 i
  shift 4
  {
    echo "design $name"
    echo "entity $name"
    echo "port clk, a, $(list "b#" 0 5), $(list "c#" 0 5) : in bit"
    echo "port $(list "y#" 1 "$n") : out bit"
    echo "attribute part_name of $name : entity is \"K837\""
    echo "end $name"
    echo "architecture rtl of $name"
    echo "signal x, t : bit"
    echo "attribute max_load : integer"
    echo "attribute buffer_gen : integer"
    printf '%s\n' "$@"
    echo "begin"
    printf '%s\n' "$driver"
    for ((i = 1; i <= n; i++)); do echo "y$i <= $signal and b$((i % 6)) and c$((i / 6))"; done
    echo "end rtl"
  } | design "$name"
}
register=$'process p (clk)\nclause\nclock clk\nx <= a\nend clause\nend process'
# attrs MAX_LOAD BUFFER_GEN [SIGNAL]: the attribute lines of x or SIGNAL.
attrs() {
  printf '%s\n' "attribute max_load of ${3:-x} : signal is $1" "attribute buffer_gen of ${3:-x} : signal is $2"
}

loaded tree 30 x "$register" "$(attrs 13 1)"
run tree
check "buffer_gen 1: 3 buffers" 'made tree 13 30 3 Normal x'
check "buffer_gen 1: X_B0 to X_B2" '[ "$(grep -c "^	gate X_B[0-2] master AND4I2 end" tree.qdf)" = 3 ]'
check "buffer_gen 1: 10 loads each" \
  '[ "$(terms X_B0 tree.qdf) $(terms X_B1 tree.qdf) $(terms X_B2 tree.qdf)" = "11 11 11" ]'
proven tree
# Logic neither small nor an inverter (kept by -o0) is buffered, not copied.
sum='x <= (a and b0 and c0) or (b1 and c1) or (b2 and not c2) or (b3 and c3 and not a)'
loaded logic 30 x "$sum"
run logic -o0
check "logic: 3 buffers" 'made logic 13 30 3 Normal x'
check "logic: no copy" '! grep -q "Duplicate" logic.rpt'
proven logic
# Folded into its loads, the same logic loads the inputs: three high-drive
# pads, then a clock pad when the input pads are used up, and buffer trees
# (-o1: no mux factoring, which would spread the loads over other inputs).
loaded crowd 30 x "$sum"
run crowd -o1
check "crowd: three high-drive pads" '[ "$(grep -c "^Created HD1PAD  for signal " crowd.rpt)" = 3 ]'
check "crowd: then a clock pad" 'clock_pad crowd c0'
check "crowd: buffer trees" 'grep -q "Created [0-9]* buffers \[Normal   \] for '"'b0_IN'"'" crowd.rpt'
proven crowd
# -ym sets the default max_load.
loaded ym 30 x "$register"
run ym -ym10
check "-ym10: 3 buffers" 'made ym 10 30 3 Normal x'
proven ym
loaded split 30 x "$register" "$(attrs 13 3)"
run split
check "buffer_gen 3: 2 buffers" 'made split 13 30 2 Split x'
check "buffer_gen 3: 13 loads each" '[ "$(terms X_B0 split.qdf) $(terms X_B1 split.qdf)" = "14 14" ]'
proven split
# A register of 20 loads at max_load 8: copies while more than 7 are left,
# named after its data signal (the input of port a).
loaded copies 20 x "$register" "$(attrs 8 5)"
run copies
check "buffer_gen 5: 2 register copies" 'made copies 8 20 2 Register x'
check "buffer_gen 5: A_IN_B0 and A_IN_B1" '[ "$(grep -c "^	gate A_IN_B[01] master DSRFF end" copies.qdf)" = 2 ]'
check "buffer_gen 5: 7, 7 and 6 loads" \
  '[ "$(terms A_IN_B0 copies.qdf) $(terms A_IN_B1 copies.qdf) $(terms X copies.qdf)" = "8 8 7" ]'
proven copies
# The proof takes no copy that reads other nets for the register's.
differs copies wrong.blif "a register copy on another clock"
loaded single 5 x "$register" "$(attrs 1 2)"
run single
check "max_load 1, buffer_gen 2: (W1359)" 'grep -q "(W1359)" single.rpt'
check "max_load 1, buffer_gen 2: no buffer" '! grep -q "Created" single.rpt && ! grep -q "X_B" single.qdf'
# A recorded inverter (kept by -o0) of 30 loads at max_load 13, under -fl:
# two copies of the inverter, which must not replace each other.
loaded inverter 30 t "$register"$'\nt <= not x' "$(attrs 13 1 t)"
run inverter -o0 -fl
check "-fl inverter: 2 copies" 'made inverter 13 30 2 Duplicate t'
check "-fl inverter: T_B0 and T_B1" '[ "$(grep -c "^	gate T_B[01] master AND4I2 end" inverter.qdf)" = 2 ]'
proven inverter
# Small logic reading its own output at max_load 1 (buffer_gen 1 and 4):
# no copy can take a load, and the run ends.
for kind in 1 4; do
  design loop$kind <<R
design loop$kind
entity loop$kind
port a, b, c0, c1, c2 : in bit
port y0, y1, y2 : out bit
attribute part_name of loop$kind : entity is "K837"
end loop$kind
architecture rtl of loop$kind
signal s : bit
attribute max_load : integer
attribute buffer_gen : integer
attribute max_load of s : signal is 1
attribute buffer_gen of s : signal is $kind
begin
s <= (a and not s) or (b and s)
y0 <= s and c0
y1 <= s and c1
y2 <= s and c2
end rtl
R
  run loop$kind
  check "self-reading logic, buffer_gen $kind: no copy" \
    '! grep -q "Created" loop$kind.rpt && ! grep -q "S_B" loop$kind.qdf'
done

# Loads that one gate takes on several pins move together. The 5-bit adder
# at max_load 3: its mux cells read one net on four pins, and a buffer of
# that net would carry the four again, for ever; such a net is left with a
# warning. The same with a user's max_load on a net that one cell reads on
# four pins.
design add5 <<R
design add5
entity add5
port a, b : in integer range 0 to 31
port ci : in integer range 0 to 1
port s : out integer range 0 to 63
attribute part_name of add5 : entity is "K837"
end add5
architecture rtl of add5
begin
s <= a + b + ci
end rtl
R
for options in "-ym3" "-ym2 -fl" "-ym3 -fl"; do
  run add5 $options
  check "adder, $options: (W1353)" 'grep -q "(W1353) Net .* is not buffered: one gate takes [0-9]* of its loads" add5.rpt'
done
run add5 -ym3
proven add5
design frag <<R
design frag
entity frag
port a, b, c, d : in bit
port y, v : out bit
attribute part_name of frag : entity is "K837"
end frag
architecture rtl of frag
component tgfrag_m
port os, nsi, b1, b2, c1, c2, d1, d2, e1, e2 : in bit
port oz, nz : out bit
end tgfrag_m
attribute atomic_rtl of tgfrag_m : component is tg_frag_m_rtl
signal x : bit
attribute max_load : integer
attribute buffer_gen : integer
attribute max_load of x : signal is 3
attribute buffer_gen of x : signal is 2
begin
x <= a xor b
m1 : tgfrag_m port map (c, d, x, zero, x, zero, x, zero, x, zero, y, v)
end rtl
R
for options in "" "-ym3"; do
  run frag $options
  check "max_load 3 on x read 4 times by one cell, $options: (W1353)" \
    'grep -q "(W1353) Net .x. is not buffered: one gate takes 4 of its loads, more than max_load 3\." frag.rpt'
  check "max_load 3 on x read 4 times by one cell, $options: no buffer" '! grep -q "X_B" frag.qdf'
done

# ---- latches and three-states ----

# The latch primitive (its output n, 20 loads at max_load 8 as a buffer
# tree) and three-state ports, one of them on the latch.
design latch <<R
design latch
entity latch
port e, d, r, a, oe, $(list "b#" 0 5), $(list "c#" 0 3) : in bit
port q, w, v, $(list "y#" 1 20) : out bit
attribute part_name of latch : entity is "K837"
end latch
architecture rtl of latch
component dsrlch
port d, s, r, e : in bit
port q : out bit
end dsrlch
attribute atomic_rtl of dsrlch : component is dsrlch_rtl
signal n : bit
attribute max_load : integer
attribute buffer_gen : integer
attribute max_load of n : signal is 8
attribute buffer_gen of n : signal is 2
begin
l1 : dsrlch port map (d, zero, r, e, n)
q <= n xor a
w <= (a and b0) enable oe
v <= n enable b1
$(for ((i = 1; i <= 20; i++)); do echo "y$i <= n and b$((i % 6)) and c$((i / 6))"; done)
end rtl
R
run latch
check "latch: a DSRLCH" 'grep -qx "	gate N master DSRLCH end" latch.qdf'
check "latch: its output has a driver (no W1357)" '! grep -q "(W1357)" latch.rpt'
check "latch: its loads buffered" 'grep -q "Created 3 buffers \[Normal   \] for '"'n'"'" latch.rpt'
proven latch
# Changed designs: the latch enabled by d, the three-state w enabled by b0.
sed 's/^\(l1 : .*, r, \)e, n)$/\1d, n)/; s/^design latch$/design latch2/' latch.recipe > latch2.recipe
sed 's/^\(w <= .*\) enable oe$/\1 enable b0/; s/^design latch$/design latch3/' latch.recipe > latch3.recipe
for v in 2 3; do mkvif latch$v.recipe latch$v.vif || bad "mkvif latch$v"; done
differs latch2 latch.blif "a latch on another enable"
differs latch3 latch.blif "a three-state on another enable"
# Where a three-state is off its data does not count: the netlist of the
# first design passes for this one.
sed 's/^w <= (a and b0) enable oe$/w <= ((a and b0) or not oe) enable oe/; s/^design latch$/design latch4/' \
  latch.recipe > latch4.recipe
mkvif latch4.recipe latch4.vif || bad "mkvif latch4"
cp latch.qdf latch4.qdf
proven latch4

# ---- the proofs ----

pairs=()
for name in "${proofs[@]}"; do pairs+=("$name.qdf" "$name.blif"); done
qdif2blif "${pairs[@]}" 2> q2b.txt || bad "qdif2blif: $(cat q2b.txt)"
sed 's/^\.names CLK_IN A_IN_B1\.CLK$/.names A_IN A_IN_B1.CLK/' copies.blif > wrong.blif
check "the copy's clock is changed" '! cmp -s copies.blif wrong.blif'
jobs=()
for name in "${proofs[@]}"; do jobs+=("$name.vif" "$name.blif" "$name.proof"); done
for ((i = 0; i < ${#mutants[@]}; i += 3)); do jobs+=("${mutants[i]}.vif" "${mutants[i + 1]}" "mutant$i.proof"); done
python3 "$proof" "${jobs[@]}" > verdicts.txt 2>&1
for name in "${proofs[@]}"; do
  check "$name: the netlist equals ghdl's reading ($(grep "^$name.proof: " verdicts.txt))" \
    'grep -qx "$name.proof: equivalent" verdicts.txt'
done
for ((i = 0; i < ${#mutants[@]}; i += 3)); do
  check "${mutants[i + 2]} is found ($(grep "^mutant$i.proof: " verdicts.txt))" \
    'grep -q "^mutant$i.proof: differs" verdicts.txt'
done

finish
