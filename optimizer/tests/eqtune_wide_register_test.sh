#!/usr/bin/env bash
# A register loaded with a wide function on the K828 (which offers the D/T
# choice): the other form, Q xor F, holds the complement of F, which for
# these has 2^K products. Where the other form, written out, stays within
# 4,095 terms both forms are made; past it F is kept alone (such runs took
# minutes to hours building a form the choice could never pick).
# berkeley-abc (placec) proves each result equal to its input. The kinds:
#   or K    y.D = the OR of K products a_i.b_i (unate: settled without
#           building the complement)
#   ne K    y.D = a /= b on K bit pairs, sum of a_i.b_i' + a_i'.b_i (binate:
#           its T form is built under the term budget; y is not read, so the
#           T form appends its .Q entry)
#   hold K  y.D = en.(a /= b) + en'.y: the register reads its own state
#   tne K   y.T = a /= b: the D form of a T register
#   eq K    y.D = a = b, its 2^K minterms: y has no reset, so its polarity
#           decides its power-up state; its complement (2K terms) goes to
#           sum-split nodes S_1, ... of at most 16 terms, y.D becomes one
#           term of their complements, and no T form is made
#   ab K    y.D = a_0 + b_0 written as its minterms over the K pairs: its
#           complement (one term) is far smaller than the sum as written,
#           but not than the sum it minimizes to: no nodes
# Each run ends within a CPU limit that the unbounded builds passed by far.
. "${ZYRA_SOURCE_DIR:?}/tests/support/script_lib.sh"
require eqtune
require placec

# design KIND K: the PLA file (clk on pin 1, a_i and b_i on the pins after,
# en after them, y on 80).
design() {
  awk -v kind="$1" -v k="$2" 'BEGIN {
    pins = " clk:1"; ilb = ""; n = 2 * k
    for (i = 0; i < k; i++) { pins = pins " a" i ":" i + 2 " b" i ":" i + 2 + k; ilb = ilb " a" i " b" i }
    if (kind == "hold") { pins = pins " en:" 2 * k + 2; ilb = ilb " en y"; n += 2 }
    print "#$ DEVICE K828"; print "#$ PINS " split(pins, unused, " ") + 1 pins " y:80"
    rows = ""; count = 0
    if (kind == "eq" || kind == "ab") {
      for (v = 0; v < (kind == "eq" ? 2 ^ k : 4 ^ k); v++) {
        row = ""; w = v
        for (i = 0; i < k; i++) {
          if (kind == "eq") { row = row (w % 2 ? "11" : "00"); w = int(w / 2) }
          else { row = row (w % 4 == 0 ? "00" : w % 4 == 1 ? "01" : w % 4 == 2 ? "10" : "11"); w = int(w / 4) }
        }
        if (kind == "eq" || substr(row, 1, 2) != "00") { rows = rows row " 1\n"; count++ }
      }
    } else {
      for (i = 0; i < k; i++) {
        for (p = 0; p < (kind == "or" ? 1 : 2); p++) {
          row = ""
          for (j = 0; j < k; j++) row = row (j != i ? "--" : kind == "or" ? "11" : p ? "01" : "10")
          if (kind == "hold") row = row "1-"
          rows = rows row " 1\n"; count++
        }
      }
    }
    if (kind == "hold") {
      row = ""; for (j = 0; j < k; j++) row = row "--"
      rows = rows row "01 1\n"; count++
    }
    print ".i " n "\n.o 1\n.ilb" ilb "\n.ob y." (kind == "tne" ? "T" : "D") "\n.phase 1\n.p " count
    printf "%s", rows
    print ".e\n.i 1\n.o 1\n.ilb clk\n.ob y.C\n.phase 1\n.p 1\n1 1\n.e"
  }'
}

# tune KIND K: the design KIND K (stem KINDK) through eqtune's first pass
# under a CPU limit, its status checked and its proof job listed.
tune() {
  stem=$1$2
  design $1 $2 > $stem.pla
  ( ulimit -t 30; eqtune $stem.pla -out out$stem.pla -rpt out$stem.rpt -path "$data" -silent )
  status=$?
  check "$stem: status 0 within the CPU limit (got $status)" '[ $status -eq 0 ]'
  printf '%s\t%s.pla\t-r out%s.pla\n' "$stem" $stem $stem >> jobs
}

# kind K form: form is "both" (the other form made, with `terms` terms) or
# "alone".
while read -r kind k form terms; do
  given=D other=T
  [ $kind = tne ] && given=T other=D
  tune $kind $k
  if [ $form = both ]; then
    check "$stem: both forms made" 'grep -q "Generating both D & T register equations for signal y.$given" out$stem.rpt && grep -q "^\.ob y\.$other" out$stem.pla'
    [ "$terms" = - ] ||
      check "$stem: the $other form holds $terms terms" 'sed -n "/^\.ob y\.$other/,/^\.e/p" out$stem.pla | grep -qx "\.p $terms"'
  else
    check "$stem: $given alone" '! grep -q "Generating both" out$stem.rpt && ! grep -q "^\.ob y\.$other" out$stem.pla && grep -q "^\.ob y\.$given" out$stem.pla'
  fi
  # A form that is not made leaves no trace: no .Q entry of its own.
  [ $kind = ne ] && [ $form = alone ] && check "$stem: no .Q entry" '! grep -q "y\.Q" out$stem.pla'
done <<'CASES'
or 11 both 2059
or 12 alone
or 20 alone
ne 8 both 272
ne 12 alone
ne 16 alone
hold 10 both -
hold 16 alone
tne 8 both 272
tne 16 alone
CASES

# kind K nodes: the nodes that hold the complement of y's D function, or -.
while read -r kind k nodes; do
  tune $kind $k
  said=$(sed -n 's/^  Information: Keeping the power-up state of y: its next state is the complement of node(s) //p' out$stem.rpt)
  if [ "$nodes" = - ]; then
    check "$stem: no nodes (got '$said')" '[ -z "$said" ]'
  else
    check "$stem: the nodes $nodes (got '$said'), y.D one term, no T form" \
      '[ "$said" = "$nodes." ] && [ "$(python3 "$src/optimizer/tests/pla_terms.py" out$stem.pla y.D | wc -l)" = 1 ] &&
       ! grep -q "^\.ob.* y\.T" out$stem.pla'
  fi
done <<'CASES'
eq 8 S_1
eq 10 S_1 S_2
ab 3 -
ne 12 -
CASES
prove jobs

finish
