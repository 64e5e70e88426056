#!/usr/bin/env bash
# designs_test.sh DESIGN: chainrun on a design of the shapes users write
# beyond the examples: "vectors" (a buffer port, vector and integer ports
# and registers, bit_vector logic), "library" (an adder of full adders bound
# from the design library "work"), "machines" (state machines with
# transitions without a condition, one clocked and one that writes its next
# state into a second signal; a gray and a one-hot machine whose states
# leave by transitions that can hold at once, where the first written
# wins). The run ends with status 0 and all four
# proofs holding; then the design, changed, must no longer pass against the
# PLA of the original (changed PLA rows, a changed library unit, a changed
# transition).
. "${ZYRA_SOURCE_DIR:?}/tests/support/script_lib.sh"
for t in vhsyn eqtune devplace mkvif libbuild vifdump ghdl yosys berkeley-abc chainrun vhdlproof.py fuseproof; do
  require $t
done
case ${1:-} in
  vectors) stem=vectors ;;
  library) stem=adder ;;
  machines) stem=machine ;;
  *) echo "usage: designs_test.sh vectors|library|machines"; exit 2 ;;
esac

k826() {
  echo "design $1"
  echo "entity k826"
  cat
  echo 'attribute order_code of k826 : entity is "KV2K826-143JC"'
  echo "end k826"
}

mkdir vectors library machines
k826 vectors > vectors/vectors.recipe <<'R'
port clk, en : in bit
port a, b : in bit_vector(1 downto 0)
port q : buffer bit
port c : out bit_vector(1 downto 0)
port n : buffer integer range 0 to 3
R
cat >> vectors/vectors.recipe <<'R'
architecture rtl of k826
begin
process p (clk)
clause
clock clk = '1'
q <= q xor en
n <= n + 1
end clause
end process
c <= a and b
end rtl
R

# The full adder goes into the library; the design declares the component.
fa() {
  cat <<R
design fa
entity fa
port x, y, cin : in bit
port sum, cout : out bit
end fa
architecture rtl of fa
begin
sum <= x xor y xor cin
cout <= $1
end rtl
R
}
k826 adder > library/adder.recipe <<'R'
port a, b : in bit_vector(1 downto 0)
port ci : in bit
port s : out bit_vector(1 downto 0)
port co : out bit
R
cat >> library/adder.recipe <<'R'
architecture rtl of k826
signal c1 : bit
component fa
port x, y, cin : in bit
port sum, cout : out bit
end fa
begin
u0 : fa port map (x => a(0), y => b(0), cin => ci, sum => s(0), cout => c1)
u1 : fa port map (a(1), b(1), c1, s(1), co)
end rtl
R
fa "(x and y) or (cin and (x xor y))" > library/fa.recipe
fa "(x and y) or (cin and x)" > library/changed_fa.recipe

