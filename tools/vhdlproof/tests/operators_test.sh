#!/usr/bin/env bash
# operators_test.sh: vhsyn's operators on signals, the table operators.table
# through both paths (the K828 to a proven fuse map, the K837 to a proven
# netlist) by pathproof: shift registers and rotates written with '&' and
# with the shift and rotate operators, shifts inside other operators,
# concatenations of bits, literals, slices and aggregates inside '=', '+'
# and xor, and '=', "/=" and the orders of vectors of different lengths.
. "${ZYRA_SOURCE_DIR:?}/tests/support/script_lib.sh"
for t in vhsyn eqtune devplace mkvif vifdump ghdl yosys berkeley-abc chainrun qdifrun qdfregproof vhdlproof.py \
  fuseproof placec jeddecode pathproof; do
  require $t
done
# Its last line counts the cases and paths proven.
(ulimit -t 3000; exec pathproof "$src/tools/vhdlproof/tests/operators.table")
