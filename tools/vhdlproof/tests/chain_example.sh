#!/usr/bin/env bash
# chain_example.sh NAME: the chain example examples/NAME end to end (vhsyn,
# eqtune, devplace, and the proofs against ghdl's and yosys's synthesis of
# the design's VHDL; a fitted design's JEDEC proof). With chain-counter also
# the proof itself: a PLA changed in one row is found to differ, and a
# design the tools cannot read is a tool failure, not a verdict; with
# chain-bus, a changed output enable is found.
. "${ZYRA_SOURCE_DIR:?}/tests/support/script_lib.sh"
for t in vhsyn eqtune devplace mkvif vifdump ghdl yosys berkeley-abc chainrun; do require $t; done

name=${1:?usage: chain_example.sh NAME}
mkdir "$name" && cp "$src/examples/$name"/* "$name"/
(cd "$name" && ./run) > "$name.log" 2>&1; status=$?
check "$name: status 0 (got $status)" '[ $status -eq 0 ]'
check "$name: both VHDL proofs hold" '[ $(grep -c "proof: VHDL.* equivalent$" $name.log) -eq 2 ]'
# A design known not to fit says so in its run script (chainrun --no-fit).
if ! grep -q -- "--no-fit" "$name/run"; then
  check "$name: fitted, JEDEC proof holds" 'grep -q "proof: final PLA = decoded JEDEC *Networks are equivalent" $name.log'
fi
[ $fail -eq 0 ] || cat "$name.log"
if [ "$name" = chain-bus ]; then
  cd chain-bus
  # The first row of q0's enable (cs and rd) loses rd.
  awk '$0 == ".ob q0E " { e = 1 } e && !done && $0 == "11 1" { print "1- 1"; done = 1; next } { print }' bus.pla > changed.pla
  check "bus: the changed PLA differs from the original" '! cmp -s bus.pla changed.pla'
  verdict=$(vhdlproof.py bus.vif --keep vhdlproof -- changed.pla 2>&1); status=$?
  check "bus: changed enable found (got $status: $verdict)" '[ $status -eq 1 ] && [ "${verdict#*out_q0_OE}" != "$verdict" ]'
fi
if [ "$name" != chain-counter ]; then finish; exit; fi

# One row of vhsyn's counter PLA changed: the proof must say so.
cd chain-counter
awk '!done && $0 == "010 1" { print "011 1"; done = 1; next } { print }' counter.pla > changed.pla
check "the changed PLA differs from the original" '! cmp -s counter.pla changed.pla'
verdict=$(vhdlproof.py counter.vif --keep vhdlproof -- changed.pla 2>&1); status=$?
check "changed PLA: status 1, differs (got $status: $verdict)" '[ $status -eq 1 ] && [ "${verdict#differs}" != "$verdict" ]'
printf 'not a design file' > broken.vif
vhdlproof.py broken.vif -- counter.pla > out.txt 2> err.txt; status=$?
check "unreadable design: status 2 with a reason (got $status)" '[ $status -eq 2 ] && grep -q "^vhdlproof: vifdump failed" err.txt'
finish
