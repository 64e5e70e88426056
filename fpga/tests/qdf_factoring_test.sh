#!/usr/bin/env bash
# vhsyn's FPGA factoring on designs made by mkvif: the mux cells counted in
# the report and built as TGFRAG_M gates, the levels that let the mux
# factoring in, and for every fixture under -fl, -fl3 and -ym the netlist
# (qdif2blif) proven by abc equal to ghdl's reading of the design
# (qdf_regproof.py, registers cut).
. "${ZYRA_SOURCE_DIR:?}/tests/support/script_lib.sh"
for tool in vhsyn mkvif qdif2blif berkeley-abc vifdump ghdl yosys python3; do require $tool; done

# design NAME "INPUTS" "OUTPUTS" DECLARATIONS STATEMENT...: NAME.vif on a K837.
design() {
  local name=$1 ins=$2 outs=$3 decls=$4
  shift 4
  {
    echo "design $name"
    echo "entity $name"
    echo "port $ins : in bit"
    echo "port $outs : out bit"
    echo "attribute part_name of $name : entity is \"K837\""
    echo "end $name"
    echo "architecture rtl of $name"
    [ -n "$decls" ] && printf '%s\n' "$decls"
    echo "begin"
    printf '%s\n' "$@"
    echo "end rtl"
  } > "$name.recipe"
  mkvif "$name.recipe" "$name.vif" || bad "mkvif $name"
}

# muxes NAME: the count under "Muxes detected:" in NAME.rpt.
muxes() { sed -n 's/^Muxes detected: *//p' "$1.rpt"; }
# gates NAME: the TGFRAG_M gates of NAME.qdf.
gates() { grep -c "^	gate .* master TGFRAG_M " "$1.qdf"; }

# Levels: at -o1 nothing is mux-factored, not even y with opt_level 2,
# unless -fl is given; then y is and z is not.
design lvl "s, t, a, b, c, d" "y, z" "attribute opt_level of y : signal is 2" \
  "y <= (s and a) or (not s and b)" "z <= (t and c) or (not t and d)"
vhsyn lvl -o1 > out.txt 2>&1
check "-o1: no mux ($(muxes lvl))" '[ "$(muxes lvl)" = 0 ] && [ "$(gates lvl)" = 0 ]'
vhsyn lvl -o1 -fl > out.txt 2>&1
check "-o1 -fl: y's mux only ($(muxes lvl))" '[ "$(muxes lvl)" = 1 ] && [ "$(gates lvl)" = 1 ]'
check "-o1 -fl: the cell drives y" 'grep -q "^	gate Y[A-Z0-9_]* master TGFRAG_M " lvl.qdf'
vhsyn lvl > out.txt 2>&1
check "-o2: both muxes ($(muxes lvl))" '[ "$(muxes lvl)" = 2 ] && [ "$(gates lvl)" = 2 ]'

# One design for the oracle: a 4:1 and a 2:1 multiplexer; common divisors
# for the pre-factoring, an OR divisor to invert and a design's own output
# named WFACTOR = a + b; an internal signal to divide and fold; an
# exclusive-or; registers read through factored logic.
cat > fx.recipe <<'R'
design fx
entity fx
port clk, rst, s, t, a, b, c, d, e, f : in bit
port y, z, fy, fz, wfactor, v, u, q, r : out bit
attribute part_name of fx : entity is "K837"
end fx
architecture rtl of fx
signal n : bit
begin
y <= (s and t and a) or (s and not t and b) or (not s and t and c) or (not s and not t and d)
z <= (s and e) or (not s and a)
fy <= (a or b) and c and d
fz <= (a or b) and e and not c
wfactor <= a or b
n <= (c and d) or (e and f)
v <= (n and a) or (not n and b and f)
u <= (a xor e) or (c and not f)
process pq (clk, rst)
clause
branch rst = '1'
q <= '0'
clock clk
q <= ((a or b) and c) or ((a or b) and d and not q)
end clause
end process
process pr (clk)
clause
clock clk
r <= (a and c) or (not a and d) or (b and q)
end clause
end process
end rtl
R
mkvif fx.recipe fx.vif || bad "mkvif fx"

# The mux cells counted and built.
vhsyn fx > out.txt 2>&1; status=$?
check "fx: status 0 (got $status)" '[ $status -eq 0 ]'
n=$(muxes fx)
check "fx: muxes detected ($n)" '[ "${n:-0}" -ge 2 ]'
check "fx: as many TGFRAG_M gates ($(gates fx))" '[ "$(gates fx)" = "$n" ]'

# proven LABEL OPTION...: vhsyn with the options writes a netlist of fx that
# equals the design.
proven() {
  local label=$1
  shift
  rm -f fx.qdf
  vhsyn fx "$@" > out.txt 2>&1; local status=$?
  check "fx $label: status 0 (got $status)" '[ $status -eq 0 ]'
  qdif2blif fx.qdf fx.blif > /dev/null 2>&1 || { bad "fx $label: qdif2blif"; return; }
  python3 "$src/fpga/tests/qdf_regproof.py" fx.vif fx.blif "fx$label.proof" > proof.txt 2>&1; status=$?
  check "fx $label: the netlist equals the design (status $status)" '[ $status -eq 0 ]'
  [ $status -eq 0 ] || cat proof.txt
}
proven "-fl -ym3" -fl -ym3
check "-fl: a divisor of the pre-factoring" 'grep -q "^	gate WFAC1 " fx.qdf'
check "-fl -ym3: buffers" 'grep -q "^	gate [A-Z0-9_]*_B0 " fx.qdf'
proven "-fl3" -fl3
proven "-ym2" -ym2

finish
