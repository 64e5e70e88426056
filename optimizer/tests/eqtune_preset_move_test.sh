#!/usr/bin/env bash
# A one-hot state machine whose output busy is "not idle": idle starts at 1,
# so vhsyn holds its register complemented (its preset becomes a reset), and
# eqtune's first pass moves that register into busy, which reads it as it
# is held: busy.D, its reset the one that puts idle in. Should the register
# be held as idle (busy.D-, the polarity acting after the register as
# tools/k82x/README.md says), the preset that puts idle in stays busy's
# preset, which busy shows as 0, unless the later pass keeps the T form,
# which the first pass writes active high, and the preset becomes a reset.
# Either way busy's reset state comes from one term, the others' kind: a
# preset term would differ from the others' reset term, and a logic block
# has one of each, so busy would sit on a pin of the other block. The whole
# chain (vhsyn, eqtune, devplace) is proven against ghdl's and yosys's
# synthesis of the design's VHDL from the reset state, and the JEDEC file
# against the final PLA (tools/vhdlproof/chainrun).
. "$ZYRA_SOURCE_DIR/tests/support/script_lib.sh"
for t in vhsyn eqtune devplace mkvif vifdump ghdl yosys berkeley-abc chainrun fuseproof; do require $t; done
# The state machine of examples/chain-fsm, one-hot, with that busy.
sed -e 's/^busy <= .*/busy <= st \/= idle/' -e 's/^\(attribute pin_numbers of busy : signal is\) "7"$/\1 "29"/' \
  -e 's/^\(attribute state_encoding of phase : type is\) [0-9]*$/\1 2/' "$src/examples/chain-fsm/fsm.recipe" > fsm.recipe
check "the recipe is the one-hot machine with busy = not idle on pin 29" \
  'grep -qx "busy <= st /= idle" fsm.recipe && grep -qx "attribute state_encoding of phase : type is 2" fsm.recipe &&
   grep -qx "attribute pin_numbers of busy : signal is \"29\"" fsm.recipe'
chainrun fsm > chain.log 2>&1; status=$?
check "the chain runs and every proof holds (status $status)" '[ $status -eq 0 ]'
check "four proofs hold" '[ $(grep -cE " proof: .*  +(equivalent|Networks are equivalent)" chain.log) -eq 4 ]'
check "devplace fits it" 'grep -qE "^  devplace +status 0$" chain.log'
check "the idle register moved into busy" 'grep -qE "^\.ob .*busy\.D-? " c0.pla && ! grep -qE "^\.ob .*stSBV_0N?\." c0.pla'
# The later pass keeps busy's D form (active low: the register is idle's)
# or its T form, written active high (the register holds busy's value).
if grep -qE "^\.ob .*busy\.[DT]- " final.pla; then term=AP other=AR; else term=AR other=AP; fi
check "busy's reset state comes from the $term term alone" \
  '[ "$(grep -o "busy\.$term:[0-9]*" chain.log)" = "busy.$term:1" ] && [ "$(grep -o "busy\.$other:[0-9]*" chain.log)" = "" ]'
[ $fail -eq 0 ] || cat chain.log
finish
