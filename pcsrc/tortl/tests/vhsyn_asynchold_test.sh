#!/usr/bin/env bash
# A register that an asynchronous branch does not force keeps its value
# while the branch is taken (IF rst ... ELSIF clock edge): it neither
# resets nor loads.  Proven against ghdl's and yosys's synthesis of the
# design's own VHDL (vhdlproof.py): a bit and a std_logic design with
# registers reset, set and left alone by the branch, and a state machine
# whose outputs are written in its states under an asynchronous reset.
. "${ZYRA_SOURCE_DIR:?}/tests/support/script_lib.sh"
for t in vhsyn mkvif vifdump ghdl yosys berkeley-abc; do require $t; done
proof="$src/tools/vhdlproof/vhdlproof.py"

# hold_recipe TYPE: q is reset and s set by the branch; r and e (which
# loads only under en) are left alone by it.
hold_recipe() {
  cat <<R
design hold
entity k826
port clk, rst, a, b, en : in $1
port q, r, s, e : out $1
attribute order_code of k826 : entity is "KV2K826-143JC"
$(pins clk:1 rst:2 a:3 b:4 en:5 q:7 r:8 s:9 e:10)
end k826
architecture rtl of k826
begin
process p (clk, rst)
clause
branch rst = '1'
q <= '0'
s <= '1'
clock clk = '1'
q <= a
r <= not a
s <= a and b
e <= (en and (a xor b)) or (not en and e)
end clause
end process
end rtl
R
}

for type in bit std_logic; do
  hold_recipe $type > hold.recipe
  rm -f hold.pla
  mkvif hold.recipe hold.vif || bad "mkvif $type"
  vhsyn hold -q > vhsyn_$type.txt 2>&1; status=$?
  check "$type: vhsyn status 0 (got $status)" '[ $status -eq 0 ] && [ -s hold.pla ]'
  verdict=$(python3 "$proof" hold.vif -- hold.pla 2>&1); status=$?
  check "$type: the PLA is the VHDL (got $status: $verdict)" '[ $status -eq 0 ]'
  rm -rf vhdlproof
done

# A machine under an asynchronous reset: ack is written in its states and
# on a transition, so it is a register the reset leaves alone.
cat > fsm.recipe <<R
design fsm
type phase is (idle, busy, done)
entity k826
port clk, rst, go : in bit
port ack : out bit
attribute order_code of k826 : entity is "KV2K826-143JC"
$(pins clk:1 rst:2 go:3 ack:7)
end k826
architecture rtl of k826
signal st : phase
begin
process fsm (clk, rst)
clause
branch rst = '1'
st <= idle
clock clk = '1'
machine st
state idle
goto busy when go = '1'
ack <= '0'
state busy
ack <= '1'
goto done when go = '0'
state done
ack <= '0'
goto idle when go = '1'
end machine
end clause
end process
end rtl
R
mkvif fsm.recipe fsm.vif || bad "mkvif fsm"
vhsyn fsm -q > vhsyn_fsm.txt 2>&1; status=$?
check "fsm: vhsyn status 0 (got $status)" '[ $status -eq 0 ] && [ -s fsm.pla ]'
check "fsm: ack is synthesized" 'grep -q "ack" fsm.pla'
verdict=$(python3 "$proof" fsm.vif --seq -- fsm.pla 2>&1); status=$?
check "fsm: the PLA is the VHDL, sequentially (got $status: $verdict)" '[ $status -eq 0 ]'
finish
