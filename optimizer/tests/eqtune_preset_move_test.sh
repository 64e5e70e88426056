#!/usr/bin/env bash
# A one-hot state machine whose output busy is "not idle": eqtune's first
# pass moves the idle register into busy, which reads it inverted, so the
# register's preset must become busy's reset. The whole chain (vhsyn,
# eqtune, devplace) is proven against ghdl's and yosys's synthesis of the
# design's VHDL from the reset state, and the JEDEC file against the final
# PLA (tools/vhdlproof/chainrun).
. "$ZYRA_SOURCE_DIR/tests/support/script_lib.sh"
for t in vhsyn eqtune devplace mkvif vifdump ghdl yosys berkeley-abc chainrun; do require $t; done
{
  cat <<'R'
design fsm
entity k826
port clk, rst, start, grant, last : in bit
port busy, req, done : out boolean
attribute order_code of k826 : entity is "KV2K826-143JC"
R
  pins clk:1 rst:2 start:3 grant:4 last:5 busy:7 req:8 done:9
  cat <<'R'
end k826
architecture rtl of k826
type phase is (idle, request, transfer, finish)
attribute state_encoding of phase : type is 2
signal st : phase
begin
busy <= st /= idle
req <= st = request
done <= st = finish
process handshake (clk, rst)
clause
branch rst = '1'
st <= idle
clock clk = '1'
machine st
state idle
goto request when start = '1'
state request
goto transfer when grant = '1'
goto idle when start = '0' and grant = '0'
state transfer
goto finish when last = '1'
state finish
goto idle when start = '0'
end machine
end clause
end process
end rtl
R
} > fsm.recipe
chainrun fsm > chain.log 2>&1; status=$?
check "the chain runs and every proof holds (status $status)" '[ $status -eq 0 ]'
check "three proofs hold" '[ $(grep -cE " proof: .*  +(equivalent|Networks are equivalent)" chain.log) -eq 3 ]'
check "devplace fits it" 'grep -qE "^  devplace +status 0$" chain.log'
check "the idle register moved into busy" 'grep -q "^\.ob busy\.D-" c0.pla'
check "busy has a reset and no preset term" \
  'grep -qE "^\.ob .*busy\.AR" final.pla && [ "$(grep -o "busy\.AP:[0-9]*" chain.log)" = "" ]'
[ $fail -eq 0 ] || cat chain.log
finish
