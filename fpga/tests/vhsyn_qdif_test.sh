#!/usr/bin/env bash
# vhsyn on FPGA designs made by mkvif: the netlist's header for the options
# and order codes, the library copied byte for byte, the statistics in the
# report, the second library of the K83550, and a missing library.
. "${ZYRA_SOURCE_DIR:?}/tests/support/script_lib.sh"
require vhsyn
require mkvif
require qdif2blif
require berkeley-abc
require vifdump
require ghdl-sim
require yosys
require python3

# design NAME PART [ORDER_CODE]: NAME.vif with y <= a or b.
design() {
  {
    echo "design $1"
    echo "entity $1"
    echo "port a, b : in bit"
    echo "port y : out bit"
    echo "attribute part_name of $1 : entity is \"$2\""
    [ -n "${3:-}" ] && echo "attribute order_code of $1 : entity is \"$3\""
    echo "end $1"
    echo "architecture rtl of $1"
    echo "begin"
    echo "y <= a or b"
    echo "end rtl"
  } > "$1.recipe"
  mkvif "$1.recipe" "$1.vif" || bad "mkvif $1"
}

# header FILE: lines 1, 2 and 4 to 16, one per line.
header() { sed -n '1,2p;4,16p' "$1"; }
expected() {
  printf '#\n#\tQDIF created directly by Zyra vers. 4 IR x66a\n#\nQDIF 3\nfile %s\npackage %s\ntools\n' "$1" "$2"
  printf '  logic optimizer 0\n    option Goal string %s\n  router 0\n    option UnusedIO string %s\n' "$3" "$4"
  printf '  delay modeler 0\n    option Mode string %s\n    option SpeedGrade string %s\nend\n' "$5" "$6"
}
library="$VANTREL_DIR/lib/lc835"

design top K837
vhsyn top > out.txt 2>&1; status=$?
check "K837: status 0 (got $status)" '[ $status -eq 0 ]'
check "K837: no PLA file" '[ ! -f top.pla ]'
check "K837: header" '[ "$(header top.qdf)" = "$(expected p3x12a pl68 Speed Z Commercial 0)" ]'
check "K837: date line" 'sed -n 3p top.qdf | grep -Eq "^#	[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}$"'
lib_lines=$(wc -l < "$library/zyra.qdf")
check "K837: the library byte for byte" 'tail -n +17 top.qdf | head -n "$lib_lines" | cmp -s - "$library/zyra.qdf"'
check "K837: then the design part" '[ "$(sed -n "$((17 + lib_lines))p" top.qdf)" = "logical QDIF" ]'
check "K837: primitives synthesized" 'grep -q "^Primitives synthesized:  " top.rpt'
check "K837: percentage" 'grep -qx "Percentage synthesized:    100%" top.rpt'
check "K837: muxes" 'grep -qx "Muxes detected:              0" top.rpt'
check "K837: no errors" 'grep -q "No errors." top.rpt'
# y <= a or b: the AND of the complements on I1 of the port's pad, I2 on GND.
check "K837: one AND4I2" '[ "$(grep -c "^	gate .* master AND4I2 " top.qdf)" = 1 ]'
check "K837: on I1 of the pad" 'sed -n "/^	net Y_QT0$/,/^	end$/p" top.qdf | grep -qx "		gate Y_IOPAD term I1 end"'
check "K837: I2 on GND" 'sed -n "/^	net GND$/,/^	end$/p" top.qdf | grep -qx "		gate Y_IOPAD term I2 end"'

