#!/usr/bin/env bash
# The register oracle (qdf_regproof.py) decides netlists of designs for the
# K837 that ghdl and yosys write in shapes of their own: vector ports (one
# name per element on both sides), a state machine with an asynchronous
# reset (whose CASE ghdl writes without a default, and whose state vhsyn
# encodes otherwise: a sequential proof), a register with both a reset and a
# preset (ghdl's register with an asynchronous load; the reset wins). Each
# design, changed, must no longer pass against the netlist of the original.
. "${ZYRA_SOURCE_DIR:?}/tests/support/script_lib.sh"
for tool in vhsyn mkvif qdif2blif berkeley-abc vifdump ghdl yosys python3; do require $tool; done

# design NAME [SED...]: NAME.vif from its recipe on stdin; each SED script
# makes a changed copy NAME_<n>.vif from the recipe.
design() {
  local name=$1 n=0 s
  shift
  cat > "$name.recipe"
  mkvif "$name.recipe" "$name.vif" || bad "mkvif $name"
  for s in "$@"; do
    n=$((n + 1))
    sed "$s" "$name.recipe" > "${name}_$n.recipe"
    check "$name: change $n changes the recipe" '! cmp -s $name.recipe ${name}_$n.recipe'
    mkvif "${name}_$n.recipe" "${name}_$n.vif" || bad "mkvif ${name}_$n"
  done
}
entity() {
  printf 'entity %s\n%s\nattribute part_name of %s : entity is "K837"\nend %s\n' "$1" "$2" "$1" "$1"
}

design mux 's/^y <= (d(0) and /y <= (d(1) and /' <<R
design mux
$(entity mux "port sel : in bit_vector(1 downto 0)
port d : in bit_vector(3 downto 0)
port e : in bit_vector(1 downto 0)
port y : out bit
port w : out bit_vector(1 downto 0)")
architecture rtl of mux
begin
y <= (d(0) and not sel(1) and not sel(0)) or (d(1) and not sel(1) and sel(0)) or (d(2) and sel(1) and not sel(0)) or (d(3) and sel(1) and sel(0))
w <= e xor sel
end rtl
R
design fsm 's/^goto stop$/goto idle/' <<R
design fsm
$(entity fsm "port clk, rst, go : in bit
port busy, done : out boolean")
architecture rtl of fsm
type phase is (idle, run, stop)
signal st : phase
begin
process regs (clk, rst)
clause
branch rst = '1'
st <= idle
clock clk = '1'
machine st
state idle
goto run when go = '1'
state run
goto stop
state stop
goto idle when go = '0'
end machine
end clause
end process
busy <= st = run
done <= st = stop
end rtl
R
design setreset "/^branch set/{n;s/'1'/'0'/}" <<R
design setreset
$(entity setreset "port clk, rst, set, d : in bit
port q : out bit")
architecture rtl of setreset
begin
process regs (clk, rst, set)
clause
branch rst = '1'
q <= '0'
branch set = '1'
q <= '1'
clock clk = '1'
q <= d
end clause
end process
end rtl
R

pairs=() jobs=()
for name in mux fsm setreset; do
  vhsyn "$name" -q > "$name.out" 2>&1 || bad "vhsyn $name: $(tail -3 "$name.rpt")"
  pairs+=("$name.qdf" "$name.blif")
  jobs+=("$name.vif" "$name.blif" "$name.proof" "${name}_1.vif" "$name.blif" "${name}_1.proof")
done
qdif2blif "${pairs[@]}" 2> q2b.txt || bad "qdif2blif: $(cat q2b.txt)"
python3 "$src/fpga/tests/qdf_regproof.py" "${jobs[@]}" > verdicts.txt 2>&1
verdict() { sed -n "s/^$1\.proof: //p" verdicts.txt; }
check "mux: vector ports by element ($(verdict mux))" '[ "$(verdict mux)" = equivalent ]'
check "fsm: sequentially from the reset ($(verdict fsm))" 'verdict fsm | grep -q "^equivalent (sequentially"'
check "setreset: reset and preset ($(verdict setreset))" '[ "$(verdict setreset)" = equivalent ]'
for name in mux fsm setreset; do
  check "$name: the changed design differs ($(verdict ${name}_1))" 'verdict ${name}_1 | grep -q "^differs"'
done
finish
