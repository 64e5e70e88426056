# What the script tests of the PLA programs share, sourced at their start: the
# source tree and its data, a working directory (the current one) removed at
# the end, and the counts of passed and failed checks.
set -u
src=${ZYRA_SOURCE_DIR:?}
data="$src/data"
# eqtune and devplace end their runs without freeing the design one object at
# a time; in a sanitizer build that is not a leak to report.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
pass=0 fail=0
ok() { pass=$((pass+1)); }
bad() { fail=$((fail+1)); echo "FAIL: $*"; }
# check <what> <condition>: the condition is evaluated as shell text.
check() { if eval "$2"; then ok; else bad "$1"; fi; }
