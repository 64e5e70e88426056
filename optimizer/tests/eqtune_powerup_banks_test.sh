#!/usr/bin/env bash
# Registers whose preset or reset is logic, in groups whose pairs are each
# other's exchange, on devices whose polarity acts after the register: the
# register starts at 0 and its polarity decides what the name shows until
# the first clock or preset/reset, so eqtune inverts such a group only where
# the blocks' banks cannot hold the pairs apart (the later pass), and then names every
# register it starts from the other state. berkeley-abc proves each result
# equal to its input (placec, which reads the groups SAVE_POL_AH/AL).
. "$ZYRA_SOURCE_DIR/tests/support/script_lib.sh"
require berkeley-abc
: > jobs

# first STEM DEVICE PLACE PAIRS...: a PLA of one register per pair (x0, x1,
# ...), on pins 14, 15, ... where PLACE is "pins", else floating, each
# loading its own input d<k>, its preset and reset given as "P/R" with
# P and R an input name or "-" (none); then eqtune's first pass, the
# minimizer and the later passes until they ask for no more.
first() {
  local stem=$1 device=$2 place=$3 n=0 k
  shift 3
  local pairs=("$@") ilb="clk f g" ob="" pins="clk:1 f:2 g:3" rows=()
  for k in "${!pairs[@]}"; do
    ilb="$ilb d$k"
    pins="$pins d$k:$((4 + k))"
  done
  for k in "${!pairs[@]}"; do
    ob="$ob x$k.D x$k.C x$k.AP x$k.AR"
    [ "$place" = pins ] && pins="$pins x$k:$((14 + k))" || pins="$pins x$k"
  done
  local ni=$((3 + ${#pairs[@]})) no=$((4 * ${#pairs[@]})) pos=0
  row() { # input column, output column
    local in="" out="" i
    for ((i = 0; i < ni; ++i)); do [ $i -eq $1 ] && in="${in}1" || in="${in}-"; done
    for ((i = 0; i < no; ++i)); do [ $i -eq $2 ] && out="${out}1" || out="${out}0"; done
    rows+=("$in $out")
  }
  for k in "${!pairs[@]}"; do
    local p=${pairs[$k]%/*} r=${pairs[$k]#*/}
    row $((3 + k)) $((4 * k))
    row 0 $((4 * k + 1))
    [ "$p" = f ] && row 1 $((4 * k + 2))
    [ "$p" = g ] && row 2 $((4 * k + 2))
    [ "$r" = f ] && row 1 $((4 * k + 3))
    [ "$r" = g ] && row 2 $((4 * k + 3))
  done
  {
    # Names without a number float (NODE_PINS).
    printf '#$ DEVICE %s\n#$ NODE_PINS %d %s\n' "$device" $(wc -w <<< "$pins") "$pins"
    printf '.i %d\n.o %d\n.ilb %s\n.ob%s\n.p %d\n' $ni $no "$ilb" "$ob" ${#rows[@]}
    printf '%s\n' "${rows[@]}"
    printf '.e\n'
  } > "$stem.pla"
  eqtune "$stem.pla" -out "$stem.c0.pla" -path "$data" -silent -rpt "$stem.r0" >/dev/null
  local r=0 rc
  while :; do
    plashell "$stem.c$r.pla" "$stem.m$r.pla" >/dev/null || return 1
    r=$((r + 1))
    eqtune "$stem.m$((r - 1)).pla" -pass $((r + 1)) -rr_esp 5 -out "$stem.c$r.pla" -path "$data" -silent \
      -rpt "$stem.r$r" >/dev/null
    rc=$?
    [ $rc -eq 5 ] && [ $r -lt 6 ] && continue
    break
  done
  cp "$stem.c$r.pla" "$stem.final.pla"
  cat "$stem".r[0-9] > "$stem.rpt"
  check "$stem: final after $r later passes (status $rc)" '[ $rc -eq 0 ]'
  printf '%s\t%s\t%s\n' "$stem" "$stem.pla" "-r $stem.final.pla" >> jobs
}

# K828 has eight blocks: two pairs that are each other's exchange fit as
# they are, and no register is inverted (the forced vector of the design
# cases, "1010": x0 and x2 reset by f, x1 and x3 set by f).
first k828 K828 float -/f f/- -/f f/-
check "K828: no register inverted" '! grep -q "Inverting Preset/Reset" k828.rpt && ! grep -qE "^\.ob .*x[0-9]\.D-" k828.final.pla'
check "K828: no power-up warning" '! grep -q "power-up state" k828.rpt'

# K826 has two blocks: three pairs need three, so the exchanged pairs share
# one and the registers of one group are inverted, each named (two pairs,
# which would lock both blocks, the same).
first k826 K826 float -/f f/- g/- f/-
check "K826: one group inverted" '[ $(grep -c "Inverting Preset/Reset" k826.rpt) -ge 1 ]'
for x in $(grep -o "Inverting Preset/Reset & output logic polarity for [a-z0-9]*" k826.rpt | awk '{print $NF}'); do
  check "K826: $x's power-up state is named" 'grep -q "The power-up state of register $x differs" k826.rpt'
done
check "K826: the inverted registers are written complemented" \
  '[ $(grep -oE "x[0-9]\.D-" k826.final.pla | wc -l) -eq $(grep -c "Inverting Preset/Reset" k826.rpt) ]'
first k826two K826 float -/f f/-
check "K826, two pairs: one register inverted and named" \
  '[ $(grep -c "Inverting Preset/Reset" k826two.rpt) -eq 1 ] && [ $(grep -c "The power-up state of register x[01] differs" k826two.rpt) -eq 1 ]'
# The same three pairs on K828 fit apart.
first k828b K828 float -/f f/- g/- f/-
check "K828, three pairs: no register inverted" '! grep -q "Inverting Preset/Reset" k828b.rpt && ! grep -q "power-up state" k828b.rpt'

# On the K828 with the registers on given pins, which may share a block
# (eqtune does not know the blocks of pins), the pairs are merged: the
# register inverted is named.
first k828p K828 pins -/f f/-
check "K828 on pins: one register inverted and named" \
  '[ $(grep -c "Inverting Preset/Reset" k828p.rpt) -eq 1 ] && [ $(grep -c "The power-up state of register x[01] differs" k828p.rpt) -eq 1 ]'

while read -r stem verdict; do
  check "$stem: equal to its input ($verdict)" '[ "$verdict" = equivalent ]'
done < <(placec --batch jobs --path "$data")
[ $fail -eq 0 ] || for s in k828 k826 k826two k828b k828p; do cat $s.pla $s.rpt $s.final.pla; done
finish
