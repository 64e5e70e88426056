#!/usr/bin/env bash
# Architecture objects written by mkvif: a design whose entity names a target
# device gets past the synthesis entry's check for a device-level
# architecture, and a two-unit hierarchy prints through vifdump --vhdl as
# VHDL that ghdl analyses.
. "${ZYRA_SOURCE_DIR:?}/tests/support/script_lib.sh"
require vhsyn
require mkvif
require vifdump

# The device by the entity's "part_name" attribute, and by the entity's name.
cat > bypart.recipe <<'R'
design bypart
entity top
port a, b : in bit
port y : out bit
end top
attribute part_name of top : entity is "K888"
architecture rtl of top
begin
y <= a and b
end rtl
R
cat > byname.recipe <<'R'
design byname
entity k888
port a : in bit
port y : out bit
end k888
architecture rtl of k888
begin
y <= not a
end rtl
R
for d in bypart byname; do
    mkvif $d.recipe $d.vif || bad "mkvif $d"
    vhsyn $d > out.txt 2>&1; status=$?
    check "$d: status 0 (got $status)" '[ $status -eq 0 ]'
    check "$d: no E445" '! grep -q "445" $d.rpt out.txt'
    check "$d: summary without warnings" 'grep -qx "vhsyn:  No errors." $d.rpt'
done

# An architecture without a statement part is filed all the same.
cat > empty.recipe <<'R'
design empty
entity top
port a : in bit
end top
attribute part_name of top : entity is "K888"
architecture rtl of top
end rtl
R
mkvif empty.recipe empty.vif || bad "mkvif empty"
vhsyn empty > out.txt 2>&1; status=$?
check "empty architecture: status 0 (got $status)" '[ $status -eq 0 ]'
check "empty architecture: no E445" '! grep -q "445" empty.rpt'

# Two units: top instantiates cell; both print as VHDL that ghdl analyses
# once the context clause is put before each unit and the component
# declaration (which the declaration printers leave out) into top's
# architecture.
cat > pair.recipe <<'R'
design top
entity top
port go : in std_logic
port q : out std_logic
end top
architecture rtl of top
signal t : std_logic
component cell
port a : in std_logic
port b : out std_logic
end cell
begin
u1 : cell port map (a => go, b => t)
q <= t
end rtl
design cell
entity cell
port a : in std_logic
port b : out std_logic
end cell
architecture rtl of cell
begin
b <= not a
end rtl
R
mkvif pair.recipe top.vif || bad "mkvif pair"
# As printed: each unit with its context clause, the component declared.
{ vifdump --vhdl cell.vif; vifdump --vhdl top.vif; } > pair.vhd
check "pair: top prints its instance" 'grep -qx "u1:cell" pair.vhd'
check "pair: cell prints its architecture" 'grep -qx "ARCHITECTURE rtl OF cell IS" pair.vhd'
if command -v ghdl >/dev/null; then
    ghdl -a --std=93c pair.vhd > ghdl.log 2>&1; status=$?
    check "pair: ghdl analyses the printed units (status $status)" '[ $status -eq 0 ]'
    [ $status -eq 0 ] || cat ghdl.log pair.vhd
fi

finish
