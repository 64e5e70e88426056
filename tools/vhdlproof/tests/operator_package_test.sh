#!/usr/bin/env bash
# operator_package_test.sh: the operators that vhdlproof.py writes out for
# ghdl's synthesis (its package vhdlproof_operators: the shifts and rotates
# by any amount, negative ones too, and the orders of arrays of any
# lengths) against ghdl's simulation of bit_vector's own operators, on every
# value of vectors of 0 to 5 elements of both directions and every amount
# from -7 to 7; then vhdlproof.py itself on a design of shifts by negative
# amounts against hand-written PLAs, the right one proven and one that
# fills from the wrong end found.
. "${ZYRA_SOURCE_DIR:?}/tests/support/script_lib.sh"
for t in ghdl ghdl-sim yosys berkeley-abc vifdump mkvif vhsyn vhdlproof.py; do
  require $t
done

python3 -c 'import sys; sys.path.insert(0, sys.argv[1]); import vhdlproof; print(vhdlproof.BIT_VECTOR_OPERATORS)' \
  "$src/tools/vhdlproof" > operators.vhd
cat > compare.vhd <<'V'
library ieee;
use ieee.std_logic_1164.all;
use work.vhdlproof_operators.all;
entity compare is end entity;
architecture sim of compare is
  -- bit_vector's own operator (ghdl's meaning) and the package's, on one value.
  procedure shifts(v : bit_vector; bad : inout natural) is
    variable u : std_ulogic_vector(v'range) := to_stdulogicvector(v);
  begin
    for n in -7 to 7 loop
      if to_stdulogicvector(v sll n) /= vhdlproof_sll(u, n) or to_stdulogicvector(v srl n) /= vhdlproof_srl(u, n) or
         to_stdulogicvector(v sla n) /= vhdlproof_sla(u, n) or to_stdulogicvector(v sra n) /= vhdlproof_sra(u, n) or
         to_stdulogicvector(v rol n) /= vhdlproof_rol(u, n) or to_stdulogicvector(v ror n) /= vhdlproof_ror(u, n) then
        report "shift of " & to_string(v) & " (" & integer'image(v'left) & " " & integer'image(v'right) &
          ") by " & integer'image(n) & " differs" severity note;
        bad := bad + 1;
      end if;
    end loop;
  end procedure;
  procedure orders(a, b : bit_vector; bad : inout natural) is
    variable l : std_ulogic_vector(a'range) := to_stdulogicvector(a);
    variable r : std_ulogic_vector(b'range) := to_stdulogicvector(b);
  begin
    if (a < b) /= (l < r) or (a <= b) /= (l <= r) or (a > b) /= (l > r) or (a >= b) /= (l >= r) then
      report "order of " & to_string(a) & " and " & to_string(b) & " differs" severity note;
      bad := bad + 1;
    end if;
  end procedure;
  -- The value x of w elements, ascending from 3 or descending to 2.
  function value(x, w : natural; up : boolean) return bit_vector is
    variable d : bit_vector(w + 1 downto 2);
    variable a : bit_vector(3 to w + 2);
  begin
    for i in 0 to w - 1 loop
      if (x / 2 ** i) mod 2 = 1 then d(i + 2) := '1'; a(w + 2 - i) := '1'; end if;
    end loop;
    if up then return a; end if;
    return d;
  end function;
begin
  process
    variable bad, done : natural := 0;
  begin
    for w in 0 to 5 loop
      for x in 0 to 2 ** w - 1 loop
        for up in boolean loop
          shifts(value(x, w, up), bad);
          done := done + 1;
        end loop;
      end loop;
    end loop;
    for w in 0 to 3 loop
      for x in 0 to 2 ** w - 1 loop
        for k in 0 to 3 loop
          for y in 0 to 2 ** k - 1 loop
            orders(value(x, w, false), value(y, k, true), bad);
            done := done + 1;
          end loop;
        end loop;
      end loop;
    end loop;
    report "checked " & integer'image(done) & ", " & integer'image(bad) & " differ" severity note;
    wait;
  end process;
end architecture;
V
ghdl-sim -a --std=08 operators.vhd compare.vhd > ghdl.log 2>&1 && ghdl-sim --elab-run --std=08 compare >> ghdl.log 2>&1
check "the package against bit_vector's own operators: $(grep -o 'checked .*' ghdl.log || tail -3 ghdl.log)" \
  'grep -q "checked [0-9]*, 0 differ" ghdl.log'

# vhdlproof.py on shifts by negative amounts, vhsyn's PLA replaced by
# designs of bits written by hand in its place (the right forms, and sla
# filled from the right end as a shift the other way would fill it).
mkdir design right wrong
cat > design/shifts.recipe <<'R'
design shifts
entity shifts
port a : in bit_vector(3 downto 0)
port b : in bit_vector(0 to 3)
port y1, y2, y3 : out bit_vector(3 downto 0)
port z1, z2, z3 : out bit_vector(0 to 3)
attribute part_name of shifts : entity is "K828"
attribute order_code of shifts : entity is "KV2K828-125JC"
end shifts
architecture rtl of shifts
begin
y1 <= a sla -1
y2 <= a sra -2
y3 <= a rol -1
z1 <= b sla -2
z2 <= b srl -1
z3 <= b ror -3
R
echo "end rtl" >> design/shifts.recipe
# The forms: y1 = a sra 1, y2 = a sla 2, y3 = a ror 1, z1 = b sra 2,
# z2 = b sll 1, z3 = b rol 3 (b(0) is b's leftmost element).
forms() {
  sed -n '1,/^begin$/p' design/shifts.recipe | sed 's/^design shifts$/design hand/'
  cat <<R
y1 <= (a(3), a(3), a(2), a(1))
y2 <= (a(1), a(0), a(0), a(0))
y3 <= (a(0), a(3), a(2), a(1))
z1 <= (b(0), b(0), b(0), b(1))
z2 <= (b(1), b(2), b(3), '0')
z3 <= (b(3), b(0), b(1), b(2))
end rtl
R
}
forms > right/hand.recipe
forms | sed 's/^y1 <= .*/y1 <= (a(0), a(3), a(2), a(1))/' > wrong/hand.recipe
(cd design && mkvif shifts.recipe shifts.vif) > mkvif.log 2>&1 || bad "mkvif: $(cat mkvif.log)"
for form in right wrong; do
  (cd $form && mkvif hand.recipe hand.vif && vhsyn hand -q) > $form.log 2>&1 || bad "$form: vhsyn: $(tail -3 $form.log)"
  vhdlproof.py design/shifts.vif -- $form/hand.pla > $form.verdict 2>&1
  echo "status $?" >> $form.verdict
done
check "vhdlproof: the right forms are equivalent ($(head -1 right.verdict))" \
  'grep -q "^equivalent" right.verdict && grep -q "^status 0$" right.verdict'
check "vhdlproof: sla -1 filled from the right end differs in y1 ($(head -1 wrong.verdict))" \
  'grep -q "^differs: .*y1_3" wrong.verdict && grep -q "^status 1$" wrong.verdict'
finish
