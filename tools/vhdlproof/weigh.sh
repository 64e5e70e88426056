# Sourced by chainrun and qdifrun: what a formal proof and the simulation of
# the same result said, weighed. A simulation that holds saw no difference
# under the inputs it drew; only a formal proof that holds and a simulation
# that shows a difference after power-up answer the same question apart.

# verdict_kind VERDICT: holds, warned (a power-up difference that vhsyn or
# eqtune warned of), power-up (differs only there), differs, or nothing
# (cannot decide).
verdict_kind() {
  case "$1" in
    "differs at power-up, as warned: "*) echo warned ;;
    *"cannot decide"*) ;;
    "differs at power-up"*) echo power-up ;;
    *equivalent*) case "$1" in *differs*|*NOT*) echo differs ;; *) echo holds ;; esac ;;
    *) echo differs ;;
  esac
}

# weigh FORMAL SIMULATION FORMAL-VERDICT SIMULATION-VERDICT: the line that
# says which proof decided what where the two do not say the same (nothing
# where they do, or where one cannot decide).
weigh() {
  local f s fk sk why=""
  f=$1 s=$2
  fk=$(verdict_kind "$3") sk=$(verdict_kind "$4")
  [ -n "$fk" ] && [ -n "$sk" ] || return 0
  case "$4" in *"not steered: "*) why="; not steered: ${4#*not steered: }"; why=${why%)} ;; esac
  case "$fk/$sk" in
    holds/differs|warned/differs)
      echo "disagree: $f holds, $s differs: one of their oracles is wrong" ;;
    holds/power-up|warned/power-up)
      echo "$s finds the outputs apart at power-up, before any reset or preset, which $f does not compare (it takes a register that a reset or preset sets from that control)" ;;
    differs/holds|differs/warned)
      echo "$f finds a difference where $s saw none (a simulation sees only the inputs and states its stimulus reaches$why)" ;;
    power-up/holds|power-up/warned)
      echo "$f finds a register that starts apart at power-up, which the outputs did not show in $s$why" ;;
  esac
}

# load_warnings REPORT...: the warnings of vhsyn's (W540, W541) and eqtune's
# reports that a register's or latch's start value is not held, one a line
# "WHO|REGISTER|TEXT" (REGISTER lower-cased), in warnings.
load_warnings() {
  warnings=$(cat "$@" 2>/dev/null | sed -n -e "s/.*(W540) \(The register '\([^']*\)' starts at .*instead\.\).*/vhsyn|\2|\1/p" \
    -e "s/.*(W541) \(The latch '\([^']*\)' is a loop of logic, .*start value\.\).*/vhsyn|\2|\1/p" \
    -e "s/.*\(The power-up state of register \([^ ]*\) differs from the design's\.\).*/eqtune|\2|\1/p" \
    -e "s/.*\(The power-up state of latch \([^ ]*\) is not held: .*starts unknown\.\).*/eqtune|\2|\1/p" |
    awk -F'|' '{ $2 = tolower($2); print }' OFS='|')
}

# as_warned VERDICT: where the verdict's only differences are power-up
# states of registers that a warning names (or elements of them, NAME_...),
# the verdict with the warnings (fuseproof's wording).
as_warned() {
  local names n w reg all="" said=""
  case "$1" in "differs at power-up: "*) ;; *) return 1 ;; esac
  names=$(printf '%s\n' "$1" | grep -o '[A-Za-z0-9_]* is [01Z] in the VHDL' | cut -d' ' -f1)
  [ -n "$names" ] || return 1
  for n in $names; do
    n=$(printf '%s' "$n" | tr '[:upper:]' '[:lower:]')
    w=$(printf '%s\n' "$warnings" | while IFS='|' read -r who reg text; do
      [ -n "$reg" ] || continue
      if [ "$n" = "$reg" ] || [ "${n#"${reg}_"}" != "$n" ] ||
        [ "$(printf '%s' "$n" | sed 's/_ibv_\([0-9]*\)$/_\1/')" = "$(printf '%s' "$reg" | sed 's/_ibv_\([0-9]*\)$/_\1/')" ]; then
        printf '%s warned: "%s"\n' "$who" "$text"
        break
      fi
    done)
    [ -n "$w" ] || return 1
    case "$all" in *"|$w|"*) ;; *) all="$all|$w|"; said="$said; $w" ;; esac
  done
  echo "differs at power-up, as warned: ${1#differs at power-up: }$said"
}
