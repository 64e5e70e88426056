# Sourced by the script tests of the programs: a work directory that is
# removed at the end, the pass/fail counters and the checks.
set -u
src=${ZYRA_SOURCE_DIR:?}
# eqtune and devplace end their runs without freeing the design one object at
# a time; in a sanitizer build that is not a leak to report.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
data="$src/data"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
pass=0 fail=0
ok() { pass=$((pass+1)); }
bad() { fail=$((fail+1)); echo "FAIL: $*"; }
check() { if eval "$2"; then ok; else bad "$1"; fi; }
# require TOOL: without it the test cannot run, which is a failure.
require() { command -v "$1" >/dev/null || { echo "$1 missing"; echo "0 passed, 1 failed"; exit 1; }; }

# prove JOBS [STEM...]: every pair of the jobs file (see placec --batch) must
# be proven equivalent, except the stems named, which must differ.
prove() {
  local jobs=$1 stem verdict
  shift
  local differ=" $* "
  while read -r stem verdict; do
    case "$differ" in
      *" $stem "*) if [ "$verdict" = equivalent ]; then bad "$stem: a changed design is still equivalent"; else ok; fi ;;
      *) if [ "$verdict" = equivalent ]; then ok; else bad "$stem: $verdict"; fi ;;
    esac
  done < <(placec --batch "$jobs" --path "$data")
}

# held_proofs LOG: how many proofs of a chainrun or qdifrun summary hold
# (equivalent, or differing only in the power-up states vhsyn or eqtune warned
# of).
held_proofs() { grep -cE " proof: .*  +(equivalent|Networks are equivalent|differs at power-up, as warned: )" "$1"; }

# pins NAME:PIN ...: the mkvif recipe lines that give the ports their pins.
pins() {
  local p
  for p in "$@"; do echo "attribute pin_numbers of ${p%%:*} : signal is \"${p#*:}\""; done
}

# The last line every script test prints, and its status.
finish() {
  echo "$pass passed, $fail failed${1:+ ($1)}"
  [ $fail -eq 0 ]
}
