#!/bin/bash
# The growth sets of bench/README's growth section, each through
# vhsyn_growth.sh with --instructions on the K826 (PLA) and the K837 (QDIF):
#   sums      sums of 2 to 32 operands of 4, 8 and 16 bits; 1 to 16 levels of
#             each nesting (addnest, negone, oneminus, addsub, sumsum);
#             halfsum of 8 to 20 bits
#   options   sum8 and addnest at 2 to 16 under -o0, -o1, -fl and -ym2
#   copies    copies of 3- to 9-literal enumerations in every encoding at
#             1,000 to 16,000 elements on the K826, four of them on the
#             K837
#   rings     sequential and one-hot rings of 256 to 4,096 states
#   compare   `=` and `/=` of 256 to 8,192 bits on the K837
# Usage: bench/vhsyn_growth_sets.sh [--cap S] [--count-below S] SET... [build-dir]
# (SET among the names above, or all). Each set takes from a few minutes
# (rings) to about twenty (sums, copies) on a loaded machine.
set -u
here=$(cd "$(dirname "$0")" && pwd)
cap=120
count_below=0.5
usage='usage: bench/vhsyn_growth_sets.sh [--cap S] [--count-below S] {sums|options|copies|rings|compare|all}... [build-dir]'
sets=()
build=
while [ $# -gt 0 ]; do
    case $1 in
        --cap) cap=${2:?--cap needs seconds}; shift 2 ;;
        --count-below) count_below=${2:?--count-below needs seconds}; shift 2 ;;
        sums | options | copies | rings | compare) sets+=("$1"); shift ;;
        all) sets+=(sums options copies rings compare); shift ;;
        -*) echo "$usage" >&2; exit 2 ;;
        *) build=$1; shift ;;
    esac
done
[ ${#sets[@]} -gt 0 ] || { echo "$usage" >&2; exit 2; }
grow() {
    "$here/vhsyn_growth.sh" --instructions --cap "$cap" --count-below "$count_below" "$@" ${build:+"$build"}
}
encodings="seq ohz oho gray user"
for set in "${sets[@]}"; do
    case $set in
        sums)
            grow --kind "sum4 sum8 sum16" --sizes "2 4 8 16 32" --devices "K826 K837"
            grow --kind "addnest negone oneminus addsub sumsum" --sizes "1 2 4 8 16" --devices "K826 K837"
            grow --kind halfsum --sizes "8 10 16 20" --devices "K826 K837"
            ;;
        options)
            grow --kind "sum8 addnest" --sizes "2 4 8 16" --devices "K826 K837" --options "-o0;-o1;-fl;-ym2"
            ;;
        copies)
            grow --kind "ecopy3seq ecopy5ohz ecopy5user ecopy9gray" --sizes "1000 2000 4000 8000 16000" --devices K837
            kinds=
            for l in 5 9 3 4 6 7 8; do for e in $encodings; do kinds+=" ecopy$l$e"; done; done
            grow --kind "$kinds" --sizes "1000 2000 4000 8000 16000" --devices K826
            ;;
        rings)
            grow --kind "ring ringhot" --sizes "256 512 1024 2048 4096" --devices "K826 K837"
            ;;
        compare)
            grow --kind "compare differ" --sizes "256 512 1024 2048 4096 8192" --devices K837
            ;;
    esac
done
