#!/usr/bin/env bash
# A register loaded with the OR of K two-input products on the K828 (which
# offers the D/T choice): the T form, Q xor D, holds the complement of D,
# which has 2^K products. Up to 11 products both forms are made; from 12 on
# the T form would pass 4,095 terms and only D is kept (the run took hours
# at 20 products before). berkeley-abc (placec) proves each result equal to
# its input.
. "${ZYRA_SOURCE_DIR:?}/tests/support/script_lib.sh"
require eqtune
require placec

# wide K: the PLA file (clk on pin 1, a_i and b_i on the pins after, y on 80).
wide() {
  awk -v k="$1" 'BEGIN {
    pins = " clk:1"; ilb = ""
    for (i = 0; i < k; i++) { pins = pins " a" i ":" i + 2 " b" i ":" i + 2 + k; ilb = ilb " a" i " b" i }
    print "#$ DEVICE K828"; print "#$ PINS " 2 * k + 2 pins " y:80"
    print ".i " 2 * k "\n.o 1\n.ilb" ilb "\n.ob y.D\n.phase 1\n.p " k
    for (i = 0; i < k; i++) {
      row = ""; for (j = 0; j < k; j++) row = row (j == i ? "11" : "--")
      print row " 1"
    }
    print ".e\n.i 1\n.o 1\n.ilb clk\n.ob y.C\n.phase 1\n.p 1\n1 1\n.e"
  }'
}

for k in 11 12 20; do
  wide $k > wide$k.pla
  eqtune wide$k.pla -out out$k.pla -rpt out$k.rpt -path "$data" -silent
  status=$?
  check "K=$k: status 0 (got $status)" '[ $status -eq 0 ]'
  printf '%s\twide%s.pla\t-r out%s.pla\n' "K$k" $k $k >> jobs
  if [ $k -eq 11 ]; then
    check "K=11: both forms made" 'grep -q "Generating both D & T register equations for signal y.D" out11.rpt && grep -q "^\.ob y\.T" out11.pla'
    check "K=11: the T form holds 2^11 + 11 terms" 'grep -qx "\.p 2059" out11.pla'
  else
    check "K=$k: D alone" '! grep -q "Generating both" out$k.rpt && ! grep -q "^\.ob y\.T" out$k.pla && grep -q "^\.ob y\.D" out$k.pla'
  fi
done
prove jobs

finish
