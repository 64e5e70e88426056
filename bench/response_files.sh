#!/bin/bash
# Benchmark of response-file expansion through the real program entry: the
# time to expand a response file of N references ("@n" to a file that does
# not exist, every thousandth "@o" to a file of one word), for growing N.
# Linear expansion doubles the time with N; splicing each file into the
# command line in turn quadruples it.
# Usage: bench/response_files.sh [build-dir]
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
entrytest=$build/tools/bin/entrytest
[ -x "$entrytest" ] || { echo "entrytest not found in $build/tools/bin"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
echo one > o
printf "%10s %10s\n" references seconds
for n in 20000 40000 80000 160000 320000; do
    awk -v n=$n 'BEGIN { for (i = 0; i < n; i++) printf (i % 1000 ? "@n " : "@o "); }' > list
    start=$(date +%s.%N)
    "$entrytest" @list > out.txt
    end=$(date +%s.%N)
    awk -v n=$n -v s=$start -v e=$end 'BEGIN { printf "%10d %10.2f\n", n, e - s }'
done
