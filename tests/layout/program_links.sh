#!/usr/bin/env bash
# Each program links only its own share of the code: eqtune and devplace take
# the frame and the PLA model, never the object store, the design libraries,
# devices.dat or the two-level minimizer (eqtune alone adds the bit sets).
set -u
bin=${ZYRA_STAGE:?}/bin
pass=0 fail=0
check_absent() {  # program, label, symbol pattern
  local prog=$1 label=$2 pattern=$3
  [ -x "$bin/$prog" ] || return 0
  if nm -C "$bin/$prog" | grep -qE "$pattern"; then
    echo "FAIL: $prog links $label"; fail=$((fail+1))
  else
    pass=$((pass+1))
  fi
}
for prog in eqtune devplace; do
  check_absent "$prog" "the object store" 'Poly_read::|Poly_write::|Metaclass::register'
  check_absent "$prog" "the design libraries" 'Index_open|Find_library_unit'
  check_absent "$prog" "devices.dat" 'Device_file::'
  check_absent "$prog" "the minimizer" 'Espresso_main'
done
check_absent devplace "the optimizer or bit sets" 'Gen_sum_of_cubes|Fixed_set::| Set::'
for prog in eqtune devplace; do
  [ -x "$bin/$prog" ] || { echo "FAIL: $prog not staged"; fail=$((fail+1)); }
done
echo "$pass passed, $fail failed"
[ $fail -eq 0 ]
