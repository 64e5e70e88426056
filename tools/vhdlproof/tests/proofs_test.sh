#!/usr/bin/env bash
# proofs_test.sh: the proofs against the design's VHDL decide right designs
# and count only when they compare with the design.
#   - the table proofs.table through both paths (pathproof): types reached
#     through records and arrays, records of bits against aggregates,
#     variables of the architecture, integer inputs outside their range
#     (also in registers), a pinned port read back, registers of an array
#     of integers, WAIT UNTIL on a gated clock, parities as trees of
#     exclusive ORs, a two-process state machine on the K826, latches and
#     signals that only asynchronous branches assign (of bits, vectors,
#     integers of a negative range, enumerations, records and arrays of
#     records, read at ports and through other signals), integer inputs of
#     ranges that do not fill their codes into registers with and without a
#     reset, VIRTUAL nodes of arrays indexed by a condition, record ports
#     with enumeration fields; registers without a reset that start at 1
#     (held complemented or merged: integers of negative and offset
#     ranges, a counter, bits, vectors, an enumeration), latches of integers
#     of negative and offset ranges, vectors of one element, latches beside
#     a clocked IF in one process, enumeration registers with one, two and
#     three asynchronous controls; each right one proven, each changed
#     copy found; a register turned into a latch in a model and a netlist
#     (its name kept and changed) and a reset-only signal's set narrowed in
#     a model, found by the simulations; processes whose sensitivity lists
#     leave out a reset, a preset, a latch's enable or data and logic
#     inputs, proven as vhsyn reads them (the list ignored), and a lost
#     reset and a latch taken at its enable's edge found; a register
#     turned into a latch and a latch into a register in a fuse map, found
#     by its simulation and
#     by the formal proof of its decoded PLA, a latch turned into a
#     register in a model and a register's reset narrowed there (to either
#     data value), found by the simulation, and a latch cell made a
#     register and renamed in a netlist, found by the formal proof;
#   - the cubes that keep an integer input to its range, against every code;
#   - chainrun and qdifrun where the VHDL that the proofs read is broken on
#     purpose (a vifdump that spoils it): none of their proofs against the
#     VHDL decides and they fail, saying so, though the decoded JEDEC
#     file's proof holds; where it is changed, chainrun's proofs say
#     "differs", a decision;
#   - placec's model of a loop through a node read plainly and through
#     .CMB, which must be one input;
#   - a register made a latch and a latch made a register, in a netlist
#     and in a PLA, with names that match the design's and not: each
#     found different, never left undecided.
. "${ZYRA_SOURCE_DIR:?}/tests/support/script_lib.sh"
for t in vhsyn eqtune devplace mkvif vifdump ghdl yosys berkeley-abc chainrun qdifrun qdfregproof vhdlproof.py \
  fuseproof placec jeddecode qdif2blif pathproof plashell; do
  require $t
done
# ghdl's default (mcode) back end evaluates some nested exclusive ORs
# wrongly (par24's simulation); its LLVM back end does not.
export GHDL_BACKEND=llvm

(ulimit -t 3000; exec pathproof "$src/tools/vhdlproof/tests/proofs.table")
status=$?
check "pathproof: every case proven on its paths (status $status)" '[ $status -eq 0 ]'

said=$(python3 - "$(dirname "$(command -v vhdlproof.py)")" <<'P'
import sys
sys.path.insert(0, sys.argv[1])
from vhdlproof import interval_cubes
bad = []
for width in range(1, 6):
    for low in range(1 << width):
        for high in range(low, 1 << width):
            cubes = interval_cubes(low, high, width)
            covered = [code for code in range(1 << width)
                       if any(all(c in "-" + b for c, b in zip(cube, format(code, "0%db" % width))) for cube in cubes)]
            if covered != list(range(low, high + 1)) or len(cubes) > 2 * width:
                bad.append("%d..%d of %d bits: %s" % (low, high, width, cubes))
print("; ".join(bad[:5]) or "exact")
P
)
check "the cubes of an integer's range cover its codes and no other: $said" '[ "$said" = exact ]'

