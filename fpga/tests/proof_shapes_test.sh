#!/usr/bin/env bash
# qdifrun proves netlists of designs whose shapes ghdl, yosys and the
# netlist spell apart: a one-element vector port and a one-bit integer port
# (the netlist names the element, yosys the port), a vector of three-state
# outputs, an entity and a port named after Verilog keywords, a latch
# written as an equation that reads itself (a loop in the design, a latch
# cell in the netlist, read as that loop), and pad
# groups (pad cells the designer instantiates, two driving one signal, read
# by logic or assigned straight to an output port), inout ports driven and
# read back (a scalar and a vector: an enabled pad's pin shows what the pad
# drives), integer ports of a negative range (vhsyn gives them more bits of
# sign than ghdl: taken as the sign), latches written as equations of the
# elements of a vector port, a slice compare, an output port that the
# design reads back while the netlist drives it inverted (built before its
# reader, and after a reader made its pad an input first), and a 16-bit
# compare, whose virtual OR of XORs stays a soft node: its complement is
# known to pass the cost limit before it is built; a 12-bit compare a <= b
# of bit vectors (ghdl's synthesis reads it written as not (b < a)); and,
# under -ym2, latches written as equations whose loops pass an OR, each
# read by more gates than the load limit lets one net drive: each is a
# latch cell, which buffer generation gives buffers; and, under
# -o0, a chain of 16 XNORs, each link reading the one before negated twice,
# whose netlist holds more signals than a product term's bit sets count; a
# vector of an ascending range, read and registered; a three-state vector
# driven whole; a counter with an asynchronous reset (its next state is
# compared where the reset does not hold it); a design of another name than
# its recipe's file.
# One run of qdifrun
# proves them all (its two proofs: the registers cut, and the simulation
# from power-up); each netlist but the compare's with one gate changed
# must then fail, and so must the integer design changed in one line (the
# sign's reading) against its own netlist (one run of qdif2blif and one of
# the proof; the ascending vector's, the three-state vector's and the
# counter's changed netlists also in one run of the simulation). The same
# runs take signed m / 2 and m rem 4 against netlists of forms written by
# hand (tools/vhdlproof/tests/signed_forms.py): the right one proven, the
# quotient rounded down and the remainder without its sign found; and a
# register of -8 to 7 without reset, which the VHDL starts at -8 and the
# netlist at 0, found.
. "${ZYRA_SOURCE_DIR:?}/tests/support/script_lib.sh"
for tool in vhsyn mkvif qdifrun qdif2blif qdfregproof berkeley-abc vifdump ghdl yosys python3; do require $tool; done

# recipe NAME PORTS [BODY...]: NAME.recipe, an entity NAME for the K837 with
# the PORTS lines; the BODY lines before "begin" are declarations, after it
# statements (separated by a line "begin").
recipe() {
  local name=$1 ports=$2
  shift 2
  {
    echo "design $name"
    echo "entity $name"
    printf '%s\n' "$ports"
    echo "attribute part_name of $name : entity is \"K837\""
    echo "end $name"
    echo "architecture rtl of $name"
    printf '%s\n' "$@"
    echo "end rtl"
  } > "$name.recipe"
}
recipe vec1 $'port a, b : in bit_vector(0 downto 0)\nport c : in bit\nport y : out bit_vector(0 downto 0)\nport z : out bit' \
  begin "y(0) <= a(0) and (b(0) or c)" "z <= a(0) xor c"
recipe int1 $'port a, b : in integer range 0 to 7\nport ci : in integer range 0 to 1\nport s : out integer range 0 to 15' \
  begin "s <= a + b + ci"
recipe tsv $'port a, b, oe : in bit\nport y : out bit_vector(1 downto 0)' \
  begin "y(0) <= (a and b) enable oe" "y(1) <= (a xor b) enable oe"
recipe tri $'port a, b, wire : in bit\nport y : out bit' begin "y <= (a and b) or wire"
recipe latch $'port d, e, a : in bit\nport q, y : out bit' "signal l : bit" begin \
  "l <= (d and e) or (l and not e)" "q <= l" "y <= l xor a"
pads=("component tgincell" "port ip : inout std_logic" "port ini, iz : out std_logic" "end tgincell"
  "attribute atomic_rtl of tgincell : component is tg_incell_rtl" "signal w, n1, n2 : std_logic")
recipe pads $'port a, b : inout std_logic\nport c : in std_logic\nport y, z : out std_logic' "${pads[@]}" begin \
  "p1 : tgincell port map (a, n1, w)" "p2 : tgincell port map (b, n2, w)" "y <= w and c" "z <= n1 xor c"
