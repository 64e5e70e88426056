#!/usr/bin/env bash
# Each program links only its own share of the code: eqtune and devplace take
# the frame and the PLA model, never the object store, the design libraries
# and devices.dat, the two-level minimizer or the design model (eqtune alone
# adds the bit sets and the optimizer). A program fails the check when it
# defines any global symbol that an archive it must not link defines.
set -u
bin=${ZYRA_STAGE:?}/bin
build=${ZYRA_BUILD_DIR:?}
pass=0 fail=0

# The strong global symbols that a file (archive or program) defines.
defined() { nm --defined-only -g "$1" 2>/dev/null | awk 'NF == 3 && $2 ~ /^[TDBRGS]$/ { print $3 }' | sort -u; }

# check <program> <library...>: every library named must have its archive built.
check() {
  local prog=$1 lib archive found
  shift
  if [ ! -x "$bin/$prog" ]; then echo "skip: $prog is not built"; return; fi
  defined "$bin/$prog" > "$work/$prog.syms"
  for lib in "$@"; do
    archive=$(find "$build" -name "lib$lib.a" -print -quit)
    if [ -z "$archive" ]; then
      echo "FAIL: no archive of $lib in $build"; fail=$((fail + 1)); continue
    fi
    found=$(defined "$archive" | comm -12 - "$work/$prog.syms")
    if [ -n "$found" ]; then
      echo "FAIL: $prog links $lib, e.g. $(echo "$found" | head -3 | c++filt | paste -sd' ')"
      fail=$((fail + 1))
    else
      pass=$((pass + 1))
    fi
  done
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for prog in eqtune devplace; do
  [ -x "$bin/$prog" ] || { echo "FAIL: $prog not staged"; fail=$((fail + 1)); }
done
check eqtune foundation_store foundation_devlib espresso design
check devplace foundation_store foundation_devlib espresso design foundation_sets optimizer
echo "$pass passed, $fail failed"
[ $fail -eq 0 ]
