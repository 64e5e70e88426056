#!/bin/bash
# sopcalc's results on random equations hold on every assignment, and
# berkeley-abc proves minimized sums equal to their equations; an equation
# without a sum-of-products form ends the run with E701 and status 255.
set -u
sopcalc="${ZYRA_BUILD_DIR:?}/tools/bin/sopcalc"
out=$("$sopcalc" sop "a xor b" 2>&1)
status=$?
if [ "$status" -ne 255 ] || ! grep -q "E701" <<<"$out" || ! grep -q "a XOR b" <<<"$out"; then
    echo "FAIL: a xor b gave status $status: $out"
    exit 1
fi
"$sopcalc" sop "a and" >/dev/null 2>&1
status=$?
if [ "$status" -ne 2 ]; then
    echo "FAIL: a damaged equation gave status $status"
    exit 1
fi
exec python3 "${ZYRA_SOURCE_DIR:?}/tools/sopcalc/check.py" "$sopcalc" 180 31
