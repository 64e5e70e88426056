#!/usr/bin/env bash
# chainrun's line that weighs the formal proof of the final PLA and the
# simulation of its fuse map where they do not say the same: the design
# changed, after a run, where only one input of 65,536 (all 1) shows it;
# the formal proofs of the PLAs find it, the simulation does not come upon
# it, and chainrun says that the formal proof found what the simulation did
# not (no oracle is wrong: a simulation sees only what it drew). Then, with a simulation on PATH
# that says what it is told, the formal proofs holding: a difference after
# power-up is a disagreement (one of the oracles is wrong), a difference
# at power-up only is the simulation's finding, one that eqtune warned of
# holds with no line.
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
check "changed: one line says that the formal proof found what the simulation did not ($(grep '  proofs  ' changed.log))" \
  '[ "$(grep -c "^  proofs  " changed.log)" -eq 1 ] && ! grep -q disagree changed.log &&
   grep -q "^  proofs  *the formal proof of the final PLA finds a difference where the simulation of the fuse map saw none (a simulation sees only" changed.log'

mkvif rare.recipe rare.vif > /dev/null || bad "mkvif of the original"
mkdir bin
# said VERDICT: the simulation on PATH says VERDICT of the design.
said() {
  printf '#!/bin/sh\necho "rare: %s"\n' "$1" > bin/fuseproof
  chmod +x bin/fuseproof
  PATH="$work/bin:$PATH" chainrun --proofs rare > said.log 2>&1
}
while IFS='|' read -r verdict want; do
  said "$verdict"; status=$?
  check "the simulation says \"${verdict:0:40}...\": \"$want\" ($status: $(grep '  proofs  ' said.log))" \
    'if [ -n "$want" ]; then [ "$(grep -c "^  proofs  " said.log)" -eq 1 ] && grep -q "^  proofs  *$want" said.log; else ! grep -q "^  proofs  " said.log; fi'
done <<'T'
equivalent (240 steps, 240 values compared, from power-up)|
differs: output y at step 7: the VHDL gives 1, the fuse map 0 (inputs a: 0000000000000011)|disagree: the formal proof of the final PLA holds, the simulation of the fuse map differs: one of their oracles is wrong$
differs at power-up: y is 1 in the VHDL, 0 in the fuse map (step 0); the same from step 2, where every clock has had its first edge|the simulation of the fuse map finds the outputs apart at power-up, before any reset or preset, which the formal proof of the final PLA does not compare
cannot decide: ghdl cannot analyse its VHDL|
T
echo "Warning: The power-up state of register y differs from the design's." > eqtune.r9
said "differs at power-up: y is 1 in the VHDL, 0 in the fuse map (step 0); the same from step 2, where every clock has had its first edge"
status=$?
check "eqtune warned of y: as warned, the proof holds, no line ($status: $(grep 'fuse map, simulated' said.log))" \
  '[ $status -eq 0 ] && ! grep -q "^  proofs  " said.log &&
   grep -q "simulated  *differs at power-up, as warned: y is 1 in the VHDL, 0 in the fuse map (step 0); the same from step 2, where every clock has had its first edge; eqtune warned: \"The power-up state of register y differs from the design.s.\"$" said.log'
finish
