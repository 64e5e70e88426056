#!/usr/bin/env bash
# records_test.sh: records and the array attributes, the table records.table
# through both paths (the K828 to a proven fuse map, the K837 to a proven
# netlist) by pathproof: records of bits, of vectors, of both and nested one
# level, with integer and enumerated fields, assigned whole signal to
# signal, port to signal, signal to port and port to port; record ports with
# vector fields read and written by field; 'length, 'high, 'low, 'left and
# 'right of vectors and subtypes inside expressions. No design may give an
# empty PLA file or netlist.
. "${ZYRA_SOURCE_DIR:?}/tests/support/script_lib.sh"
for t in vhsyn eqtune devplace mkvif vifdump ghdl yosys berkeley-abc chainrun qdifrun qdfregproof vhdlproof.py \
  fuseproof placec jeddecode pathproof; do
  require $t
done
(ulimit -t 3000; exec pathproof --keep "$work/paths" "$src/tools/vhdlproof/tests/records.table")
status=$?
check "pathproof: every case proven on both paths (status $status)" '[ $status -eq 0 ]'
# Every output the design has reaches the PLA file and the netlist.
for pla in "$work"/paths/pld/*/*.pla; do
  case $pla in */final.pla | */decoded.pla | */c[0-9]*.pla | */m[0-9]*.pla) continue ;; esac
  check "$(basename "$pla"): outputs in the PLA file" 'grep -q "^\.ob " "$pla"'
done
for qdf in "$work"/paths/fpga/*.qdf; do
  check "$(basename "$qdf"): cells in the netlist" 'grep -q "master" "$qdf"'
done
finish
