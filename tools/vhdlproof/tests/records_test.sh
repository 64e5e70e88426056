#!/usr/bin/env bash
# records_test.sh: records and the array attributes, the table records.table
# through both paths (the K828 to a proven fuse map, the K837 to a proven
# netlist) by pathproof: records of bits, of vectors, of both and nested one
# level, with integer and enumerated fields, assigned whole signal to
# signal, port to signal, signal to port and port to port; record ports with
# vector fields read and written by field; 'length, 'high, 'low, 'left and
# 'right of vectors and subtypes inside expressions. No design may give an
# empty PLA file or a netlist without gates.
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
# gates QDF: the gates of the netlist's design part (the cell library that
# every netlist carries names each master too, so a line naming one is no
# gate).
gates() { awk -F'\t' '$2 ~ /^gate .* master / { n++ } END { print n + 0 }' "$1"; }
for qdf in "$work"/paths/fpga/*.qdf; do
  check "$(basename "$qdf"): gates in the netlist" '[ $(gates "$qdf") -gt 0 ]'
done
# The check itself finds a netlist without gates.
qdf=$(ls "$work"/paths/fpga/*.qdf | head -1)
awk -F'\t' '$2 !~ /^gate /' "$qdf" > empty.qdf
check "a netlist without gates has none ($(gates empty.qdf))" '[ $(gates empty.qdf) -eq 0 ] && grep -q master empty.qdf'
finish