recipe padsout $'port a, b : inout std_logic\nport c : in std_logic\nport y, z : out std_logic' "${pads[@]}" begin \
  "p1 : tgincell port map (a, n1, w)" "p2 : tgincell port map (b, n2, w)" "y <= w" "z <= n1 xor c"
recipe readback $'port a, oe : in bit\nport io : inout bit\nport d : in bit_vector(3 downto 0)
port iv : inout bit_vector(3 downto 0)\nport r : out bit\nport rv : out bit_vector(3 downto 0)' begin \
  "io <= a enable oe" "r <= io" "iv(0) <= d(0) enable oe" "iv(1) <= d(1) enable oe" "iv(2) <= d(2) enable oe" \
  "iv(3) <= d(3) enable oe" "rv <= iv"
recipe negint $'port clk, rst : in bit\nport a : in integer range -8 to 7\nport b : in integer range -1 to 0
port y : out integer range -8 to 7\nport m : out integer range -1 to 0\nport w : buffer integer range -8 to 7
port n : out boolean' begin "y <= a" "m <= b" "n <= a < 0" "process p (clk, rst)" clause "branch rst = '1'" "w <= 0" \
  "clock clk = '1'" "w <= a" "end clause" "end process"
# The register without its reset: the VHDL starts it at -8, and so does the
# netlist (its bits that start at 1 held complemented, the registers
# starting at 0).
recipe negstart $'port clk : in bit\nport a : in integer range -8 to 7\nport w : buffer integer range -8 to 7' begin \
  "process p (clk)" clause "clock clk = '1'" "w <= a" "end clause" "end process"
recipe veclatch $'port d : in bit_vector(1 downto 0)\nport e : in bit\nport q : buffer bit_vector(1 downto 0)' begin \
  "q(0) <= (d(0) and e) or (q(0) and not e)" "q(1) <= (d(1) and e) or (q(1) and not e)"
recipe slice $'port a, b : in bit_vector(3 downto 0)\nport y : out boolean' begin "y <= a(3 downto 2) = b(1 downto 0)"
# y drives its pad inverted (the complement of an and cell) and z reads y
# back; synthesis_off keeps y's equation from being copied into z. The port
# declared first is built first: rbout builds y's pad as an output, rbin
# makes it an input pad for z and turns it into y's output pad after.
recipe rbout $'port a, b, c : in bit\nport y : buffer bit\nport z : out bit' \
  "attribute synthesis_off of y : signal is true" begin "z <= y and c" "y <= not (a and b)"
recipe rbin $'port a, b, c : in bit\nport z : out bit\nport y : buffer bit' \
  "attribute synthesis_off of y : signal is true" begin "z <= y and c" "y <= not (a and b)"
recipe compare $'port a, b : in bit_vector(15 downto 0)\nport eq : out boolean' begin "eq <= a = b"
recipe lecmp $'port a, b : in bit_vector(11 downto 0)\nport le, ge : out boolean' begin "le <= a <= b" "ge <= a >= b"
recipe ymlatch $'port d0, d1, d2, e, a, b, c : in bit\nport y0, y1, y2, y3, y4, y5, y6 : out bit' \
  "signal l0, l1, l2 : bit" begin "l0 <= d0 or (l0 and not e)" "l1 <= d1 or (l1 and not e)" \
  "l2 <= d2 or (l2 and not e)" "y0 <= (l0 and a) or (l1 and not b) or l2" "y1 <= (l1 and b) or (l2 and not c) or l0" \
  "y2 <= (l2 and c) or (l0 and not a) or l1" "y3 <= (l0 and a) or (l1 and not b) or l2" \
  "y4 <= (l1 and b) or (l2 and not c) or l0" "y5 <= (l2 and c) or (l0 and not a) or l1" \
  "y6 <= (l0 and a) or (l1 and not b) or l2"
x="a(0)"
for i in $(seq 1 15); do x="$x xnor a($i)"; done
recipe xnorchain $'port a : in bit_vector(15 downto 0)\nport y : out bit' begin "y <= $x"
recipe ascend $'port clk : in bit\nport d : in bit_vector(0 to 3)\nport y, z : out bit\nport q : out bit_vector(1 to 2)' \
  begin "y <= d(0)" "z <= d(1) and d(3)" "process p (clk)" clause "clock clk = '1'" "q(1) <= d(2)" \
  "q(2) <= d(3) xor d(0)" "end clause" "end process"
recipe tsvec $'port r : in bit_vector(3 downto 0)\nport oe : in bit\nport b : out bit_vector(3 downto 0)' begin \
  "b <= r enable oe"
recipe arcnt $'port clk, rst : in bit\nport i : in integer range 0 to 15\nport cnt : buffer integer range 0 to 15' begin \
  "process p (clk, rst)" clause "branch rst = '1'" "cnt <= 0" "clock clk = '1'" "cnt <= (cnt + i) mod 16" \
  "end clause" "end process"
