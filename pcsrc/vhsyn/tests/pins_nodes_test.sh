#!/usr/bin/env bash
# Ports without pins and kept nodes, through the staged programs. A design
# for the K826 whose ports name no pin (the entity named after the device,
# or with "part_name") keeps them as floating ports that devplace places;
# pinned and floating ports mix; instances drive floating ports.
# "synthesis_off" (TRUE or FALSE) keeps an internal signal as a node
# of the PLA, which the proof of the PLA against the design's own VHDL
# reads through. Oracles: berkeley-abc (placec) against hand-written PLAs
# and against the decoded JEDEC file; ghdl and yosys (vhdlproof.py) for
# the kept node.
. "${ZYRA_SOURCE_DIR:?}/tests/support/script_lib.sh"
for t in vhsyn mkvif eqtune devplace jeddecode placec vhdlproof.py ghdl yosys berkeley-abc; do require $t; done

# design NAME ENTITY [RECIPE LINES...]: a, b, c, d in; y, z out.
design() {
  local name=$1 entity=$2
  shift 2
  {
    echo "design $name"
    echo "entity $entity"
    echo "port a, b, c, d : in bit"
    echo "port y, z : out bit"
    echo "attribute order_code of $entity : entity is \"KV2K826-143JC\""
    for line in "$@"; do echo "$line"; done
    echo "end $entity"
    echo "architecture rtl of $entity"
    echo "begin"
    echo "y <= (a and b) or c"
    echo "z <= a xor d"
    echo "end rtl"
  } > "$name.recipe"
}

cat > expected.pla <<'P'
#$ NODE_PINS 6 a  b  c  d  y  z
.i 4
.o 2
.ilb a b c d
.ob y z
.p 4
11-- 10
--1- 10
1--0 01
0--1 01
.e
P

# node_pins PLA: the NODE_PINS entries, sorted.
node_pins() { sed -n '/^#\$ NODE_PINS/,/^\./p' "$1" | grep -v '^\.' | sed 's/^#\$ NODE_PINS [0-9]*//' | tr -s ' ' '\n' | grep . | sort | tr '\n' ' '; }

# ---- floating ports: no pins, part_name only, and a mix ----
design nopins k826
design partname blk 'attribute part_name of blk : entity is "k826"'
design mixed k826 'attribute pin_numbers of a : signal is "2"' 'attribute pin_numbers of y : signal is "7"'
for stem in nopins partname mixed; do
  mkvif $stem.recipe $stem.vif > /dev/null || bad "mkvif $stem"
  vhsyn $stem -%C > $stem.console 2>&1; status=$?
  check "$stem: status 0 (got $status)" '[ $status -eq 0 ]'
  check "$stem: no empty PLA" '! grep -q "pla file empty" $stem.console && [ -s $stem.pla ]'
  check "$stem: the .vh2 entity has the six ports" \
    '[ $(sed -n "/^ENTITY/,/^END/p" $stem.vh2 | grep -Ec "^	+[a-dyz] : (IN|OUT) bit;?$") -eq 6 ]'
  check "$stem: PLA proven equal to the design (placec)" 'placec $stem.pla -- expected.pla > $stem.placec 2>&1'
  rm -f c0.pla '$DEVPLACE.RPT' $stem.jed
  eqtune $stem.pla -out c0.pla -path "$data" -silent -rpt $stem.eqt > /dev/null 2>&1; status=$?
  check "$stem: eqtune status 0 (got $status)" '[ $status -eq 0 ]'
  devplace c0.pla -out $stem.jed -silent > /dev/null 2>&1; status=$?
  check "$stem: devplace places the ports (got $status)" '[ $status -eq 0 ] && [ -s $stem.jed ]'
  check "$stem: JEDEC proven equal to eqtune's PLA" \
    'jeddecode $stem.jed > $stem.dec.pla 2> /dev/null && placec -r c0.pla -- $stem.dec.pla > /dev/null 2>&1'
done
check "nopins: every port floats" '[ "$(node_pins nopins.pla)" = "a b c d y z " ]'
check "mixed: pinned ports keep their pins, the others float" '[ "$(node_pins mixed.pla)" = "a:2 b c d y:7 z " ]'

# Floating ports on the outputs of instances: each node keeps its own name
# (a name recorded for the float code renamed them all after the first).
cat > regs.recipe <<'R'
design regs
entity blk
port d, e, clk : in bit
port q1, q2 : out bit
attribute part_name of blk : entity is "k826"
attribute order_code of blk : entity is "KV2K826-143JC"
end blk
architecture rtl of blk
component dff
port d, clk : in bit
port q : out bit
end dff
begin
f1 : dff port map (d => d, clk => clk, q => q1)
f2 : dff port map (d => e, clk => clk, q => q2)
end rtl
R
cat > regs_expected.pla <<'P'
#$ NODE_PINS 5 d  e  clk  q1  q2
.i 3
.o 4
.ilb d e clk
.ob q1.d q2.d q1.c q2.c
.p 3
1-- 1000
-1- 0100
--1 0011
.e
P
mkvif regs.recipe regs.vif > /dev/null || bad "mkvif regs"
vhsyn regs -q > /dev/null 2>&1; status=$?
check "instances on floating ports: status 0 (got $status)" '[ $status -eq 0 ]'
check "instances on floating ports: PLA proven (placec)" 'placec regs.pla -- regs_expected.pla > regs.placec 2>&1'

# ---- a node kept by synthesis_off ----
# t feeds y and z; kept, it is a node of the PLA read by both.
keep() {
  cat <<R
design $1
entity k826
port a, b, c, d : in bit
port y, z : out bit
attribute order_code of k826 : entity is "KV2K826-143JC"
$(pins a:2 b:3 c:4 d:5 y:7 z:8)
end k826
architecture rtl of k826
signal t : bit
${2:+attribute synthesis_off of t : signal is $2}
begin
t <= (a and b) or c
y <= t xor d
z <= t and not a
end rtl
R
}
for value in true false none; do
  stem=keep_$value
  [ "$value" = none ] && keep $stem > $stem.recipe || keep $stem "$value" > $stem.recipe
  mkvif $stem.recipe $stem.vif > /dev/null || bad "mkvif $stem"
  vhsyn $stem -q > /dev/null 2>&1 || bad "vhsyn $stem"
  case $value in
    true) check "synthesis_off $value: t is a node" 'grep -q "^#\$ NODES 1 t *$" $stem.pla && grep -q "^\.ob t *$" $stem.pla' ;;
    *) check "synthesis_off $value: t is collapsed" '! grep -q "^\.ob t *$" $stem.pla && ! grep -q "NODES" $stem.pla' ;;
  esac
done
verdict=$(vhdlproof.py keep_true.vif --keep proof -- keep_true.pla 2>&1)
check "the kept node's PLA proven against the VHDL ($verdict)" '[ "$verdict" = equivalent ]'
# t's first row loses c: its readers differ.
awk '$0 == ".ob t " { t = 1 } t && !done && $0 == "--1 1" { print "--0 1"; done = 1; next } { print }' keep_true.pla > changed.pla
check "the node row was changed" '! cmp -s keep_true.pla changed.pla'
verdict=$(vhdlproof.py keep_true.vif --keep proof -- changed.pla 2>&1); status=$?
check "a changed kept node is found (got $status: $verdict)" '[ $status -eq 1 ]'
finish