# machine STOP [FIRST SECOND]: the machines, the run state going to STOP
# without a condition; the gray machine's first two transitions from
# straight are FIRST and SECOND (left and right by default).
machines() {
  k826 machine <<'R'
port clk, rst, go, hold : in bit
port a_run, b_run, b_stop, c_left, c_right, d_dim, d_full : out boolean
R
  cat <<R
architecture rtl of k826
type phase is (idle, run, stop)
type turn is (straight, left, right)
attribute state_encoding of turn : type is 3
type lamp is (off, dim, full)
attribute state_encoding of lamp : type is 2
signal a, b, nb : phase
signal c : turn
signal d : lamp
begin
process steer (clk, rst)
clause
branch rst = '1'
c <= straight
clock clk = '1'
machine c
state straight
${2:-goto left when go = '1'}
${3:-goto right when hold = '1'}
state left
goto left when hold = '1'
goto straight
state right
goto straight when go = '0'
goto left when hold = '1'
end machine
end clause
end process
process lights (clk, rst)
clause
branch rst = '1'
d <= off
clock clk = '1'
machine d
state off
goto dim when go = '1'
goto full when hold = '1'
state dim
goto dim when go = '1' and hold = '1'
goto off when hold = '1'
goto full when go = '1'
state full
goto off when go = '0'
goto dim when hold = '1'
end machine
end clause
end process
process clocked (clk, rst)
clause
branch rst = '1'
a <= idle
clock clk = '1'
machine a
state idle
goto run when go = '1'
state run
goto stop
state stop
goto idle when go = '0'
end machine
end clause
end process
process comb (b, go)
machine b next nb
state idle
goto run when go = '1'
state run
goto $1
state stop
goto idle when go = '0'
end machine
end process
process regs (clk, rst)
clause
branch rst = '1'
b <= idle
clock clk = '1'
b <= nb
end clause
end process
a_run <= a = run
b_run <= b = run
b_stop <= b = stop
c_left <= c = left
c_right <= c = right
d_dim <= d = dim
d_full <= d = full
end rtl
R
}
machines stop > machines/machine.recipe
machines idle > machines/changed.recipe
machines stop "goto right when hold = '1'" "goto left when go = '1'" > machines/swapped.recipe

if [ $1 = library ]; then
  (cd library && mkvif fa.recipe fa.vif && libbuild work -u fa.vif) > library.log 2>&1 || bad "library: $(cat library.log)"
fi
(cd $1 && chainrun $stem) > $1.log 2>&1; status=$?
proofs=$(grep -c " proof: " $1.log)
held=$(held_proofs $1.log)
check "$stem: status 0 (got $status), all 4 proofs hold ($held of $proofs)" \
  '[ $status -eq 0 ] && [ $proofs -eq 4 ] && [ $held -eq 4 ]'
[ $fail -eq 0 ] || cat $1.log

# differs DIR DESIGN PLA WHAT: vhdlproof finds DESIGN and PLA different,
# with WHAT in its verdict.
differs() {
  local verdict status what=$4
  verdict=$(cd "$1" && vhdlproof.py "$2" -- "$3" 2>&1); status=$?
  check "$1: changed: differs with $what (got $status: $verdict)" \
    '[ $status -eq 1 ] && [ "${verdict#differs*"$what"}" != "$verdict" ]'
}
case $1 in
  vectors)
    check "vectors: the continued .ob line listed" 'grep -qE "n_IBV_1\.[DT]:" vectors.log'
    # An element of a vector port, and the register of an integer's element.
    cd vectors
    awk '$0 == ".ob c_1 " { c = 1 } c && $0 == "11 1" { print "1- 1"; c = 0; next } { print }' vectors.pla > c1.pla
    awk '$0 == ".ob n_IBV_1D " { c = 1 } c && $0 == "01 1" { print "11 1"; c = 0; next } { print }' vectors.pla > n1.pla
    cd ..
    check "vectors: the PLAs are changed" \
      '! cmp -s vectors/vectors.pla vectors/c1.pla && ! cmp -s vectors/vectors.pla vectors/n1.pla'
    differs vectors vectors.vif c1.pla out_c_1_COMB
    differs vectors vectors.vif n1.pla out_n_1_NEXT
    ;;
  library)
    # The unit the library binds is the one proved: a changed full adder.
    (cd library && mkvif changed_fa.recipe fa.vif && libbuild work -u fa.vif) > library.log 2>&1 ||
      bad "library: $(cat library.log)"
    differs library adder.vif adder.pla out_co_COMB
    ;;
  machines)
    (cd machines && mkvif changed.recipe changed.vif) || bad "mkvif changed machine"
    differs machines changed.vif machine.pla "(sequentially"
    # Which of two transitions that hold at once wins is part of the design.
    (cd machines && mkvif swapped.recipe swapped.vif) || bad "mkvif swapped machine"
    differs machines swapped.vif machine.pla "(sequentially"
    ;;
esac
finish
