#!/bin/bash
# Factoring and mux detection through sopcalc: the new variable's name in a
# fresh process, the progress lines, the mux report; then berkeley-abc proves
# random equation sets equivalent to their factored forms.
source "${ZYRA_SOURCE_DIR:?}/tests/support/script_lib.sh"
sopcalc="${ZYRA_BUILD_DIR:?}/tools/bin/sopcalc"
require berkeley-abc
has() { grep -qF -- "$2" <<<"$1"; }

out=$("$sopcalc" factorize 1 "a and b and c" "a and b and d" "a and b and e" | tr '\r' '\n')
check "one extraction" 'has "$out" "extractions 1"'
check "WFAC1 = a b" 'has "$out" $'"'"'WFAC1:\n(a*b)\n'"'"
for y in 1:c 2:d 3:e; do
    check "y${y%:*} rewritten" 'has "$out" "y${y%:*}:"$'"'"'\n'"'"'"(${y#*:}*WFAC1)"'
done
for line in "Building factorization columns." "Finding 2-cube divisors." "Finding single-cube divisors." \
    "Factoring out '(a*b)'." "Factorization complete.  Cleaning up."; do
    check "progress: $line" 'has "$out" "$line"'
done
out=$("$sopcalc" factorize 1 "(a and b) or (a and c) or (b and c)" "a and d")
check "nothing worth 1" 'has "$out" "extractions 0"'
"$sopcalc" factorize 1 "y1 and a" >/dev/null 2>&1
check "an output name in an equation is refused" '[ $? -eq 2 ]'

out=$("$sopcalc" mux "(s and a) or (not s and b)")
check "mux of s a + s' b" 'has "$out" $'"'"'Detected mux with 1 selector.\n\tSelectors:  s\nInputs:\n\t0: (b)\n\t1: (a)\nRemainder:\n (0) \n'"'"
out=$("$sopcalc" mux "(s and a) or (not s and b) or c")
check "mux with remainder c" 'has "$out" $'"'"'Remainder:\n(c)\n'"'"
out=$("$sopcalc" mux "(s and t and a) or (s and not t and b) or (not s and t and c) or (not s and not t and d)")
check "mux of two selectors" 'has "$out" $'"'"'2 selectors.\n\tSelectors:  s t\nInputs:\n\t0: (d)\n\t1: (b)\n\t2: (c)\n\t3: (a)\n'"'"
"$sopcalc" mux "(s and a) or (s and b)" >/dev/null
check "no mux in s a + s b" '[ $? -eq 1 ]'

check "factored sets equivalent" 'python3 "$src/tools/sopcalc/check.py" "$sopcalc" 40 32 factor'
finish
