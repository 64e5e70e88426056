#!/usr/bin/env bash
# The simulations' stimulus against the faults that hide between its
# steps, each right form proven (status 0) and each planted form found
# (status 1):
#   - a register turned into a latch open while its clock is 1, in a
#     post-synthesis model (vh2sim) and in a netlist of the FPGA path
#     (qdifrun --qdf, names matching the register's and not): the data
#     change while the clock is still 1 after its edge;
#   - a signal that only a reset sets, set in a model only while the reset
#     and a data input are 1: the reset comes with the data at 0 too;
#   - a register with a reset that starts apart from the design (a model
#     of the design without its start value): the outputs are compared
#     from power-up, before any reset, "differs at power-up"; with vhsyn's
#     warning of that register in its report, "as warned" (status 0).
. "${ZYRA_SOURCE_DIR:?}/tests/support/script_lib.sh"
for t in vhsyn mkvif vifdump ghdl ghdl-sim vh2sim fuseproof qdif2blif qdifrun qdfregproof; do
  require $t
done

k828() {
  printf 'design %s\nentity k828\n%s\nattribute order_code of k828 : entity is "KV2K828-125JC"\n' "$1" "$2"
  printf 'end k828\narchitecture rtl of k828\n'
}

# ---- a register with a reset from two inputs, turned into a latch ----
{ k828 ar2 "port clk, rst, en, d : in bit
port q : out bit"
  cat <<'R'
begin
process p (clk, rst, en)
clause
branch (rst = '1') and (en = '1')
q <= '0'
clock clk = '1'
q <= d
end clause
end process
end rtl
R
} > ar2.recipe
# ---- a signal that only the reset sets, read through logic ----
{ k828 rstonly "port clk, rst, d, a : in bit
port y, xo : out bit"
  cat <<'R'
signal f, x : bit
begin
process p (clk, rst)
clause
branch rst = '1'
f <= '1'
clock clk = '1'
x <= d
end clause
end process
y <= f and a
xo <= x
end rtl
R
} > rstonly.recipe
# ---- ar2 whose register starts at 1: against the model of ar2 (at 0) ----
sed 's/^design ar2$/design ar2one/; s/^port q : out bit$/port q : out bit := '"'1'"'/' ar2.recipe > ar2one.recipe
for n in ar2 rstonly ar2one; do
  mkvif $n.recipe $n.vif > /dev/null && vhsyn $n -%C -q > /dev/null 2>&1 || bad "$n: mkvif or vhsyn"
done
check "the models are written" '[ -s ar2.vh2 ] && [ -s rstonly.vh2 ] && grep -q "dsrff" ar2.vh2 && grep -q "^[[:space:]]*OR rst);$" rstonly.vh2'
sed 's/:dsrff$/:dsrlch/; s/clk=>clk_bit/e=>clk_bit/' ar2.vh2 > ar2-latch.vh2
sed "s/^\([[:space:]]*\)OR rst);$/\1OR (rst and a));/" rstonly.vh2 > rstonly-f.vh2
check "the plants are made" '! cmp -s ar2.vh2 ar2-latch.vh2 && grep -q "e=>clk_bit" ar2-latch.vh2 && grep -q "rst and a" rstonly-f.vh2'
cp ar2.rpt ar2one.rpt
cp ar2one.vif ar2w.vif
{ cat ar2.rpt; echo "Warning: (W540) The register 'q' starts at '1', which synthesis cannot evaluate: the device starts it at 0 instead."; } > ar2w.rpt
vh2sim ar2.vif ar2.vh2 rstonly.vif rstonly.vh2 > right.log 2>&1; status=$?
check "right models: status 0 ($(cat right.log))" '[ $status -eq 0 ] && [ $(grep -c ": equivalent" right.log) -eq 2 ]'
for pair in "ar2.vif ar2-latch.vh2" "rstonly.vif rstonly-f.vh2" "ar2one.vif ar2.vh2"; do
  vh2sim $pair > plant.log 2>&1; status=$?
  check "$pair: found, status 1 ($(cat plant.log))" '[ $status -eq 1 ] && grep -q ": differs" plant.log'
done
vh2sim ar2one.vif ar2.vh2 > pu.log 2>&1
check "a start apart: differs at power-up ($(cat pu.log))" 'grep -q "^ar2one: differs at power-up: q is 1 in the VHDL, 0 in the model (step 0)" pu.log'
vh2sim ar2w.vif ar2.vh2 > warned.log 2>&1; status=$?
check "a start apart that vhsyn warned of: as warned, status 0 ($(cat warned.log))" \
  '[ $status -eq 0 ] && grep -q "^ar2w: differs at power-up, as warned: q is 1 in the VHDL, 0 in the model (step 0).*; vhsyn warned: \"The register .q. starts at" warned.log'

# ---- the FPGA path: regsa's register Q_3 made a latch open while clk is 1 ----
cat > regsa.recipe <<'R'
design regsa
entity regsa
port clk, arst, aset, srst, sset, en : in bit
port d : in bit_vector(3 downto 0)
port q : out bit_vector(3 downto 0)
attribute part_name of regsa : entity is "K837"
end regsa
architecture rtl of regsa
begin
process r (clk, arst, aset)
clause
branch arst = '1'
q(0) <= '0'
q(1) <= '0'
q(2) <= '0'
q(3) <= '0'
branch aset = '1'
q(0) <= '1'
q(1) <= '0'
q(2) <= '1'
q(3) <= '1'
clock clk = '1'
q(0) <= not srst and (sset or (en and d(0)) or (not en and q(0)))
q(1) <= not srst and (sset or (en and d(1)) or (not en and q(1)))
q(2) <= not srst and (sset or (en and d(2)) or (not en and q(2)))
q(3) <= not srst and (sset or (en and d(3)) or (not en and q(3)))
end clause
end process
end rtl
R
qdifrun regsa > regsa.log 2>&1; status=$?
check "regsa: both proofs hold ($status: $(grep ' proof' regsa.log | tr -s ' ' | tr '\n' '|'))" '[ $status -eq 0 ]'
# The latch cell on the register's nets: its clock on the enable.
latch() { awk -v g="$1" '
  $0 ~ "^\tgate " g " master DSRFF end$" { sub(/DSRFF/, "DSRLCH") }
  /^\tnet / { net = $2 }
  $0 ~ "^\t\tgate " g " term CLK end$" { sub(/term CLK/, "term E") }
  { print }' regsa.qdf; }
latch Q_3 > q3latch.qdf
# The same with the cell renamed: no name matches the design's.
latch Q_3 | sed 's/gate Q_3 /gate ZZ_9 /' > renamed.qdf
check "the plants are made" 'grep -q "gate Q_3 master DSRLCH" q3latch.qdf && grep -q "gate Q_3 term E" q3latch.qdf && grep -q "gate ZZ_9 master DSRLCH" renamed.qdf'
for qdf in q3latch.qdf renamed.qdf; do
  qdifrun --qdf $qdf regsa > $qdf.log 2>&1; status=$?
  check "$qdf: found by the simulation, status 1 ($(grep ' proof' $qdf.log | tr -s ' ' | tr '\n' '|'))" \
    '[ $status -eq 1 ] && grep -q " proof: VHDL = netlist, simulated  *differs" $qdf.log'
done
finish
