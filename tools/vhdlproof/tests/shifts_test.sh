#!/usr/bin/env bash
# shifts_test.sh: the table shifts.table through both paths (the K828 to a
# fuse map, the K837 to a netlist) by pathproof, each simulated on every
# input against ghdl's simulation of the VHDL: sll, srl, sla, sra, rol and
# ror by -5 to 5 on 4-bit vectors of both directions, and vector variables
# that are never assigned read at their initial value (a string, an
# aggregate by position, by name and with "others", none at all), whole, by
# element and inside operators.
. "${ZYRA_SOURCE_DIR:?}/tests/support/script_lib.sh"
for t in vhsyn eqtune devplace mkvif vifdump ghdl yosys berkeley-abc chainrun qdifrun qdfregproof vhdlproof.py \
  fuseproof placec jeddecode qdif2blif pathproof; do
  require $t
done
# Its last line counts the cases and paths proven.
(ulimit -t 3000; exec pathproof "$src/tools/vhdlproof/tests/shifts.table")
