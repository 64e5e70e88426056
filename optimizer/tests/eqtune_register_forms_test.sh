#!/usr/bin/env bash
# Registers of every form on both pins of a design (register_forms.py: D,
# T, J-K and R-S of every polarity, with a preset, a reset or both), through
# eqtune's passes with the minimizer between them: on the K826 and K828 the
# fuse maps devplace writes, simulated, show each pin at power-up, after the
# preset and after the reset as the D form of the register's polarity; on
# the K810 and K61V8 the finals' AP and AR lines say the same. berkeley-abc
# proves every final equal to its input and every decoded fuse map equal to
# its final (one placec run).
. "$ZYRA_SOURCE_DIR/tests/support/script_lib.sh"
for t in devplace jeddecode placec berkeley-abc; do require $t; done
python3 "$src/optimizer/tests/register_forms.py" "$data" "$work" > forms.txt
status=$?
grep "^FAIL" forms.txt
counts=$(tail -1 forms.txt)
check "every register shows what its D form shows (${counts:-no output})" '[ $status -eq 0 ]'
check "every design through the chain (got $(wc -l < jobs) proofs)" '[ "$(wc -l < jobs)" -eq 216 ]'
prove jobs
finish
