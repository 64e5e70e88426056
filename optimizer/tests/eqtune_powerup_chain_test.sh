#!/usr/bin/env bash
# Through the whole K828 chain (tools/vhdlproof/chainrun): registers set or
# reset by logic start where their VHDL starts (eqtune keeps the polarity
# that decides the power-up state where the banks do not force an
# inversion), and latches that feed registers, which eqtune moves into the
# input latches of their pins, fit. Each fuse map is simulated against
# ghdl's simulation of the VHDL from power-up, with seeds that hold the
# sets and resets off for a while (fuseproof).
. "$ZYRA_SOURCE_DIR/tests/support/script_lib.sh"
for t in vhsyn eqtune devplace mkvif ghdl yosys berkeley-abc chainrun fuseproof; do require $t; done
export VANTREL_DIR=${ZYRA_STAGE:?}

# design NAME PORTS BODY: NAME.recipe for the K828 (PORTS and BODY are
# recipe lines; BODY ends before "end rtl").
design() {
  printf 'design %s\nentity k828\n%s\nattribute order_code of k828 : entity is "KV2K828-125JC"\nend k828\narchitecture rtl of k828\n%s\nend rtl\n' \
    "$1" "$2" "$3" > "$1.recipe"
}

# A vector with an enable, forced to "1010" by f (two pairs, each the
# other's exchange).
design forced_vec 'port clk, f, en : in bit
port d : in bit_vector(3 downto 0)
port q : out bit_vector(3 downto 0)' 'signal r : bit_vector(3 downto 0)
type epair is array (boolean) of bit_vector(3 downto 0)
signal ne : epair
begin
ne(true) <= d
ne(false) <= r
process p (clk, f)
clause
clock clk = '"'"'1'"'"'
r <= ne(en = '"'"'1'"'"')
end clause
clause
branch f = '"'"'1'"'"'
r <= "1010"
end clause
end process
q <= r'
# Set and reset from one comparison.
design arvec 'port clk : in bit
port v : in bit_vector(2 downto 0)
port d : in bit_vector(1 downto 0)
port q : out bit_vector(1 downto 0)' 'begin
process p (clk, v)
clause
branch v = "101"
q <= "10"
clock clk = '"'"'1'"'"'
q <= d
end clause
end process'
# An integer and an enumeration, forced by f (each starting at code 0:
# registers that start at 1 and are forced by logic are vhsyn's to hold).
design forced_int 'port clk, f, a : in bit
port m : in integer range 0 to 11
port n : out integer range 0 to 11
port k1, k2 : out boolean' 'type st is (s0, s1, s2, s3)
signal rn : integer range 0 to 11
signal re : st
type spair is array (boolean) of st
signal ns : spair
begin
ns(true) <= s1
ns(false) <= s3
process p (clk, f)
clause
clock clk = '"'"'1'"'"'
rn <= m
re <= ns(a = '"'"'1'"'"')
end clause
clause
branch f = '"'"'1'"'"'
rn <= 9
re <= s2
end clause
end process
n <= rn
k1 <= re = s1
k2 <= re = s2'
# Latches of pins read by registers: one gate high, one low, two gates.
design latreg 'port clk, g, d, a : in bit
port q : out bit' 'signal l : bit
begin
process p (g, d)
clause
branch g = '"'"'1'"'"'
l <= d
end clause
end process
process r (clk)
clause
clock clk = '"'"'1'"'"'
q <= l xor a
end clause
end process'
design latreg_low 'port clk, g, d, a : in bit
port q : out bit' 'signal l : bit
begin
process p (g, d)
clause
branch g = '"'"'0'"'"'
l <= d
end clause
end process
process r (clk)
clause
clock clk = '"'"'1'"'"'
q <= l and a
end clause
end process'
design latreg_two 'port clk, g, h, d, b, a : in bit
port q, y : out bit' 'signal l, k : bit
begin
process p (g, d)
clause
branch g = '"'"'1'"'"'
l <= d
end clause
end process
process p2 (h, b)
clause
branch h = '"'"'1'"'"'
k <= b
end clause
end process
process r (clk)
clause
clock clk = '"'"'1'"'"'
q <= l xor a
y <= k or a
end clause
end process'

for name in forced_vec arvec forced_int latreg latreg_low latreg_two; do
  mkdir "$name" && cd "$name" || continue
  mv "../$name.recipe" .
  chainrun "$name" > chain.log 2>&1
  check "$name: devplace fits it" 'grep -qE "^  devplace +status 0$" chain.log'
  check "$name: no power-up warning" '! grep -q "power-up state" chain.log eqtune.r*'
  if [ -f "$name.jed" ]; then
    for seed in 1 2 3 4 5; do
      fuseproof --seed $seed --steps 400 "$name.vif" "$name.jed" > proof.$seed 2>&1
      check "$name: the fuse map is the VHDL from power-up (seed $seed: $(tail -1 proof.$seed))" \
        'tail -1 proof.$seed | grep -q ": equivalent (.*from power-up)"'
    done
  fi
  case $name in
    latreg*) check "$name: the latch is the input latch of its pin" 'grep -q "^#VNT COMMAND IREG_PinNode 0 " final.pla' ;;
    *) check "$name: no register inverted" '! grep -q "Inverting Preset/Reset" eqtune.r*' ;;
  esac
  [ $fail -eq 0 ] || cat chain.log
  cd "$work"
done
finish
