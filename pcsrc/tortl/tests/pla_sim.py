#!/usr/bin/env python3
"""pla_sim: clocks a PLA written by vhsyn through a sequence of input values
and prints the chosen outputs (a register's output is NAME.q) after every cycle, one line a cycle, so that
the trace can be compared with a simulator's trace of a reference model.

    pla_sim.py FILE.pla CLOCK RESET OUT[,OUT...] SEQUENCE

SEQUENCE is a file of lines "NAME=V NAME=V ...": the input values of one
cycle.  Every line first settles the logic with the clock low, then makes
one rising edge of CLOCK (the registers take their .d values), unless
RESET=1 on that line (a reset cycle only lets the asynchronous inputs act;
RESET "-" names no such input: every line clocks).  A register's .ar
clears it and its .ap sets it whenever they are 1, before and after the
edge, as a device's asynchronous inputs do; a register whose .ar and .ap
are 1 together ends the run with status 1 (which of the two wins is the
device's choice, not the design's).  Registers start at 0.  Reads only
what vhsyn writes: blocks of .i/.o/.ilb/.ob/.p cubes ended by .e, a .phase
line and header lines ("#$ ...", continued on lines of their own) outside
them."""
import sys


def read_pla(path):
    covers = {}  # output name -> list of (input names, cube text)
    ilb, ob, phase = [], [], None
    in_block = False  # header lines ("#$ ..." and their continuations) come outside blocks
    with open(path) as f:
        for raw in f:
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            words = line.split()
            w = words[0]
            if w == ".ilb":
                ilb = words[1:]
            elif w == ".ob":
                ob = words[1:]
                for o in ob:
                    covers.setdefault(o, [])
            elif w == ".phase":
                phase = "".join(words[1:])
            elif w == ".i":
                in_block = True
            elif w in (".o", ".p", ".type"):
                pass
            elif w == ".e":
                if phase is not None and "0" in phase:
                    sys.exit("pla_sim: .phase with complemented outputs is not read")
                ilb, ob, phase, in_block = [], [], None, False
            elif not in_block:
                pass
            elif w.startswith("."):
                sys.exit("pla_sim: unknown keyword " + w)
            else:
                cube, outs = words[0], words[1]
                if len(cube) != len(ilb) or len(outs) != len(ob):
                    sys.exit("pla_sim: cube width differs from .ilb/.ob: " + line)
                for k, o in enumerate(ob):
                    if outs[k] == "1":
                        covers[ob[k]].append((list(ilb), cube))
    return covers


def evaluate(covers, values):
    """Settles every combinational output (names without a dot) given the
    inputs and the registers in VALUES; returns VALUES with them added."""
    comb = [o for o in covers if "." not in o]
    v = dict(values)
    for o in comb:
        v.setdefault(o, 0)
    for _ in range(len(comb) + 2):
        changed = False
        for o in comb:
            new = int(any(cube_holds(names, cube, v) for names, cube in covers[o]))
            if v[o] != new:
                v[o], changed = new, True
        if not changed:
            return v
    sys.exit("pla_sim: the combinational logic does not settle")


def cube_holds(names, cube, v):
    """A row's input part under the values: '?' (constant 0) never holds."""
    return all(c == "-" or (c != "?" and v.get(n, 0) == int(c)) for n, c in zip(names, cube))


def value_of(covers, v, name):
    return int(any(cube_holds(names, cube, v) for names, cube in covers.get(name, [])))


def settle_async(covers, regs, state, inputs, cycle):
    """Applies every .ar and .ap that is 1 until the registers settle;
    returns the values of the logic with the registers as they end."""
    for _ in range(len(regs) + 2):
        q = {r + ".q": x for r, x in state.items()}
        v = evaluate(covers, {**inputs, **q})
        changed = False
        for r in regs:
            clear, preset = value_of(covers, v, r + ".ar"), value_of(covers, v, r + ".ap")
            if clear and preset:
                sys.exit("pla_sim: %s.ar and %s.ap are both 1 in cycle %d" % (r, r, cycle))
            forced = 0 if clear else 1 if preset else state[r]
            if forced != state[r]:
                state[r], changed = forced, True
        if not changed:
            return v
    sys.exit("pla_sim: the asynchronous inputs do not settle in cycle %d" % cycle)


def main():
    path, clock, reset, outs, seq = sys.argv[1:6]
    outs = outs.split(",")
    covers = read_pla(path)
    regs = sorted({o.rsplit(".", 1)[0] for o in covers if o.endswith(".d")})
    state = {r: 0 for r in regs}
    for cycle, line in enumerate(open(seq), 1):
        inputs = {k: int(x) for k, x in (w.split("=") for w in line.split())}
        inputs[clock] = 0
        v = settle_async(covers, regs, state, inputs, cycle)
        if reset == "-" or not inputs.get(reset, 0):
            state = {r: value_of(covers, v, r + ".d") for r in regs}
        inputs[clock] = 1
        v = settle_async(covers, regs, state, inputs, cycle)
        print(" ".join(str(v.get(o, 0)) for o in outs))


main()
