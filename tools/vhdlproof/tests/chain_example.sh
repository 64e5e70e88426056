#!/usr/bin/env bash
# chain_example.sh NAME [ARG...]: the chain example examples/NAME end to
# end, its run given the ARGs (vhsyn, eqtune, devplace, and the proofs
# against ghdl's and yosys's synthesis of the design's VHDL; a fitted
# design's JEDEC proof; on the FPGA path the QDIF netlist's proof): status 0
# and every proof holds. Where it is cheap, the proof must also find a
# changed design: with chain-counter a PLA changed in one row (and a design
# the tools cannot read is a tool failure, not a verdict; the sequential
# proof, forced, holds and finds the change); with chain-bus a changed
# output enable; with chain-fsm a changed next state under the sequential
# proof; with chain-qdif a changed design against the netlist.
. "${ZYRA_SOURCE_DIR:?}/tests/support/script_lib.sh"
for t in vhsyn eqtune devplace mkvif vifdump ghdl yosys berkeley-abc chainrun qdifrun qdif2blif qdfregproof fuseproof; do
  require $t
done

name=${1:?usage: chain_example.sh NAME [RUN-ARGUMENT...]}
mkdir "$name" && cp "$src/examples/$name"/* "$name"/
shift
(cd "$name" && ./run "$@") > "$name.log" 2>&1; status=$?
check "$name: status 0 (got $status)" '[ $status -eq 0 ]'
# The proofs each example must show: two against the VHDL per chain run and
# the JEDEC file's two (against the final PLA, and against the VHDL by
# simulation) unless the design is known not to fit (chainrun --no-fit);
# the state machine once for each encoding it is given; the FPGA path has
# two (the netlist against the VHDL, cut and simulated).
case $name in
  chain-fsm) want=$((4 * $#)) ;;
  chain-qdif) want=2 ;;
  *) want=4; grep -q -- "--no-fit" "$name/run" && want=2 ;;
esac
proofs=$(grep -c " proof: " $name.log)
held=$(held_proofs $name.log)
check "$name: all $want proofs hold ($held of $proofs)" '[ $proofs -eq $want ] && [ $held -eq $want ]'
[ $fail -eq 0 ] || cat "$name.log"
if [ "$name" = chain-fsm ]; then
  for enc in "$@"; do
    check "fsm $enc: the VHDL proofs are sequential" \
      '[ $(sed -n "/^-- $enc/,/^-- /p" $name.log | grep -c "proof: VHDL.*  equivalent (sequentially") -eq 2 ]'
  done
fi
if [ "$name" = chain-fsm ] && [ -d chain-fsm/one-hot ]; then
  cd chain-fsm/one-hot
  # One row of the one-hot PLA gets one more input: a next state changes.
  awk '!done && /^[-01~]+ [-01~]+$/ && $1 ~ /-/ { sub(/-/, "1", $1); print; done = 1; next } { print }' fsm.pla > changed.pla
  check "fsm: the changed PLA differs from the original" '! cmp -s fsm.pla changed.pla'
  verdict=$(vhdlproof.py fsm.vif --keep vhdlproof -- changed.pla 2>&1); status=$?
  check "fsm: changed design found sequentially (got $status: $verdict)" \
    '[ $status -eq 1 ] && [ "${verdict#differs (sequentially}" != "$verdict" ]'
fi
if [ "$name" = chain-qdif ]; then
  cd chain-qdif
  # The zero flag of a changed design ignores q3: the netlist must differ.
  sed 's/^zero <= not (q0 or q1 or q2 or q3)$/zero <= not (q0 or q1 or q2)/; s/\btimer\b/changed/g' timer.recipe > changed.recipe
  mkvif changed.recipe changed.vif || bad "mkvif changed"
  verdict=$(qdfregproof changed.vif timer.blif changed.proof 2>&1); status=$?
  check "qdif: the changed design differs (got $status)" '[ $status -eq 1 ] && [ "${verdict#*out_zero_COMB}" != "$verdict" ]'
fi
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
# The sequential proof on registers matched by name (--seq forces it).
verdict=$(vhdlproof.py counter.vif --keep vhdlproof --seq -- counter.pla 2>&1); status=$?
check "--seq: equivalent (got $status: $verdict)" '[ $status -eq 0 ] && [ "${verdict#equivalent (sequentially}" != "$verdict" ]'
verdict=$(vhdlproof.py counter.vif --keep vhdlproof --seq -- changed.pla 2>&1); status=$?
check "--seq: the changed PLA differs (got $status: $verdict)" '[ $status -eq 1 ] && [ "${verdict#differs (sequentially}" != "$verdict" ]'
printf 'not a design file' > broken.vif
vhdlproof.py broken.vif -- counter.pla > out.txt 2> err.txt; status=$?
check "unreadable design: status 2 with a reason (got $status)" '[ $status -eq 2 ] && grep -q "^vhdlproof: cannot decide: vifdump failed" err.txt'
finish