recipe sdiv $'port m : in integer range -8 to 7\nport q : out integer range -4 to 3\nport r : out integer range -3 to 3' \
  begin "q <= m / 2" "r <= m rem 4"
designs=(vec1 int1 tsv tri latch pads padsout readback negint veclatch slice rbout rbin lecmp ymlatch xnorchain ascend tsvec
  arcnt)
declare -A options=([ymlatch]=-ym2 [xnorchain]=-o0)
run=()
for name in "${designs[@]}"; do run+=("$name" ${options[$name]:-}); done
# A recipe whose design has another name than its file: the netlist is named
# after the design (vhsyn's), which qdifrun takes.
sed 's/^design vec1$/design vecunit/' vec1.recipe > named.recipe
run+=(named)

(ulimit -t 300; exec qdifrun "${run[@]}" compare) > qdifrun.log 2>&1; status=$?
check "qdifrun: status 0 (got $status; $(grep -v "equivalent" qdifrun.log | grep "proof:" | head -3))" '[ $status -eq 0 ]'
check "named: the netlist of the design vecunit" '[ -s vecunit.qdf ] && [ ! -e named.qdf ]'
for name in "${designs[@]}" named compare; do
  # A register held complemented (a bit that starts at 1) has another name
  # in the netlist: the proof is then sequential.
  check "$name: proven, and simulated from power-up" 'grep -q "proof: VHDL = QDIF netlist *equivalent\( (sequentially .*)\)\? ($name)$" qdifrun.log &&
    grep -q "proof: VHDL = netlist, simulated *equivalent (.*, from power-up) ($name)$" qdifrun.log'
done
check "compare: the virtual made soft" \
  'grep -q "with ( cost: 32 or cost_inv: 32768)  > 30000 or with size: 32 > 256 has been made a (soft) node" compare.rpt'
check "padsout: no (E1331)" '! grep -q "(E1331)" padsout.rpt'
check "padsout: the group's pads drive the output pad's net" \
  '[ "$(sed -n "/^	net Y_OUT\$/,/^	end\$/p" padsout.qdf | grep -c "term IZ end")" = 2 ]'
