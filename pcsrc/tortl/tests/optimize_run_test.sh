#!/usr/bin/env bash
# Unused logic removal, alias detection and circuit simplification in whole
# vhsyn runs: the PLA written with every step is proven equivalent (berkeley-
# abc, through placec) to the one written with aliasing and substitution
# off; eqtune reads the result and keeps its functions; the report has the
# sections of the three steps.
. "${ZYRA_SOURCE_DIR:?}/tests/support/script_lib.sh"
require vhsyn
require mkvif
require eqtune
require placec

# An unread signal, two equal equations, wires, virtual signals to expand
# and a register whose data reads them.
cat > merge.recipe <<'R'
design merge
entity k826
port a, b, c, clk : in bit
port y, z : out bit
attribute pin_numbers of a : signal is "2"
attribute pin_numbers of b : signal is "3"
attribute pin_numbers of c : signal is "4"
attribute pin_numbers of clk : signal is "1"
attribute pin_numbers of y : signal is "8"
attribute pin_numbers of z : signal is "9"
end k826
architecture rtl of k826
signal s, t, u, w, unused1 : bit
begin
s <= a and b
t <= a and b
u <= s or c
w <= u
unused1 <= a xor c
y <= w and t
process p (clk)
clause
clock clk = '1'
z <= u xor b
end clause
end process
end rtl
R

# Wide virtual signals read by several outputs: with -v1 some become soft
# nodes, with -v11 all are expanded; a chain of wires ends at a port.
cat > wide.recipe <<'R'
design wide
entity k826
port a, b, c, d, e : in bit
port x, y, z, o : out bit
attribute pin_numbers of a : signal is "2"
attribute pin_numbers of b : signal is "3"
attribute pin_numbers of c : signal is "4"
attribute pin_numbers of d : signal is "5"
attribute pin_numbers of e : signal is "24"
attribute pin_numbers of x : signal is "8"
attribute pin_numbers of y : signal is "9"
attribute pin_numbers of z : signal is "10"
attribute pin_numbers of o : signal is "11"
end k826
architecture rtl of k826
signal v, w, m1, m2, m3 : bit
begin
v <= (a and b) or (c and d) or (a and e) or (b and not e)
w <= (a xor b) xor (c xor d)
x <= (v and not c) or (w and e)
y <= (v or d) and (w or not a)
z <= v xor w xor e
m1 <= x
m2 <= m1
m3 <= m2
o <= m3 and not v
end rtl
R

jobs=jobs.txt
: > $jobs
for design in merge wide; do
  mkvif $design.recipe $design.vif || bad "mkvif $design"
  for v in 1 10 11; do
    stem=$design-v$v
    vhsyn $design -v$v -yv1 > out.txt 2>&1; status=$?
    check "$stem: status 0 (got $status)" '[ $status -eq 0 ]'
    check "$stem: no error" 'grep -q "No errors" $design.rpt'
    cp $design.pla $stem.pla
    cp $design.rpt $stem.rpt
    printf '%s\t%s\t%s\n' "$stem" "$work/$design-plain.pla" "$work/$stem.pla" >> $jobs
  done
  NOALIAS=1 vhsyn $design -v0 > out.txt 2>&1
  cp $design.pla $design-plain.pla
  cp $design.rpt $design-plain.rpt
  # eqtune reads what the steps leave and keeps its functions.
  eqtune $design-v10.pla -out $design-eq.pla -rpt $design-eq.rpt -silent; status=$?
  check "$design: eqtune status 0 (got $status)" '[ $status -eq 0 ]'
  printf '%s\t%s\t-r %s\n' "$design-eqtune" "$work/$design-v10.pla" "$work/$design-eq.pla" >> $jobs
done
prove $jobs

# The report sections of the three steps.
dashes54=$(printf '%.0s-' $(seq 54))
check "merge: unused signal listed" 'grep -qx "	unused1" merge-v10.rpt'
check "merge: user count" 'grep -qx "Deleted 1 User equation or component." merge-v10.rpt'
check "merge: equal equations aliased" 'grep -qx "Aliasing t to s" merge-v10.rpt'
check "merge: a wire removed" 'grep -q "^Removing Lhs of wire w\[" merge-v10.rpt'
check "merge: alias summary" 'grep -qx "Aliased 0 equations, 2 wires." merge-v10.rpt'
check "merge: alias section between dashes" 'grep -B1 -x "Alias Detection" merge-v10.rpt | grep -qx -- "$dashes54"'
check "merge: expansions" 'grep -qx "	Expanded 2 signals." merge-v10.rpt'
check "merge-plain: no alias section" '! grep -q "Alias Detection" merge-plain.rpt'
check "merge-plain: no substitution" 'grep -qx "Skipping virtual substitution" merge-plain.rpt'
check "wide -v1: soft nodes" 'grep -q "has been made a (soft) node." wide-v1.rpt'
check "wide -v11: none soft" '! grep -q "(soft) node" wide-v11.rpt && grep -qx "	Maximum expansion cost was set at infinity." wide-v11.rpt'
check "wide: the wires m1, m2, m3 give way to x" 'grep -q "^Removing Lhs of wire m3\[[0-9]*\] = x\[" wide-v10.rpt'

# Ports without a pin number float; their logic stays all the same (y is
# read by z and expanded into it, and kept).
cat > nopin.recipe <<'R'
design nopin
entity k826
port a, b, c : in bit
port y, z : out bit
end k826
architecture rtl of k826
signal s : bit
begin
s <= a and b
y <= s or c
z <= y and a
end rtl
R
mkvif nopin.recipe nopin.vif || bad "mkvif nopin"
vhsyn nopin -yv1 -%C > out.txt 2>&1
check "nopin: nothing deleted" '! grep -q "^Deleted" nopin.rpt'
check "nopin: y expanded into z" 'grep -q "^Note:  Virtual equation for .y. has been expanded" nopin.rpt'
check "nopin: y and z keep their equations" 'grep -q "^y <= " nopin.vh2 && grep -q "^z <= " nopin.vh2'

finish
