# shellcheck shell=bash
# What the benchmarks that run vhsyn share; sourced by them.

# bench_setup BUILD-DIR [KEEP-DIR]: the build's programs and tools on PATH and
# VANTREL_DIR at its staged installation (the script stops when the build has
# no vhsyn); then the work directory, KEEP-DIR or else a temporary one that is
# removed on exit, made the current one. Sets build and work.
bench_setup() {
    build=$(cd "$1" && pwd)
    [ -x "$build/stage/bin/vhsyn" ] || { echo "${0##*/}: no vhsyn in $build/stage/bin (build first)" >&2; exit 2; }
    export VANTREL_DIR="$build/stage"
    export PATH="$build/stage/bin:$build/tools/bin:$PATH"
    if [ -n "${2:-}" ]; then
        mkdir -p "$2" && work=$(cd "$2" && pwd) || exit 2
    else
        work=$(mktemp -d)
        trap 'rm -rf "$work"' EXIT
    fi
    cd "$work" || exit 2
}

# count_instructions COMMAND [ARG...]: COMMAND under valgrind's callgrind,
# its output thrown away. Sets count (the instructions it ran, the same on
# every run) and status (its exit status).
count_instructions() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" > /dev/null 2> valgrind.txt
    status=$?
    count=$(sed -n 's/.*Collected : *\([0-9]*\).*/\1/p' valgrind.txt | tail -1)
}

# output_size NAME: the size of vhsyn's output for the design NAME: the
# product terms of NAME.pla (the rows of its sections), else the cells of
# NAME.qdf (its gates), else "-".
output_size() {
    if [ -f "$1.pla" ]; then
        grep -c '^[-01]' "$1.pla"
    elif [ -f "$1.qdf" ]; then
        grep -c $'^\tgate .* master ' "$1.qdf"
    else
        echo -
    fi
}
