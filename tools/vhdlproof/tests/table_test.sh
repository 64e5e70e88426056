#!/usr/bin/env bash
# table_test.sh NAME: the table NAME.table beside this script through both
# paths (the K828 to a proven fuse map, the K837 to a proven netlist) by
# pathproof: each right design proven, each changed copy found different,
# each refusal with the message the table names.
. "${ZYRA_SOURCE_DIR:?}/tests/support/script_lib.sh"
for t in vhsyn eqtune devplace mkvif vifdump ghdl yosys berkeley-abc chainrun qdifrun qdfregproof vhdlproof.py \
  fuseproof placec jeddecode qdif2blif pathproof vh2sim; do
  require $t
done
# Its last line counts the cases and paths proven.
(ulimit -t 3000; exec pathproof "$src/tools/vhdlproof/tests/${1:?table_test.sh needs a table name}.table")
