#!/usr/bin/env bash
# elements_test.sh: integers read out of arrays and records, the table
# elements.table through both paths (the K828 to a proven fuse map, the K837
# to a proven netlist) by pathproof: elements of constant tables and signal
# arrays and fields of records and constant records, read by static and
# signal indexes in compares, sums, differences, products and quotients,
# inside other indexes and against other elements; counters in a record
# field and an array element; tables indexed by bit, boolean and an
# enumeration; negative and offset ranges; narrower, equal and wider
# targets; sums with differences and quotients on their own ranges.
. "${ZYRA_SOURCE_DIR:?}/tests/support/script_lib.sh"
for t in vhsyn eqtune devplace mkvif vifdump ghdl yosys berkeley-abc chainrun qdifrun qdfregproof vhdlproof.py \
  fuseproof placec jeddecode qdif2blif pathproof; do
  require $t
done
# Its last line counts the cases and paths proven.
(ulimit -t 3000; exec pathproof "$src/tools/vhdlproof/tests/elements.table")