check "ymlatch: -ym2 buffers the latch cells" 'grep -q "Created 2 buffers \[Normal   \] for .l0." ymlatch.rpt'
for name in rbout rbin; do
  # The net that drives the pad's I1 (I2 tied low: the inverted output) is
  # what Y_IN, the value read back, inverts.
  check "$name: y is read back through an inverter of its pad's input" \
    'awk "/^\tnet /{ n = \$2 } /gate Y_IOPAD term I1 end/{ d = n } /gate Y_IN term A1I end/{ r = n }
          /gate Y_IOPAD term I2 end/{ g = n } END { exit !(d != \"\" && d == r && g == \"GND\") }" $name.qdf'
done

# change NAME GATE T1 T2: NAME_x.qdf, NAME's netlist with the terms T1 and T2
# of GATE exchanged (T1 alone renamed T2 where T2 is on no net).
change() {
  local name=$1 gate=$2
  sed "s/^		gate $2 term $3 end\$/@@/; s/^		gate $2 term $4 end\$/		gate $2 term $3 end/;
       s/^@@\$/		gate $2 term $4 end/" "$1.qdf" > "$1_x.qdf"
  check "$name: $gate's terms exchanged" '! cmp -s $name.qdf ${name}_x.qdf'
}
change vec1 Y_0_OUT A1 A1I
change int1 S_IBV_0_MUX0 D1 E1
change tsv Y_1_IOPAD IE I1
change tri Y_QT0 A1 A1I
change latch LS A1 A1I
change pads B_HD2 IZ INI
change padsout B_HD2 IZ INI
change readback IO_IOPAD IE I2
change veclatch Q_1S A1 A1I
change slice Y_INP0 A1 A1I
change rbout Y_IN A1 A1I
change rbin Y_IN A1 A1I
change lecmp LE_QT1 A1 A1I
change ymlatch L0R A1 A1I
change xnorchain Y_QT0 A1 A1I
change ascend Z_OUT A1 A1I
change tsvec B_1_IOPAD IE I1
change arcnt CNT_IBV_0 S R
# NAME_x.vif: the design changed in one line, against NAME's own netlist.
sed 's/^n <= a < 0$/n <= a < -1/' negint.recipe > negint_x.recipe
check "negint: the changed copy differs in its text" '! cmp -s negint.recipe negint_x.recipe'
mkvif negint_x.recipe negint_x.vif > /dev/null || bad "negint: mkvif of the changed copy"
pairs=() jobs=()
for name in "${designs[@]}"; do
  if [ -e "${name}_x.vif" ]; then
    jobs+=("${name}_x.vif" "$name.blif" "${name}_x.proof")
    continue
  fi
  pairs+=("${name}_x.qdf" "${name}_x.blif")
  jobs+=("$name.vif" "${name}_x.blif" "${name}_x.proof")
done
# The design signed m / 2 and m rem 4 against netlists of the forms that
# signed_forms.py writes by hand (a design of bits named as the integers'
# bits): the right form holds, the quotient rounded down and the remainder
# without its sign differ; and negstart's netlist against the design
# changed to start w at 0 (w := 0), which it starts apart from. Each by both
# of qdifrun's proofs (qdfregproof and the simulation).
sed 's/^port w : buffer integer range -8 to 7$/& := 0/' negstart.recipe > negstart_z.recipe
check "negstart: the changed copy differs in its text" '! cmp -s negstart.recipe negstart_z.recipe'
mkvif sdiv.recipe sdiv.vif > /dev/null && mkvif negstart.recipe negstart.vif > /dev/null &&
  mkvif negstart_z.recipe negstart_z.vif > /dev/null || bad "mkvif sdiv, negstart"
vhsyn negstart -q > /dev/null 2>&1 || bad "vhsyn negstart"
pairs+=(negstart.qdf negstart.blif)
jobs+=(negstart.vif negstart.blif negstart.proof negstart_z.vif negstart.blif negstart_z.proof)
sims=(negstart.vif negstart.blif negstart_z.vif negstart.blif)
for form in right down unsigned; do
  python3 "$src/tools/vhdlproof/tests/signed_forms.py" $form $form K837 > $form.recipe
  { mkvif $form.recipe $form.vif && vhsyn $form -q; } > /dev/null 2>&1 || bad "vhsyn $form"
  pairs+=($form.qdf $form.blif)
  jobs+=(sdiv.vif $form.blif $form.proof)
  sims+=(sdiv.vif $form.blif)
done
for name in ascend tsvec arcnt; do sims+=($name.vif ${name}_x.blif); done
qdif2blif "${pairs[@]}" > changed.log 2>&1 || bad "qdif2blif of the changed netlists: $(cat changed.log)"
qdfregproof "${jobs[@]}" > verdicts.txt 2>&1
fuseproof "${sims[@]}" > simulated.txt 2>&1
for name in "${designs[@]}"; do
  check "$name changed: differs ($(grep "^${name}_x.proof: " verdicts.txt | cut -c1-120))" \
    'grep -q "^${name}_x.proof: differs" verdicts.txt'
done
# fuseproof labels each verdict with the design file's name, in order.
check "negstart: proven by both ($(grep "^negstart:\|^negstart.proof" verdicts.txt simulated.txt))" \
  'grep -q "^negstart.proof: equivalent" verdicts.txt && sed -n 1p simulated.txt | grep -q "^negstart: equivalent ("'
check "negstart: w's power-up state, found by both ($(grep "^negstart_z" verdicts.txt simulated.txt))" \
  'grep -q "^negstart_z.proof: differs (sequentially from the reset state): out_w_[34]_COMB in clock cycle 0;" verdicts.txt &&
   sed -n 2p simulated.txt | grep -q "^negstart_z: differs at power-up: w_IBV_3 is 0 in the VHDL, 1 in the netlist (step 0)"'
check "sdiv: the right form is proven by both ($(grep "^right" verdicts.txt); $(sed -n 3p simulated.txt))" \
  'grep -q "^right.proof: equivalent$" verdicts.txt && sed -n 3p simulated.txt | grep -q "^sdiv: equivalent ("'
k=3
for form in down unsigned; do
  k=$((k + 1))
  check "sdiv: the form $form differs in both ($(grep "^$form" verdicts.txt | cut -c1-100); $(sed -n ${k}p simulated.txt))" \
    'grep -q "^$form.proof: differs: " verdicts.txt && sed -n ${k}p simulated.txt | grep -q "^sdiv: differs: "'
done
for name in ascend tsvec arcnt; do
  k=$((k + 1))
  check "$name changed: the simulation differs ($(sed -n ${k}p simulated.txt))" \
    'sed -n ${k}p simulated.txt | grep -q "^$name: differs"'
done
# A netlist whose net two gates drive is refused (status 2), not simulated.
sed 's/^\.names \(.*\) Y$/.names \1 Y\n1 1\n.names \1 Y/' tri.blif > twice.blif
fuseproof tri.vif twice.blif > twice.txt 2>&1; status=$?
check "a net driven twice: refused, status 2 (got $status: $(cat twice.txt))" \
  '[ $status -eq 2 ] && grep -q "twice.blif: a net driven by two gates" twice.txt'

finish