# A vifdump on PATH that prints the design file's VHDL changed by $VIEW.
real=$(command -v vifdump)
mkdir bin
printf '#!/bin/sh\n"%s" "$@" | sed "$VIEW"\n' "$real" > bin/vifdump
chmod +x bin/vifdump
# spoiled DIR COMMAND...: the command run in DIR with the view changed.
spoiled() {
  local dir=$1
  shift
  (cd "$dir" && rm -rf vhdlproof ./*.proof && PATH="$work/bin:$PATH" "$@" > run.log 2>&1)
}
unreadable='s/^ARCHITECTURE rtl OF/ARCHITECTURE rtl FOR/'
changed='s/(a AND b)/(a OR b)/'

mkdir pld fpga
cat > pld/gate.recipe <<'R'
design gate
entity gate
port a, b : in bit
port y : out bit
attribute part_name of gate : entity is "K828"
attribute order_code of gate : entity is "KV2K828-125JC"
end gate
architecture rtl of gate
begin
y <= a and b
end rtl
R
sed -e 's/"K828"/"K837"/' -e '/order_code/d' pld/gate.recipe > fpga/gate.recipe
(cd pld && chainrun gate > run.log 2>&1)
status=$?
check "chainrun: the right design is proven (status $status): $(cat pld/run.log)" \
  '[ $status -eq 0 ] && [ $(held_proofs pld/run.log) -eq 4 ]'

VIEW=$unreadable spoiled pld chainrun --proofs gate
status=$?
check "chainrun, no proof against the VHDL decides: status 1, said in one line (status $status): $(cat pld/run.log)" \
  '[ $status -eq 1 ] && [ $(grep -c "cannot decide: " pld/run.log) -eq 3 ] &&
   grep -q "proof: final PLA = decoded JEDEC  *Networks are equivalent" pld/run.log &&
   [ "$(grep -c "^  proofs  *none against the design.s VHDL decides$" pld/run.log)" -eq 1 ]'

# Without the fuse map only the two proofs of the PLAs run: their "differs"
# is the run's decision.
rm pld/gate.jed
VIEW=$changed spoiled pld chainrun --proofs gate
status=$?
check "chainrun, the proofs against a changed VHDL differ: status 1, a decision (status $status): $(cat pld/run.log)" \
  '[ $status -eq 1 ] && [ $(grep -c "proof: VHDL = .*  differs" pld/run.log) -eq 2 ] && ! grep -q "none" pld/run.log'

VIEW=$unreadable spoiled fpga qdifrun gate
status=$?
check "qdifrun, no proof against the VHDL decides: status 1, said (status $status): $(cat fpga/run.log)" \
  '[ $status -eq 1 ] && [ $(grep -c "cannot decide: " fpga/run.log) -ge 2 ] &&
   grep -q "^  proofs  *none decides$" fpga/run.log'

# placec's model of a loop of logic (a latch as a node): the node's value
# fed back is one input whether read plainly (a floating node, as eqtune
# writes it) or through .CMB (a node on an I/O macrocell, as jeddecode
# reads the fuses); the loop changed is found.
mkdir loop
cat > loop/plain.pla <<'P'
#$ DEVICE K828
#$ PINS 3 s:2 r:3 y:76
#$ NODES 1 m
.i 3
.o 1
.ilb s r m
.ob m
.p 2
1-- 1
-01 1
.e
.i 2
.o 1
.ilb s m
.ob y
.p 1
01 1
.e
P
sed -e 's/^#\$ NODES 1 m$/#$ NODES 1 m:78/' -e 's/^\.ilb s r m$/.ilb s r m.cmb/' -e 's/^\.ilb s m$/.ilb s m.cmb/' \
  loop/plain.pla > loop/cmb.pla
sed -e 's/^-01 1$/-11 1/' loop/cmb.pla > loop/changed.pla
said=$(placec loop/plain.pla -- loop/cmb.pla 2>&1)
check "placec: a loop through a node read plainly and through .CMB is one: $said" 'echo "$said" | grep -q "Networks are equivalent"'
said=$(placec loop/plain.pla -- loop/changed.pla 2>&1)
check "placec: the loop changed differs: $said" 'echo "$said" | grep -q "NOT EQUIVALENT"'

# A latch and a register told apart whatever their names: a register cell
# made a latch and a latch cell made a register in the K837's netlist
# (names matching the design's and not), and a register made a latch and a
# latch made a register in the K828's PLA, are each a difference (status
# 1), never "cannot decide"; the right results are proven.
mkdir kinds kinds/pld kinds/fpga
cat > kinds/fpga/kinds.recipe <<'R'
design kinds
entity kinds
port clk, rst, g, a, d : in bit
port q, l : out bit
port v : out bit_vector(1 downto 0)
attribute part_name of kinds : entity is "K837"
end kinds
architecture rtl of kinds
signal r : bit_vector(1 downto 0)
begin
process p (clk, rst)
clause
branch rst = '1'
q <= '0'
r <= "00"
clock clk = '1'
q <= d
r <= r(0) & d
end clause
end process
process s (g, a)
clause
branch g = '1'
l <= a
end clause
end process
v <= not r
end rtl
R
(cd kinds/fpga && qdifrun kinds > run.log 2>&1)
status=$?
check "qdifrun: registers and a latch proven (status $status): $(grep 'QDIF netlist' kinds/fpga/run.log)" \
  '[ $status -eq 0 ] && grep -q "proof: VHDL = QDIF netlist  *equivalent" kinds/fpga/run.log'
# swap GATE FROM TO FROM-PIN TO-PIN: the netlist with that gate's cell and pin changed.
swap() {
  sed -e "s/^\tgate $1 master $2 end\$/\tgate $1 master $3 end/" -e "s/^\t\tgate $1 term $4 end\$/\t\tgate $1 term $5 end/" \
    kinds/fpga/kinds.qdf > kinds/fpga/$1-$3.qdf
  ! cmp -s kinds/fpga/kinds.qdf kinds/fpga/$1-$3.qdf
}
for plant in "Q DSRFF DSRLCH CLK E" "R_1 DSRFF DSRLCH CLK E" "L DSRLCH DSRFF E CLK"; do
  set -- $plant
  swap "$@"
  changed=$?
  (cd kinds/fpga && qdifrun --qdf $1-$3.qdf kinds > $1-$3.log 2>&1)
  status=$?
  said=$(grep 'QDIF netlist' kinds/fpga/$1-$3.log)
  check "qdifrun: gate $1 made $3 differs (status $status): $said" \
    '[ $changed -eq 0 ] && [ $status -eq 1 ] && echo "$said" | grep -q "differs: the netlist.s .* is a"'
done

cat > kinds/pld/kinds.recipe <<'R'
design kinds
entity k828
port clk, g, a, d : in bit
port q, l : out bit
attribute order_code of k828 : entity is "KV2K828-154JC"
end k828
architecture rtl of k828
signal r, lt : bit
begin
process p (clk, g, a)
clause
clock clk = '1'
r <= d
end clause
clause
branch g = '1'
lt <= a
end clause
end process
q <= r
l <= lt
end rtl
R
(cd kinds/pld && chainrun --no-fit kinds > run.log 2>&1)
status=$?
check "chainrun: a latch beside a clocked IF in one process proven (status $status): $(cat kinds/pld/run.log)" \
  '[ $status -eq 0 ] && [ $(grep -c "proof: VHDL = .* PLA  *equivalent" kinds/pld/run.log) -eq 2 ]'
sed 's/^\.ob q\.c $/.ob q.lh /' kinds/pld/kinds.pla > kinds/pld/q-latch.pla
sed 's/^\.ob l\.lh $/.ob l.c /' kinds/pld/kinds.pla > kinds/pld/l-register.pla
for plant in q-latch l-register; do
  (cd kinds/pld && ! cmp -s kinds.pla $plant.pla && vhdlproof.py kinds.vif -- $plant.pla > $plant.log 2>&1)
  status=$?
  check "vhdlproof: the PLA's $plant differs (status $status): $(cat kinds/pld/$plant.log)" \
    '[ $status -eq 1 ] && grep -q "^differs: .*latch" kinds/pld/$plant.log'
done

# The same where no name matches the design's: an internal register (r,
# the VHDL's n11_q) made a latch, so and renamed, and vhsyn's complemented
# latch (ltB) made a register and renamed; each a difference, status 1.
mkdir kinds/hidden
sed -e 's/^q <= r$/q <= r xor a/' -e 's/^l <= lt$/l <= lt and d/' kinds/pld/kinds.recipe > kinds/hidden/kinds.recipe
(cd kinds/hidden && chainrun --no-fit kinds > run.log 2>&1)
status=$?
check "chainrun: an internal register and latch proven (status $status): $(grep ' proof: ' kinds/hidden/run.log | cut -c1-120)" \
  '[ $status -eq 0 ] && grep -q "registers not matched by name" kinds/hidden/run.log'
rename='s/\([ .]\)r\([ .]\)/\1zz\2/'
sed 's/^\.ob r\.c $/.ob r.lh /' kinds/hidden/kinds.pla > kinds/hidden/r-latch.pla
sed -e 's/^\.ob r\.c $/.ob r.lh /' -e "$rename" kinds/hidden/kinds.pla > kinds/hidden/renamed-latch.pla
sed -e 's/^\.ob ltB\.lh $/.ob ltB.c /' -e 's/ltB/zzB/g' kinds/hidden/kinds.pla > kinds/hidden/renamed-register.pla
for plant in r-latch renamed-latch renamed-register; do
  (cd kinds/hidden && ! cmp -s kinds.pla $plant.pla && vhdlproof.py kinds.vif -- $plant.pla > $plant.log 2>&1)
  status=$?
  check "vhdlproof: the PLA's $plant differs (status $status): $(cat kinds/hidden/$plant.log)" \
    '[ $status -eq 1 ] && grep -q "^differs: " kinds/hidden/$plant.log'
done
finish
