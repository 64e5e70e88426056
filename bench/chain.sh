#!/usr/bin/env bash
# The whole chain beside the flow a user would pick instead, on generated
# designs of growing size (bench/chaingen.py: counters with D and with T
# registers, state machines, adders with their carries kept and collapsed,
# random logic up to thousands of outputs, wide ORs, compares and parities).
# Per design it prints the product
# terms, literals and registers of eqtune's final PLA and of yosys's
# sum-of-products cover of ghdl's synthesis of the same VHDL (a state machine
# in the peer's binary, that is our sequential, encoding; one-hot in a note),
# the fit on the K826, the proof of the final PLA against that VHDL, and the
# CPU seconds of vhsyn, eqtune and devplace (ours), of the minimizer between
# eqtune's passes apart (the stand-in for the suite's shell), and of ghdl
# and yosys, with the ratios of ours, and of ours with the minimizer, to the
# peer flow, and below them the growth exponent of each program over the
# sizes of each kind; then devplace alone on
# designs that fill the K828 (bench/fitgen.py). It writes the table, a CSV
# file and a PNG plot (python3-matplotlib) into the output directory
# (default build/bench-chain). The default size set runs in a few minutes;
# --size large goes up to 64 state bits, 32-bit adders, a 12-bit collapsed
# adder, 5000 outputs, 32-bit compares and the parity of 32 inputs (and
# takes much longer: each program has --timeout
# seconds, default 120, 600 for large, before its design is reported as
# giving no result).
# Usage: bench/chain.sh [--size smoke|small|large] [--timeout S] [--no-proof]
#                       [--no-plot] [--out DIR] [build-dir]
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
args=()
out=
build=
while [ $# -gt 0 ]; do
  case $1 in
    --size|--timeout) args+=("$1" "${2:?$1 needs a value}"); shift 2 ;;
    --no-proof|--no-plot) args+=("$1"); shift ;;
    --out) out=${2:?--out needs a directory}; shift 2 ;;
    -*) echo "usage: bench/chain.sh [--size smoke|small|large] [--timeout S] [--no-proof] [--no-plot] [--out DIR] [build-dir]" >&2; exit 2 ;;
    *) build=$1; shift ;;
  esac
done
build=$(cd "${build:-$root/build}" && pwd) || exit 2
[ -x "$build/stage/bin/vhsyn" ] || { echo "chain.sh: no vhsyn in $build/stage/bin (build first)" >&2; exit 2; }
export VANTREL_DIR="$build/stage"
export PATH="$build/stage/bin:$build/tools/bin:$PATH"
py=python3
[ -x /usr/bin/python3 ] && py=/usr/bin/python3
exec "$py" "$root/bench/chain.py" "${args[@]}" "${out:-$build/bench-chain}"
