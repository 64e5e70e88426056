#!/usr/bin/env python3
"""vector_tb: a seeded random input sequence for a design with vector ports,
written twice: as SEQUENCE lines for pla_sim.py (the PLA's flattened names,
q(3) as q_3) and as a ghdl testbench (tb.vhd) that drives the same values
into the reference entity and prints its outputs the way pla_sim.py does.

    vector_tb.py SPEC SEED STEPS

SPEC lines: "entity NAME", "clock NAME", "reset NAME", "ieee" (the ports are
std_logic), "in NAME : TYPE", "out NAME : TYPE"; a TYPE "T(L downto R)" or
"T(L to R)" is a vector of elements NAME(L) ... NAME(R).  Writes seq.txt,
tb.vhd and outs.txt (the output elements, flattened, one a line, in the order
of the trace's columns).  A cycle: the inputs are set, then one rising clock
edge unless the reset is 1 (a reset cycle only lets the reset act)."""
import random
import re
import sys


def elements(name, typ):
    m = re.search(r"\((\d+)\s+(downto|to)\s+(\d+)\)", typ)
    if not m:
        return [name]
    left, right = int(m.group(1)), int(m.group(3))
    step = -1 if m.group(2) == "downto" else 1
    return ["%s(%d)" % (name, i) for i in range(left, right + step, step)]


def flat(element):
    return element.replace("(", "_").replace(")", "")


def main():
    spec, seed, steps = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    entity, clock, reset, ieee = "ref", None, None, False
    ports, ins, outs = [], [], []
    for line in open(spec):
        words = line.split()
        if not words:
            continue
        if words[0] == "entity":
            entity = words[1]
        elif words[0] == "clock":
            clock = words[1]
        elif words[0] == "reset":
            reset = words[1]
        elif words[0] == "ieee":
            ieee = True
        elif words[0] in ("in", "out"):
            name, typ = line.split(None, 1)[1].split(":", 1)
            name, typ = name.strip(), typ.strip()
            ports.append((name, typ))
            if words[0] == "out":
                outs += elements(name, typ)
            elif name not in (clock, reset):
                ins += elements(name, typ)
    r = random.Random(seed)
    cycles = []
    for k in range(steps):
        values = {e: r.randint(0, 1) for e in ins}
        if reset:
            values[reset] = 1 if k == 0 or r.random() < 0.08 else 0
        cycles.append(values)
    with open("seq.txt", "w") as f:
        for values in cycles:
            f.write(" ".join("%s=%d" % (flat(e), v) for e, v in values.items()) + "\n")
    with open("outs.txt", "w") as f:
        f.write("".join(flat(e) + "\n" for e in outs))
    body = []
    for values in cycles:
        body.append(" ".join("%s <= '%d';" % (e, v) for e, v in values.items()))
        body.append("wait for 1 ns;")
        if clock and not (reset and values[reset]):
            body.append("%s <= '1';" % clock)
        body.append("wait for 1 ns;")
        shown = " write(l, string'(\" \"));\n".join(
            "if %s = '1' then write(l, string'(\"1\")); else write(l, string'(\"0\")); end if;" % e for e in outs)
        body.append(shown + "\nwriteline(output, l);")
        body.append(" ".join("%s <= '0';" % s for s in (clock, reset) if s))
        body.append("wait for 1 ns;")
    with open("tb.vhd", "w") as f:
        if ieee:
            f.write("library ieee;\nuse ieee.std_logic_1164.all;\n")
        f.write("use std.textio.all;\nentity tb is end tb;\narchitecture sim of tb is\n")
        for name, typ in ports:
            f.write("  signal %s : %s;\n" % (name, typ))
        f.write("begin\n  dut : entity work.%s port map (%s);\n" % (entity, ", ".join("%s => %s" % (p, p) for p, _ in ports)))
        f.write("  process\n    variable l : line;\n  begin\n")
        f.write("".join("    " + line.replace("\n", "\n    ") + "\n" for line in body))
        f.write("    wait;\n  end process;\nend sim;\n")


main()
