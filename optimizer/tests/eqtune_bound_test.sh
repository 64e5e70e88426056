#!/usr/bin/env bash
# The bound of virtual-node expansion: a chain of K virtual XOR signals
# (y = v_K, v_i = v_(i-1) XOR x_i) doubles its product terms with every
# signal substituted. Up to 11 signals every one is expanded, with no
# warning; at 16 the signal whose expansion would pass 4,095 terms stays a
# node, with a warning naming it, and the run ends (it took hours without
# the bound). berkeley-abc (placec) proves each output equal to its chain.
# Two more cases below show that the bound also limits the work.
. "${ZYRA_SOURCE_DIR:?}/tests/support/script_lib.sh"
require eqtune
require placec

# chain K: the PLA file of the chain on the K826 (x0..xK on pins 2.., y on 40).
chain() {
  awk -v k="$1" 'BEGIN {
    pins = ""; for (i = 0; i <= k; i++) pins = pins " x" i ":" i + 2
    virtual = ""; for (i = 1; i <= k; i++) virtual = virtual " v" i
    print "#$ DEVICE K826"; print "#$ PINS " k + 2 pins " y:40"; print "#$ VIRTUAL " k virtual
    prev = "x0"
    for (i = 1; i <= k; i++) {
      print ".i 2\n.o 1\n.ilb " prev " x" i "\n.ob v" i "\n.phase 1\n.p 2\n10 1\n01 1\n.e"
      prev = "v" i
    }
    print ".i 1\n.o 1\n.ilb " prev "\n.ob y\n.phase 1\n.p 1\n1 1\n.e"
  }'
}

for k in 11 16; do
  chain $k > chain$k.pla
  eqtune chain$k.pla -out out$k.pla -rpt out$k.rpt -path "$data" -silent
  status=$?
  check "K=$k: status 0 (got $status)" '[ $status -eq 0 ]'
  warnings=$(grep -c "^  Warning: Virtual signal .* kept as a node" out$k.rpt)
  printf '%s\tchain%s.pla\t-r out%s.pla\n' "K$k" $k $k >> jobs
  if [ $k -eq 11 ]; then
    check "K=11: no warning (got $warnings)" '[ "$warnings" -eq 0 ]'
    check "K=11: every virtual signal expanded" '! grep -q "^#VNT NODES" out11.pla'
  else
    check "K=16: one warning, naming v5" '[ "$warnings" -eq 1 ] && grep -qx "  Warning: Virtual signal v5 kept as a node: expanding it would pass 4095 product terms." out16.rpt'
    check "K=16: v5 is a node" 'grep -qx "#VNT NODES 1 v5 " out16.pla'
    check "K=16: no equation passes 4,095 terms" '! awk "/^\.p / && \$2 > 4095 { bad = 1 } END { exit !bad }" out16.pla'
  fi
done

# An XOR output is written out as one sum by the first pass, and that sum
# counts for the bound too: vhsyn -xor writes a /= b on K bit pairs as
# eq = X_(K-1) xor X_(K-1)'.(X_0 + ... + X_(K-2)), each X_i = a_i xor b_i a
# virtual XOR. At K = 8 every X_i is expanded (eq: 286 terms); at K = 12 the
# sum of the expanded XOR would hold 4,142 terms, more than the minimizer
# takes (the chain then split it into 259 nodes that the minimizer did not
# finish in minutes): X0 stays a node, with the warning.
xorne() {
  awk -v k="$1" 'BEGIN {
    virtual = ""; pins = ""; ilb = ""
    for (i = 0; i < k; i++) { virtual = virtual " X" i; pins = pins " a" i " b" i; ilb = ilb " X" i }
    print "#$ DEVICE K828"; print "#$ VIRTUAL " k virtual; print "#$ NODE_PINS " 2 * k + 1 pins " eq"
    print ".i 1\n.o 1\n.ilb X" k - 1 "\n.ob eq.x1\n.phase 1\n.p 1\n1 1\n.e"
    print ".i " k "\n.o 1\n.ilb" ilb "\n.ob eq.x2\n.phase 1\n.p " k - 1
    for (i = 0; i < k - 1; i++) {
      row = ""; for (j = 0; j < k; j++) row = row (j == i ? "1" : j == k - 1 ? "0" : "-")
      print row " 1"
    }
    print ".e"
    for (i = 0; i < k; i++)
      print ".i 1\n.o 1\n.ilb b" i "\n.ob X" i ".x1\n.phase 1\n.p 1\n1 1\n.e\n.i 1\n.o 1\n.ilb a" i "\n.ob X" i ".x2\n.phase 1\n.p 1\n1 1\n.e"
  }'
}
for k in 8 12; do
  xorne $k > xorne$k.pla
  eqtune xorne$k.pla -out xout$k.pla -rpt xout$k.rpt -path "$data" -silent
  status=$?
  check "xorne$k: status 0 (got $status)" '[ $status -eq 0 ]'
  printf 'xorne%s	xorne%s.pla	-r xout%s.pla
' $k $k $k >> jobs
done
check "xorne8: no warning, every XOR expanded" '! grep -q "Warning: Virtual" xout8.rpt && ! grep -q "^#VNT NODES" xout8.pla && grep -qx "\.p 286" xout8.pla'
check "xorne12: X0 kept as a node, with the warning" 'grep -qx "  Warning: Virtual signal X0 kept as a node: expanding it would pass 4095 product terms." xout12.rpt && grep -qx "#VNT NODES 1 X0 " xout12.pla'
check "xorne12: no equation passes 4,095 terms" '! awk "/^\.p / && \$2 > 4095 { bad = 1 } END { exit !bad }" xout12.pla'

# The bound stops the work itself: the complement of a virtual signal that is
# a sum of 16 two-literal products (y = v', 65,536 terms) and the
# substitution of v' (2,048 terms) into the 2,048 terms of y that use it
# (4 million) took minutes and gigabytes when the bound was checked on the
# finished result. Both now stop as soon as they pass 4,095 terms: each run
# ends within a CPU limit that they passed by far, v stays a node with the
# warning, and the fuzz target of PLA files runs the same two files.
for case in complement product; do
  ( ulimit -t 20; eqtune "$src/fuzz/corpus/pla/defect-expansion-$case.pla" -out $case.pla -rpt $case.rpt -path "$data" -silent )
  status=$?
  check "$case: status 0 within the CPU limit (got $status)" '[ $status -eq 0 ]'
  check "$case: v kept as a node, with the warning" 'grep -qx "  Warning: Virtual signal v kept as a node: expanding it would pass 4095 product terms." $case.rpt'
done
# y is a wire of the node v there: the two merge into y, the complement of v's sum.
check "complement: y is v's sum, complemented" 'grep -qx ".ob y- " complement.pla && grep -qx ".p 16" complement.pla'
check "product: v is a node" 'grep -qx "#VNT NODES 1 v " product.pla'
printf 'complement\t%s\t-r complement.pla\n' "$src/fuzz/corpus/pla/defect-expansion-complement.pla" >> jobs

prove jobs

finish
