#!/usr/bin/env bash
# The chain examples with eqtune's later passes run both ways: every one as
# -pass 2 (as the chain repeats it) and numbered upward (-pass 2, 3, ...).
# Both must come to the same final PLA and devplace to the same fuse map
# (the examples' own tests prove the first against the designs' VHDL).
. "$ZYRA_SOURCE_DIR/tests/support/script_lib.sh"
export VANTREL_DIR=${ZYRA_STAGE:?}
dev="$VANTREL_DIR/bin"

# later WAY STEM: the minimizer and later passes on STEM.c0.pla; STEM.WAY.pla.
later() {
  local way=$1 stem=$2 r=0 rc n
  cp "$stem.c0.pla" "$way.c0.pla"
  while :; do
    plashell "$way.c$r.pla" "$way.m$r.pla" >/dev/null || return 1
    r=$((r + 1))
    n=2
    [ "$way" = rising ] && n=$((r + 1))
    eqtune "$way.m$((r - 1)).pla" -pass $n -rr_esp 5 -out "$way.c$r.pla" -path "$dev" -silent -rpt "$way.r$r" >/dev/null
    rc=$?
    [ $rc -eq 5 ] && [ $r -lt 6 ] && continue
    break
  done
  grep -v '^#VNT REPORTFILE' "$way.c$r.pla" > "$stem.$way.pla"
  echo "$r $rc"
}

for recipe in "$src"/examples/chain-*/*.recipe; do
  grep -q 'order_code' "$recipe" || continue
  stem=$(basename "$recipe" .recipe)
  mkdir "$stem" && cd "$stem" || continue
  cp "$recipe" .
  if mkvif "$stem.recipe" "$stem.vif" >/dev/null 2>&1 && vhsyn "$stem" -q >/dev/null 2>&1 &&
    eqtune "$stem.pla" -out "$stem.c0.pla" -path "$dev" -silent -rpt r0 >/dev/null; then
    same=$(later same "$stem")
    rising=$(later rising "$stem")
    check "$stem: both ways final (rounds and status: $same / $rising)" \
      '[ "${same#* }" = 0 ] && [ "${rising#* }" = 0 ]'
    check "$stem: the same final PLA both ways" 'cmp -s "$stem.same.pla" "$stem.rising.pla"'
    for way in same rising; do
      devplace "$stem.$way.pla" -out "$way.jed" -silent >/dev/null 2>&1
      # The fields from the first '*' on, without the transmission
      # checksum (it covers the header's file name and time too).
      sed -n '/\*/,$p' "$way.jed" | grep -v $'^\x03' > "$way.fuses"
    done
    check "$stem: the same fuse map both ways" '[ -s same.fuses ] && cmp -s same.fuses rising.fuses'
  else
    bad "$stem: the chain's first steps failed"
  fi
  cd "$work"
done
finish
