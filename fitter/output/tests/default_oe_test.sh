#!/usr/bin/env bash
# I/O pins without a function, end to end: vhsyn -fuh and -ful ask for them
# to be driven high or low ("COMMAND DefaultOE_open_H/_L" and
# "DefaultOE_open"), eqtune carries the commands on, devplace writes the
# fuses. Our JESD3 checker accepts every JEDEC file, berkeley-abc proves its
# decoded logic equal to the final PLA, and the switches of the fuse map,
# read from the fuse description, say for every I/O pin: a free pin drives
# the level asked for (the output enable always on, no product term steered,
# the polarity fuse giving the level) and a node that the fitter put on a
# pin drives it (its output enable always on); without the option a free pin
# stays an input (output enable GND), and so does the pin of a node.
. "${ZYRA_SOURCE_DIR:?}/tests/support/script_lib.sh"
for t in mkvif vhsyn eqtune plashell devplace berkeley-abc; do require $t; done
export ZYRA_DATA="$data"

# Four internal registers: more nodes than the K826 has buried macrocells,
# so that some are placed on I/O macrocells.
cat > oe.recipe <<R
design oe
entity k826
port clk, a, b : in bit
port y, z : out bit
attribute order_code of k826 : entity is "KV2K826-143JC"
$(pins clk:1)
end k826
architecture rtl of k826
signal s0, s1, s2, s3 : bit
begin
process regs (clk)
clause
clock clk = '1'
s0 <= a xor s3
s1 <= s0 xor b
s2 <= s1 and not s0
s3 <= s2 or (a and b)
end clause
end process
y <= s0 and s1
z <= s2 xor s3
end rtl
R
mkvif oe.recipe oe.vif || bad "mkvif"

: > jobs
for level in none h l; do
  mkdir $level
  (
    cd $level || exit 1
    option=()
    [ $level = none ] || option=(-fu$level)
    vhsyn ../oe "${option[@]}" -q > vhsyn.log 2>&1 || exit 1
    eqtune oe.pla -out c0.pla -path "$data" -silent -rpt r0 > /dev/null || exit 1
    for round in 1 2 3 4 5 6; do
      plashell c$((round - 1)).pla m$((round - 1)).pla > /dev/null || exit 1
      eqtune m$((round - 1)).pla -pass 2 -rr_esp 5 -out c$round.pla -path "$data" -silent -rpt r$round > /dev/null
      rc=$?
      [ $rc -eq 5 ] && continue
      [ $rc -eq 0 ] && cp c$round.pla final.pla
      break
    done
    [ -f final.pla ] && devplace final.pla -path "$data" -out oe.jed -silent -rpt oe.rpt
  )
  check "$level: the chain ends with a JEDEC file" '[ $? -eq 0 ] && [ -s $level/oe.jed ]'
  want=$( [ $level = none ] && echo 0 || echo 2)
  check "$level: the final PLA carries the commands" \
    '[ $(grep -cE "COMMAND DefaultOE_open(_$level)?$" $level/final.pla | tr -d " ") -ge $want ]'
done

python3 - "$src" > fuses.txt <<'P'
import os, sys
src = sys.argv[1]
sys.path.insert(0, os.path.join(src, "tools", "jeddecode"))
import jeddecode
import jedcheck

for level in ["none", "h", "l"]:
    path = os.path.join(level, "oe.jed")
    try:
        with open(path, "rb") as f:
            jedcheck.parse(f.read())
        dev, fit, names, blocks = jeddecode.decode(path, os.environ["ZYRA_DATA"],
                                                   os.path.join(src, "tools", "k82x", "k82x.dev"))
        # The decoder names the logic it finds on unnamed pins.
        decoded = jeddecode.to_pla(dev, fit, names.copy(), blocks)
    except Exception as e:  # the verdict is printed; the script checks it
        print(level, "unreadable", e)
        continue
    with open(os.path.join(level, "dec.pla"), "w") as f:
        f.write(decoded)
    nodes = {"s0", "s1", "s2", "s3"}
    free = node_pins = 0
    for k in range(dev.labs):
        switches = blocks[k + 1]["switch"]
        for m, p in enumerate(dev.mcellpos[k]):
            if p > dev.pins:
                continue
            sw = {key: value for key, value, _ in switches.get(p, [])}
            name = names.get(p)
            if name in nodes:
                node_pins += 1
                # Without the option a node leaves its pin undriven.
                if sw.get("OE2") != ("00" if level == "none" else "01"):
                    print(level, "node", name, "on pin", p, "has OE2", sw.get("OE2"))
            elif name is None:
                free += 1
                steered = any(blocks[k + 1]["steer"][m])
                if level == "none":
                    if sw.get("OE2") != "00":
                        print(level, "free pin", p, "drives: OE2", sw.get("OE2"))
                    continue
                # A combinational output of no term is 0; the polarity
                # fuse inverts it.
                shown = 1 if sw.get("POL") == "1" else 0
                if sw.get("OE2") != "01" or sw.get("REG2") != "00" or steered or shown != (level == "h"):
                    print(level, "free pin", p, "does not drive", level, sw)
    print(level, "free pins", free, "nodes on pins", node_pins)
    if level == "h":
        # The decoder shows every free pin as a constant 1: an output of
        # its own name with phase 0 and no term.
        lines = decoded.splitlines()
        ob = next(l for l in lines if l.startswith(".ob ")).split()[1:]
        phase = next(l for l in lines if l.startswith(".phase ")).split()[1]
        rows = [l.split()[1] for l in lines if l and l[0] in "01-" and " " in l]
        high = [o for c, o in enumerate(ob) if o.startswith("mc") and phase[c] == "0"
                and not any(r[c] == "1" for r in rows)]
        print(level, "decoded constant 1 pins", len(high))
P
check "every JEDEC file reads back and every pin's switches hold" \
  '! grep -qE "unreadable|does not drive|drives:|has OE2" fuses.txt'
for level in none h l; do
  check "$level: free I/O pins and nodes on pins are there to check" \
    'grep -qE "^$level free pins [1-9][0-9]* nodes on pins [1-9]" fuses.txt'
done
free_h=$(sed -n 's/^h free pins \([0-9]*\) .*/\1/p' fuses.txt)
check "-fuh: the decoder shows every free pin driven high" \
  '[ -n "$free_h" ] && grep -qx "h decoded constant 1 pins $free_h" fuses.txt'
[ $fail -eq 0 ] || cat fuses.txt

for level in none h l; do
  [ -f $level/dec.pla ] && printf '%s\t%s\t%s\n' $level "-r $level/final.pla" $level/dec.pla >> jobs
done
prove jobs
finish
