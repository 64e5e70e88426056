#!/usr/bin/env bash
# limits_test.sh: values outside their range and sizes past a limit, the
# table limits.table through both paths by pathproof (each refusal an error
# run naming its object or the limit, each legal form beside it proven).
# Expressions nested past vhsyn's limit, too large for a table, are
# nesting_test.sh's.
. "${ZYRA_SOURCE_DIR:?}/tests/support/script_lib.sh"
for t in vhsyn eqtune devplace mkvif vifdump ghdl yosys berkeley-abc chainrun qdifrun qdfregproof vhdlproof.py \
  fuseproof placec jeddecode qdif2blif pathproof python3; do
  require $t
done
(ulimit -t 3000; exec pathproof "$src/tools/vhdlproof/tests/limits.table")
status=$?
check "pathproof: every case refused or proven on both paths (status $status)" '[ $status -eq 0 ]'

finish
