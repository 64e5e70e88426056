#!/usr/bin/env bash
# The proof by simulation (fuseproof: ghdl on the design's VHDL against
# fusesim on the JEDEC file's fuse map) on generated designs taken through
# the whole chain to the K826: a state machine with an asynchronous reset in
# each of the four encodings, a counter with D registers and with T
# registers (vhsyn -ft and -fo), registers with a preset and a reset (the
# reset first, and the preset first, which the stimulus also asserts
# together), a latch, three-state outputs. All of them in one ghdl run.
# Then the proof
# must find a JEDEC file with one product-term row changed and one with the
# preset and reset terms of a block exchanged, and refuse damaged files.
. "${ZYRA_SOURCE_DIR:?}/tests/support/script_lib.sh"
for t in vhsyn eqtune devplace mkvif vifdump ghdl plashell fuseproof fusesim; do require $t; done
here="$src/tools/fusesim/tests"

# chain NAME [VHSYN-OPTION...]: NAME.recipe to NAME.jed as chainrun takes it.
chain() {
  local name=$1 round=0 rc
  shift
  mkvif "$name.recipe" "$name.vif" > /dev/null || { bad "$name: mkvif"; return; }
  vhsyn "$name" -q "$@" > /dev/null 2>&1 || { bad "$name: vhsyn"; return; }
  eqtune "$name.pla" -out "$name.c0.pla" -path "$data" -silent -rpt "$name.r0" > /dev/null || { bad "$name: pass 1"; return; }
  while :; do
    plashell "$name.c$round.pla" "$name.m$round.pla" > /dev/null || { bad "$name: minimizer"; return; }
    round=$((round + 1))
    eqtune "$name.m$((round - 1)).pla" -pass 2 -rr_esp 5 -out "$name.c$round.pla" -path "$data" -silent \
      -rpt "$name.r$round" > /dev/null
    rc=$?
    [ $rc -eq 5 ] && [ $round -lt 6 ] && continue
    break
  done
  [ $rc -eq 0 ] || { bad "$name: later pass $round exits $rc"; return; }
  cp "$name.c$round.pla" "$name.final.pla"
  devplace "$name.final.pla" -out "$name.jed" -silent > /dev/null || { bad "$name: devplace"; return; }
  pairs+=("$name.vif" "$name.jed")
}

entity_head() {
  printf 'design %s\nentity k826\n%s\nattribute order_code of k826 : entity is "KV2K826-143JC"\n' "$1" "$2"
  printf 'attribute part_name of k826 : entity is "K826"\nend k826\narchitecture rtl of k826\n'
}

pairs=()
for enc in 0 1 2 3; do
  python3 "$src/bench/chaingen.py" fsm 6 |
    sed "s/^design fsm6$/design fsm$enc/; s/^\(attribute state_encoding of phase : type is\) [0-9]*$/\1 $enc/" > fsm$enc.recipe
  chain fsm$enc
done
for flag in "" -ft -fo; do
  name=counter${flag#-}
  python3 "$src/bench/chaingen.py" counter 8 | sed "s/^design counter8$/design $name/" > $name.recipe
  chain $name $flag
done
{ entity_head presetreset "port clk, rst, pre, d, e : in bit
port q, s : out bit"
  cat <<'R'
begin
process resetfirst (clk, rst, pre)
clause
branch rst = '1'
q <= '0'
branch pre = '1'
q <= '1'
clock clk = '1'
q <= d
end clause
end process
process presetfirst (clk, rst, pre)
clause
branch pre = '1'
s <= '1'
branch rst = '1'
s <= '0'
clock clk = '1'
s <= q xor e
end clause
end process
end rtl
R
} > presetreset.recipe
chain presetreset
{ entity_head latch "port g, d, e : in bit
port q, p : out bit"
  printf 'begin\nq <= (g and d) or (not g and q)\np <= q xor e\nend rtl\n'
} > latch.recipe
chain latch -o2
{ entity_head tri "port clk, oe, a, b, c : in bit
port y, z, w : out bit"
  printf 'signal r : bit\nbegin\nprocess reg (clk)\nclause\nclock clk = '"'1'"'\nr <= a xor b\nend clause\nend process\n'
  printf 'y <= r enable oe\nz <= (a and c) enable not oe\nw <= b or c\nend rtl\n'
} > tri.recipe
chain tri

check "every design went through the chain (${#pairs[@]} files)" '[ ${#pairs[@]} -eq 20 ]'
fuseproof "${pairs[@]}" > proof.txt 2>&1; status=$?
check "fuseproof: status 0 (got $status)" '[ $status -eq 0 ]'
check "fuseproof: ten designs equivalent" '[ $(grep -c ": equivalent (" proof.txt) -eq 10 ]'
check "the T counter's registers are T registers" 'grep -q "^\.ob .*q1\.T" counterft.final.pla'
check "the latch is a latch" 'grep -q "^\.ob .*q\.LH" latch.final.pla'
check "the three-state outputs have enables" 'grep -q "^\.ob .*y\.OE" tri.final.pla && grep -q "^\.ob .*z\.OE" tri.final.pla'
[ $fail -eq 0 ] || cat proof.txt

# One literal less in a product term of q0, the counter's lowest bit.
python3 "$here/mutate.py" row "$data" counter.jed row.jed q0 > /dev/null
verdict=$(fuseproof counter.vif row.jed 2>&1); status=$?
check "a changed product-term row differs (got $status: $verdict)" \
  '[ $status -eq 1 ] && [ "${verdict#counter: differs: output q0 }" != "$verdict" ]'
# q has both a preset and a reset: with the two terms exchanged, q comes out
# of a reset as 1 (found in q, or in s, which loads q xor e, whichever shows
# it first after the start of the comparison).
python3 "$here/mutate.py" banks "$data" presetreset.jed banks.jed q > /dev/null
verdict=$(fuseproof presetreset.vif banks.jed 2>&1); status=$?
check "exchanged preset and reset terms differ (got $status: $verdict)" \
  '[ $status -eq 1 ] && [ "${verdict#presetreset: differs: output }" != "$verdict" ]'

# Damaged input is refused with a message.
head -c 300 counter.jed > cut.jed
fuseproof counter.vif cut.jed > out.txt 2> err.txt; status=$?
check "a cut JEDEC file: status 2 with a reason (got $status)" '[ $status -eq 2 ] && grep -q "^fuseproof: cut.jed: " err.txt'
printf 'clk srst en\n0102\n' | fusesim counter.jed > out.txt 2> err.txt; status=$?
check "fusesim: a damaged stimulus: status 1 with a reason (got $status)" \
  '[ $status -eq 1 ] && grep -q "^fusesim: counter.jed: stimulus line 2" err.txt'
printf 'clk nosuch\n01\n' | fusesim counter.jed > out.txt 2> err.txt; status=$?
check "fusesim: an unknown pin: status 1 (got $status)" '[ $status -eq 1 ] && grep -q "nosuch" err.txt'
fusesim cut.jed < /dev/null > out.txt 2> err.txt; status=$?
check "fusesim: a cut JEDEC file: status 1 (got $status)" '[ $status -eq 1 ] && grep -q "^fusesim: cut.jed: " err.txt'
finish
