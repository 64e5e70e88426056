#!/usr/bin/env bash
# userdesigns_test.sh: the table userdesigns.table through both paths (the
# K828 to a proven fuse map, the K837 to a proven netlist) by pathproof:
# designs of the forms users write that the proofs must decide, each right
# one proven and each changed one found.
. "${ZYRA_SOURCE_DIR:?}/tests/support/script_lib.sh"
for t in vhsyn eqtune devplace mkvif vifdump ghdl yosys berkeley-abc chainrun qdifrun qdfregproof vhdlproof.py \
  fuseproof placec jeddecode qdif2blif pathproof; do
  require $t
done
# Its last line counts the cases and paths proven.
(ulimit -t 3000; exec pathproof "$src/tools/vhdlproof/tests/userdesigns.table")
