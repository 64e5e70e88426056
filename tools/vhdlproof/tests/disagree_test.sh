#!/usr/bin/env bash
# chainrun where a formal proof and the simulation disagree on the same
# logic: the design changed, after a run, where only one input of sixteen
# (all 1) shows it; the formal proofs of the PLAs find it, the simulation of
# the fuse map does not come upon it, and chainrun says so in one line.
. "${ZYRA_SOURCE_DIR:?}/tests/support/script_lib.sh"
for t in vhsyn eqtune devplace mkvif vifdump ghdl ghdl-sim yosys berkeley-abc chainrun vhdlproof.py fuseproof jeddecode \
  placec; do
  require $t
done
all='a(0) and a(1) and a(2) and a(3) and a(4) and a(5) and a(6) and a(7) and a(8) and a(9) and a(10) and a(11) and a(12) and a(13) and a(14) and a(15)'
cat > rare.recipe <<R
design rare
entity k826
port a : in bit_vector(15 downto 0)
port y : out bit
attribute order_code of k826 : entity is "KV2K826-143JC"
end k826
architecture rtl of k826
begin
y <= (a(0) xor a(1)) or ($all)
end rtl
R
chainrun rare > right.log 2>&1; status=$?
check "rare: every proof holds ($status: $(grep -c ' proof: ' right.log) proofs)" \
  '[ $status -eq 0 ] && [ $(held_proofs right.log) -eq 4 ] && ! grep -q disagree right.log'
sed 's/^y <= (a(0) xor a(1)) or (.*)$/y <= a(0) xor a(1)/' rare.recipe > changed.recipe
check "the changed copy differs in its text" '! cmp -s rare.recipe changed.recipe'
mkvif changed.recipe rare.vif > /dev/null || bad "mkvif of the changed copy"
chainrun --proofs rare > changed.log 2>&1; status=$?
check "changed: status 1, the formal proofs differ, the simulation holds ($(grep ' proof: ' changed.log | cut -c1-70 | tr '\n' '|'))" \
  '[ $status -eq 1 ] && [ $(grep -c " proof: VHDL = .* PLA  *differs" changed.log) -eq 2 ] &&
   grep -q " proof: VHDL = fuse map, simulated  *equivalent" changed.log'
check "changed: one line says they disagree ($(grep disagree changed.log))" \
  '[ "$(grep -c "disagree" changed.log)" -eq 1 ] &&
   grep -q "^  proofs  *disagree: the formal proof of the final PLA differs, the simulation of the fuse map holds: one of their oracles is wrong$" changed.log'
finish