# oracle NAME "IN..." "OUT...": the truth table of ghdl's simulation of the
# design as vifdump prints it becomes NAME.ref.blif; the netlist through the
# library copied into it (qdif2blif) must be proven equal to it by abc.
oracle() {
  local name=$1 ins=($2) outs=($3)
  local n=${#ins[@]}
  {
    echo "package attrs is attribute part_name : string; attribute order_code : string; end attrs;"
    echo "use work.attrs.all;"
    vifdump --vhdl "$name.vif"
    echo "entity tb is end tb;"
    echo "architecture t of tb is"
    for x in "${ins[@]}" "${outs[@]}"; do echo "  signal $x : bit;"; done
    echo "begin"
    local map="" x
    for x in "${ins[@]}" "${outs[@]}"; do map="$map${map:+, }$x => $x"; done
    echo "  dut : entity work.$name port map ($map);"
    echo "  process variable v : integer; begin"
    echo "    for i in 0 to $((2 ** n - 1)) loop"
    echo "      v := i;"
    for x in "${ins[@]}"; do echo "      if v mod 2 = 1 then $x <= '1'; else $x <= '0'; end if; v := v / 2;"; done
    local image="" 
    for x in "${outs[@]}"; do image="$image & bit'image($x)"; done
    echo "      wait for 1 ns;"
    echo "      report \"row \" $image;"
    echo "    end loop; wait;"
    echo "  end process;"
    echo "end t;"
  } > "$name.vhd"
  local g="--std=93c --workdir=$name.work"
  mkdir -p "$name.work"
  ghdl-sim -a $g "$name.vhd" > ghdl.log 2>&1 && ghdl-sim -e $g tb >> ghdl.log 2>&1 &&
    ghdl-sim -r $g tb > "$name.sim" 2>&1 || { bad "$name: ghdl"; cat ghdl.log; return; }
  {
    echo ".model reference"
    echo ".inputs $(echo "${ins[@]}" | tr a-z A-Z)"
    echo ".outputs $(echo "${outs[@]}" | tr a-z A-Z)"
    local k=0 o
    for o in "${outs[@]}"; do
      echo ".names $(echo "${ins[@]}" | tr a-z A-Z) $(echo "$o" | tr a-z A-Z)"
      local row=0
      grep -o "row.*" "$name.sim" | tr -d "'" | while read -r _ bits; do
        if [ "${bits:$k:1}" = 1 ]; then
          local code="" j
          for ((j = 0; j < n; j++)); do code="$code$(( (row >> j) & 1 ))"; done
          echo "$code 1"
        fi
        row=$((row + 1))
      done
      k=$((k + 1))
    done
    echo ".end"
  } > "$name.ref.blif"
  qdif2blif "$name.qdf" "$name.blif" || { bad "$name: qdif2blif"; return; }
  check "$name: the netlist equals ghdl's truth table" \
    'berkeley-abc -c "cec $name.blif $name.ref.blif" 2>&1 | grep -q "Networks are equivalent"'
}
oracle top "a b" "y"

cat > mix.recipe <<'R'
design mix
entity mix
port a, b, c, d : in bit
port y, z, w : out bit
attribute part_name of mix : entity is "K837"
end mix
architecture rtl of mix
begin
y <= (a and not b) or (c and d)
z <= a xor c
w <= not (a and b and c and d) xor (b or d)
end rtl
R
mkvif mix.recipe mix.vif || bad "mkvif mix"
vhsyn mix > out.txt 2>&1; status=$?
check "mix: status 0 (got $status)" '[ $status -eq 0 ]'
oracle mix "a b c d" "y z w"

# Registers with a reset, with a preset and with neither: the netlist with
# its registers cut (qdif2blif) against ghdl's reading of the design cut the
# same way (qdf_regproof.py, on vhdlproof's synthesis), proven by abc:
# next state, clock, reset and preset of each register, and the ports.
cat > regs.recipe <<'R'
design regs
entity regs
port clk, rst, pre, a, b : in bit
port q, r, p : out bit
attribute part_name of regs : entity is "K837"
end regs
architecture rtl of regs
begin
process pq (clk, rst)
clause
branch rst = '1'
q <= '0'
clock clk
q <= a xor b
end clause
end process
process pp (clk, pre)
clause
branch pre = '1'
p <= '1'
clock clk
p <= a or not b
end clause
end process
process pr (clk)
clause
clock clk
r <= a and b
end clause
end process
end rtl
R
mkvif regs.recipe regs.vif || bad "mkvif regs"
vhsyn regs > out.txt 2>&1; status=$?
check "regs: status 0 (got $status)" '[ $status -eq 0 ]'
qdif2blif regs.qdf regs.blif || bad "regs: qdif2blif"
check "regs: the netlist equals ghdl's reading, registers cut" \
  'python3 "$ZYRA_SOURCE_DIR/fpga/tests/qdf_regproof.py" regs.vif regs.blif regs.proof > proof.txt 2>&1'
cat proof.txt
# A changed design (xor becomes or) must not pass.
sed 's/q <= a xor b/q <= a or b/; s/\bregs\b/regs2/g' regs.recipe > regs2.recipe
mkvif regs2.recipe regs2.vif || bad "mkvif regs2"
python3 "$ZYRA_SOURCE_DIR/fpga/tests/qdf_regproof.py" regs2.vif regs.blif regs2.proof > proof.txt 2>&1; status=$?
check "regs: a changed next state differs (status $status)" '[ $status -eq 1 ] && grep -q out_q_NEXT proof.txt'

vhsyn top -yga -fuh > out.txt 2>&1
check "-yga -fuh: Area and 1" '[ "$(header top.qdf)" = "$(expected p3x12a pl68 Area 1 Commercial 0)" ]'
vhsyn top -fu > out.txt 2>&1
check "-fu: 0" '[ "$(header top.qdf)" = "$(expected p3x12a pl68 Speed 0 Commercial 0)" ]'

design ind K837 KV2K837-1AI
vhsyn ind > out.txt 2>&1
check "order code 1AI: pf100, 1, Industrial" '[ "$(header ind.qdf)" = "$(expected p3x12a pf100 Speed Z Industrial 1)" ]'
design mil K837 KV2K837-1AM
vhsyn mil > out.txt 2>&1
check "order code 1AM: Military" '[ "$(header mil.qdf)" = "$(expected p3x12a pf100 Speed Z Military 1)" ]'
# A part that devices.dat does not list: refused when the design names its
# part; a design named after the device alone takes the default part.
design odd K837 KV2K837-1QC
vhsyn odd > out.txt 2>&1
check "letter Q with part_name: E1820, no netlist" 'grep -q "(E1820) Unknown order code .KV2K837-1QC. for .K837.\." odd.rpt && [ ! -f odd.qdf ]'
sed '/part_name/d; s/\bodd\b/k837/g; s/^design k837$/design odd/' odd.recipe > odd2.recipe
mkvif odd2.recipe odd.vif || bad "mkvif odd2"
vhsyn odd > out.txt 2>&1
check "letter Q: warning W1324" 'grep -q "Warning: (W1324) " odd.rpt'
check "letter Q: default package" 'sed -n 7p odd.qdf | grep -qx "package pl68"'

design big K83550
vhsyn big > out.txt 2>&1
check "K83550: die tg7550" 'sed -n 6p big.qdf | grep -qx "file tg7550"'
lib2_lines=$(wc -l < "$library/zyra2.qdf")
check "K83550: zyra2.qdf copied" 'tail -n +17 big.qdf | head -n "$lib2_lines" | cmp -s - "$library/zyra2.qdf"'

# Driver errors that stop the netlist: status 1, "Output file not produced."
# in the report, no .qdf. Each case: name, code, then the statements driving
# w (std_logic everywhere, so only the fitting's own check speaks).
# tgincell and tgbicell are the pad cells as a designer instantiates them.
driver_case() {
  local name=$1 code=$2
  shift 2
  {
    echo "design $name"
    echo "entity $name"
    echo "port a, b, c, d, e : inout std_logic"
    echo "port y : out std_logic"
    echo "attribute part_name of $name : entity is \"K837\""
    echo "end $name"
    echo "architecture rtl of $name"
    echo "component tgincell"
    echo "port ip : inout std_logic"
    echo "port ini, iz : out std_logic"
    echo "end tgincell"
    echo "component tgbicell"
    echo "port ie, i1, i2 : in std_logic"
    echo "port iz : out std_logic"
    echo "port ip : inout std_logic"
    echo "end tgbicell"
    echo "attribute atomic_rtl of tgincell : component is tg_incell_rtl"
    echo "attribute atomic_rtl of tgbicell : component is tg_bicell_rtl"
    echo "signal w, n1, n2, n3, n4 : std_logic"
    echo "begin"
    printf '%s\n' "$@"
    echo "y <= w"
    echo "end rtl"
  } > "$name.recipe"
  mkvif "$name.recipe" "$name.vif" || { bad "mkvif $name"; return; }
  rm -f "$name.qdf"
  vhsyn "$name" > out.txt 2>&1; status=$?
  check "$name: status 1 (got $status)" '[ $status -eq 1 ]'
  check "$name: ($code)" 'grep -q "($code) " "$name.rpt"'
  check "$name: only that error" '[ "$(grep -c "(E[0-9]*) " "$name.rpt")" = 1 ]'
  check "$name: output file not produced" 'grep -qx "Output file not produced." "$name.rpt"'
  check "$name: no netlist" '[ ! -f "$name.qdf" ]'
}
driver_case pads4 E1364 "p1 : tgincell port map (a, n1, w)" "p2 : tgincell port map (b, n2, w)" \
  "p3 : tgincell port map (c, n3, w)" "p4 : tgincell port map (d, n4, w)"
driver_case unequal E1362 "w <= a and not b" "w <= a and c"
driver_case bidi E1337 "p1 : tgincell port map (a, n1, w)" "p2 : tgbicell port map (b, c, c, w, e)"

# Record ports with enumeration fields, one of sequential codes and one of
# user codes: each field's code has pads in and out (before, an input
# field had none, "(W1357) Net 'i_cSBV_0' has loads and no driver"), the
# netlist proven against logic written by hand from the report's codes
# (col: red "00", green "01", blue "10", black "11"; uc as its
# enum_encoding gives it). Every code is a literal's, so none is a
# don't-care.
# The K828's design of vhsyn_outputs_test.sh, for the K837.
sed '/^attribute order_code /d; s/"K828"/"K837"/' "$src/pcsrc/tortl/tests/recenum.recipe" > recenum.recipe
cat > recenum.ref.blif <<'B'
.model reference
.inputs I_CSBV_0 I_CSBV_1 I_USBV_0 I_USBV_1 I_B X
.outputs O_CSBV_0 O_CSBV_1 O_USBV_0 O_USBV_1 O_B ISR
.names I_CSBV_0 O_CSBV_0
1 1
.names I_CSBV_1 O_CSBV_1
1 1
.names I_USBV_0 O_USBV_0
1 1
.names I_USBV_1 O_USBV_1
1 1
.names I_B X O_B
11 1
.names I_CSBV_0 I_CSBV_1 I_USBV_0 I_USBV_1 ISR
0101 1
.end
B
mkvif recenum.recipe recenum.vif || bad "mkvif recenum"
vhsyn recenum > out.txt 2>&1; status=$?
check "record enumeration fields: status 0 (got $status)" '[ $status -eq 0 ]'
check "record enumeration fields: no warning" '! grep -q "(W[0-9]*)" recenum.rpt'
for pad in I_CSBV_0 I_CSBV_1 I_USBV_0 I_USBV_1 O_CSBV_0 O_CSBV_1 O_USBV_0 O_USBV_1; do
  check "record enumeration fields: pad $pad" 'grep -qx "	gate ${pad}_IOPAD master TGBICELL end" recenum.qdf'
done
qdif2blif recenum.qdf recenum.blif || bad "recenum: qdif2blif"
check "record enumeration fields: the netlist equals the codes' logic" \
  'berkeley-abc -c "cec recenum.blif recenum.ref.blif" 2>&1 | grep -q "Networks are equivalent"'

# An installation without the cell library: E1332, status 255, no netlist.
mkdir -p bare/bin
cp "$VANTREL_DIR"/bin/* bare/bin/ 2>/dev/null
rm -f top.qdf
VANTREL_DIR="$work/bare" vhsyn top > out.txt 2>&1; status=$?
check "no library: status 255 (got $status)" '[ $status -eq 255 ]'
check "no library: E1332" 'grep -q "(E1332)" top.rpt'
check "no library: no netlist" '[ ! -f top.qdf ]'

finish
