#!/usr/bin/env bash
# nullranges_test.sh: ports, signals and record fields of null ranges whose
# bounds lie far apart, the table nullranges.table through both paths by
# pathproof, each simulated on every input against ghdl's simulation of the
# VHDL (a null range has no elements, and the run ends at once).
. "${ZYRA_SOURCE_DIR:?}/tests/support/script_lib.sh"
for t in vhsyn eqtune devplace mkvif vifdump ghdl yosys berkeley-abc chainrun qdifrun qdfregproof vhdlproof.py \
  fuseproof placec jeddecode qdif2blif pathproof; do
  require $t
done
# Its last line counts the cases and paths proven.
(ulimit -t 3000; exec pathproof "$src/tools/vhdlproof/tests/nullranges.table")
