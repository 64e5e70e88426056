#!/usr/bin/env bash
# The chain benchmark on its smallest designs (--size smoke: a 4-bit counter
# and random logic of 8 outputs): it must print a table of one row per design
# in the shape the note and the plot read, with our chain's and the peer's
# figures filled in and the final PLA proven against the design's VHDL, and
# write its CSV file and PNG plot. No time is checked.
. "${ZYRA_SOURCE_DIR:?}/tests/support/script_lib.sh"
for t in vhsyn eqtune devplace mkvif vifdump ghdl yosys berkeley-abc plashell; do require $t; done
build=${ZYRA_BUILD_DIR:?}

"$src/bench/chain.sh" --size smoke --out out "$build" > table.txt 2> progress.txt; status=$?
check "status 0 (got $status: $(tail -2 progress.txt | tr '\n' ' '))" '[ $status -eq 0 ]'
check "two heading lines and a rule" 'sed -n 2p table.txt | grep -q "^design  *|  *ff  *terms  *literal |" && sed -n 3p table.txt | grep -q "^---*$"'
# A row: name | 3 figures | 3 figures | fit proof | 4 times of our programs |
# the minimizer stand-in's time and the sum | 3 times of the peer | the
# ratios of ours and of the sum.
row='^%s +\| +[0-9]+ +[0-9]+ +[0-9]+ +\| +[0-9]+ +[0-9]+ +[0-9]+ +\| +[0-9]+/[0-9]+ +holds +\|( +[0-9]+\.[0-9]+){4} +\|( +[0-9]+\.[0-9]+){2} +\|( +[0-9]+\.[0-9]+){3} +\|( +[0-9]+\.[0-9]+){2} *$'
for d in counter4 random8; do
  check "$d: a whole row, fitted and proven ($(grep "^$d " table.txt))" "grep -Eq '$(printf "$row" $d)' table.txt"
done
check "no other rows, no notes" '[ $(sed "/^$/q" table.txt | grep -c "|") -eq 4 ] && ! grep -q "^\[" table.txt'
check "the growth of each program, per kind" 'grep -Eq "^growth n\^k +\| +vhsyn +eqtune +minimizer +devplace +ours +total +peer" table.txt && grep -Eq "^counter +\|( +-){7}$" table.txt && grep -Eq "^random +\|" table.txt'
check "the CSV file: a header and two rows" '[ $(wc -l < out/chain.csv) -eq 3 ] && head -1 out/chain.csv | grep -q "^design,ff,pt,lit,"'
check "the plot is a PNG file" '[ "$(head -c 4 out/chain.png | tail -c 3)" = PNG ]'

# The generator refuses what it cannot make.
python3 "$src/bench/chaingen.py" ladder 4 > /dev/null 2> err.txt; status=$?
check "chaingen: unknown kind, status 2 with usage" '[ $status -eq 2 ] && grep -q "^usage: chaingen.py" err.txt'
python3 "$src/bench/chaingen.py" counter 1 > /dev/null 2>&1; status=$?
check "chaingen: size 1 refused" '[ $status -eq 2 ]'
python3 "$src/bench/chaingen.py" addnest 1 > one.recipe 2>&1; status=$?
check "chaingen: a nesting of one level is the form once" '[ $status -eq 0 ] && grep -qx "y <= -(a) + b" one.recipe'
finish
