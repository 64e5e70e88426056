#!/usr/bin/env python3
"""forms.py: every control form of the PLA format, each a hand-written PLA
file fitted by devplace, its fuse map simulated by fusesim against
plasim's simulation of the file's own text; then, in each fuse map, the
fuses that carry the form changed one at a time must be found.

    forms.py DATA WORKDIR [CASE...]

Writes CASE.pla, CASE.jed and the decoded fuse map CASE.decoded.pla
(jeddecode) into WORKDIR. Prints one line per case ("CASE: same", "CASE: differs ...", "CASE: fuse
... changed: found" or "... not found") and exits 1 when any case fails.
"""
import os
import random
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
sys.path.insert(0, HERE)
import fusesim  # noqa: E402
import mutate  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(HERE)), "jeddecode"))
import jeddecode  # noqa: E402
import plasim  # noqa: E402

STEPS = 160


def pla(device, pins, nodes, ilb, ob, rows, phase=None, package=None):
    """A PLA file as written by hand: rows are "INPUTS OUTPUTS" strings."""
    out = ["#$ DEVICE %s" % device] + (["#$ PACKAGE %s" % package] if package else [])
    out.append("#$ PINS %d %s" % (len(pins.split()), pins))
    if nodes:
        out.append("#$ NODES %d %s" % (len(nodes.split()), nodes))
    out += [".i %d" % len(ilb.split()), ".o %d" % len(ob.split()), ".ilb " + ilb, ".ob " + ob]
    if phase:
        out.append(".phase " + phase)
    out.append(".p %d" % len(rows))
    return "\n".join(out + rows + [".e"]) + "\n"


K826 = "clk:1 a:2 b:3 c:4 g:5"


def register(controls, rows, q="q", clk="clk"):
    """A register q on pin 7 with its columns (the main one first) and y =
    q.Q xor c on pin 8. rows: inputs clk a b c g, then the columns."""
    cols = controls.split()
    body = ["%s- %s" % (r.split()[0], r.split()[1][:1] + "0" + r.split()[1][1:]) for r in rows]
    y = "0" + "1" + "0" * (len(cols) - 1)
    body += ["---1-0 " + y, "---0-1 " + y]
    return pla("K826", "%s %s:7 y:8" % (K826, q), "", clk + " a b c g q.q", " ".join(cols[:1] + ["y"] + cols[1:]),
               body)


# Rows below: inputs clk a b c g, then the outputs in the order of the
# controls string (main column first).
CASES = {}
# D and T registers with the clock forms: C, C- (a clock function of
# polarity 0) and C over the complemented pin.
for reg in ("D", "T"):
    data = "-10-- 10" if reg == "D" else "-1--- 10"
    CASES[reg.lower() + "_c"] = (register("q.%s q.C" % reg, [data, "1---- 01"]), ["LABCLKPOL q", "ROW q"])
    CASES[reg.lower() + "_c_low"] = (register("q.%s q.C-" % reg, [data, "1---- 01"]), ["LABCLKPOL q"])
    CASES[reg.lower() + "_c_inv"] = (register("q.%s q.C" % reg, [data, "0---- 01"]), ["LABCLKPOL q"])
    # The clock pin's input column written active low (`clk-`).
    CASES[reg.lower() + "_c_column_low"] = (register("q.%s q.C" % reg, [data, "1---- 01"], clk="clk-"),
                                            ["LABCLKPOL q"])
    # Polarity 0 of the register itself.
    CASES[reg.lower() + "_low"] = (register("q.%s- q.C" % reg, [data, "1---- 01"]), ["POL q"])
# One clock on both edges: q1 and q2 on the rising edge, q3 and q4 on the
# falling one, written as C- and as C over the complemented pin; each block
# has one polarity per clock pin, so the fitter must keep them apart.
CASES["clock_both_edges"] = (pla("K826", K826 + " q1:7 q2 q3:29 q4", "", "clk a b c g",
                                 "q1.D q1.C q2.T q2.C q3.D q3.C- q4.D q4.C",
                                 ["-1--- 10000000", "1---- 01000000", "--1-- 00100000", "1---- 00010000",
                                  "---1- 00001000", "1---- 00000100", "-11-- 00000010", "0---- 00000001"]),
                             ["LABCLKPOL q1", "LABCLKPOL q3"])
# Latches: LH (open while the gate, a clock pin, is 1) and LE (open while
# it is 0), and a latch of polarity 0.
CASES["lat_lh"] = (register("q.D q.LH", ["-1--- 10", "1---- 01"]), ["LABCLKPOL q"])
CASES["lat_le"] = (register("q.D q.LE", ["-1--- 10", "1---- 01"]), ["LABCLKPOL q"])
CASES["lat_le_low"] = (register("q.D- q.LE", ["-1--- 10", "1---- 01"]), ["LABCLKPOL q", "POL q"])
# Presets and resets of either polarity on every register type.
for reg, clock in (("D", "q.C"), ("T", "q.C"), ("LAT", "q.LH")):
    main = "q.T" if reg == "T" else "q.D"
    data = "-1--- 100"
    gate = "1---- 010"
    for ctl in ("AP", "AP-", "AR", "AR-"):
        name = "%s_%s" % (reg.lower(), ctl.lower().replace("-", "_low"))
        CASES[name] = (register("%s %s q.%s" % (main, clock, ctl), [data, gate, "--1-- 001"]),
                       ["BANK q " + ctl[:2]])
# A T register of polarity 0 with a preset and a reset: both act on the
# stored bit.
CASES["t_low_ap_ar"] = (register("q.T- q.C q.AP q.AR",
                                 ["-1--- 1000", "1---- 0100", "--1-- 0010", "---1- 0001"]),
                        ["BANK q AP", "BANK q AR"])
# A name declared active low in PINS: its literals read the signal's value,
# its pin the complement.
CASES["d_declared_low"] = (register("q.D q.C q.AR", ["-10-- 100", "1---- 010", "--1-- 001"], q="q-"),
                           ["POL q"])
CASES["t_declared_low"] = (register("q.T q.C q.AP", ["-1--- 100", "1---- 010", "--1-- 001"], q="q-"),
                           ["POL q"])
CASES["comb_declared_low"] = (pla("K826", K826 + " q-:7 y:8", "", "clk a b c g q.cmb", "q y",
                                  ["-11--- 10", "---1-0 01", "---0-1 01"]), ["POL q"])
# Output enables of either polarity, on a combinational and a registered
# output.
CASES["oe"] = (pla("K826", K826 + " y:8", "", "clk a b c g", "y y.OE",
                   ["-1--- 10", "--1-- 10", "---1- 01"]), ["BANK y OE", "OE_ROW2 y"])
CASES["oe_low"] = (pla("K826", K826 + " y:8", "", "clk a b c g", "y y.OE-",
                       ["-1--- 10", "--1-- 10", "---1- 01"]), ["BANK y OE"])
CASES["d_oe_low"] = (register("q.D q.C q.OE-", ["-10-- 100", "1---- 010", "---1- 001"]),
                     ["BANK q OE"])
# The K820's grid package: the pins are named by their package labels, in
# the PLA file as in the JEDEC file's notes.
CASES["k820_grid"] = (pla("K820", "clk:A1 a:A2 b:A3 c:A4 g:A5 q:A7 y:B1", "", "clk a b c g q.q", "q.D y q.C q.AR",
                          ["-1---- 1000", "---1-0 0100", "---0-1 0100", "1----- 0010", "--1--- 0001"],
                          package="KV2K820-83GC"), ["LABCLKPOL q", "BANK q AR"])
# Input registers: clocked by the pin, by the complemented pin, by a clock
# function of polarity 0, and latched with LH and LE.
IREG = K826 + " x:24 y:8"
for name, ob, gate in (("ireg_ci", "x.CI", "1-----"), ("ireg_ci_inv", "x.CI", "0-----"),
                       ("ireg_ci_low", "x.CI-", "1-----"), ("ireg_lh", "x.LH", "1-----"),
                       ("ireg_le", "x.LE", "1-----")):
    CASES[name] = (pla("K826", IREG, "", "clk a b c g x.qi", "y " + ob,
                       ["-1---1 10", "-0---0 10", gate + " 01"]), ["CIPOL x"])
# The K827's double input register: an input register on pin 36 whose
# only reader is a D register clocked alike, which the fitter puts into
# the pin's second stage.
CASES["double_ireg"] = (pla("K827", "clk:1 a:2 b:3 x:36 y:7", "q", "clk a b x.qi q.q",
                            "q.D q.C x.CI y",
                            ["---1- 1000", "1---- 0100", "1---- 0010", "-1--1 0001", "-0--0 0001"]),
                        ["CIPOL x", "IREG2 x"])
# The same register on the other edge: the second stage has no clock of its
# own, so the register stays a macrocell.
CASES["double_ireg_other_edge"] = (pla("K827", "clk:1 a:2 b:3 x:36 y:7", "q", "clk a b x.qi q.q",
                                       "q.D q.C x.CI y",
                                       ["---1- 1000", "0---- 0100", "1---- 0010", "-1--1 0001", "-0--0 0001"]),
                                   ["CIPOL x"])
# Combinational nodes of polarity 0 fed back, one of them a sum (the form
# of the split sums, S_1-): y = c AND n, z = S_1 OR b.
CASES["node_low"] = (pla("K826", K826 + " y:8 z:9", "n S_1", "clk a b c g n s_1",
                         "n- y S_1- z",
                         ["-11---- 1000", "---1-1- 0100", "-1-1--- 0010", "----1-- 0010",
                          "------1 0001", "--1---- 0001"]),
                     ["ROW n", "ROW s_1"])


def jedec_notes(path, data):
    text = open(path, "rb").read().decode("latin-1")
    notes = [f.strip(" \t\r\n\x02")[1:] for f in text.split("*") if f.strip(" \t\r\n\x02").startswith("NOTE")]
    numbers = {}
    for n in notes:
        w = n.split()
        if len(w) > 1 and w[1] == "NODES":
            for entry in w[2:]:
                name, _, label = entry.rpartition(":")
                numbers[name.lower()] = int(label)
    numbers.update((name.lower(), p) for name, p in fusesim.note_pins(text, data)[0].items())
    return notes, numbers


def stimulus(names, seed):
    rng = random.Random(seed)
    return [{n: rng.randint(0, 1) for n in names} for _ in range(STEPS)]


def compare(design_text, jed, data, levels):
    """None when the fuse map behaves as the PLA file, else the first
    difference."""
    want = plasim.Design(design_text)
    dev = fusesim.Device(jed, data)
    by_pin = {p: n.lower() for n, p in dev.names.items()}
    # A node of the file that the fitter put on an I/O macrocell may drive
    # that pin: only the file's own pins are compared.
    outs = [p for p in dev.output_pins() if by_pin[p] in want.outputs()]
    got_names = sorted(by_pin[p] for p in outs)
    if got_names != want.outputs():
        return "output pins %s, the PLA file's %s" % (got_names, want.outputs())
    for k, step in enumerate(levels):
        shown = dev.step({dev.names[n.upper()]: v for n, v in step.items()})
        expect = want.step(step)
        for p in outs:
            if shown[p] != expect[by_pin[p]]:
                return "step %d: %s is %s, the PLA file says %s" % (k, by_pin[p], shown[p], expect[by_pin[p]])
    return None


def changed(jed, data, spec, out, layout):
    """The fuse map with the fuses of spec changed ("KEY NAME [BANK]");
    layout: the device as the decoder reads it."""
    dev = fusesim.Device(jed, data)
    notes, numbers = jedec_notes(jed, data)
    fuses = list(dev.fuses)
    w = spec.split()
    p = numbers[w[1]]
    # A node on an I/O macrocell is named by that macrocell's alias node.
    home = {a: pin for k in range(layout.labs) for pin, a in zip(layout.lab_fb2io[k], layout.lab_alias[k])}
    p = home.get(p, p)
    if w[0] == "LABCLKPOL":
        cell = dev.cells[p]
        at = [dev.fuse_at[("LABCLKPOL", cell.lab, cell.clock)]]
    elif w[0] in ("CIPOL", "POL", "IREG2"):
        at = [dev.fuse_at[(w[0], p)]]
    elif w[0] in ("ROW", "BANK"):
        cell = dev.cells[p]
        block = dev.labs[cell.lab]
        if w[0] == "ROW":
            start = block["rows_at"] + cell.slots[0] * block["width"]
        else:
            bank = {"AP": block["ap"], "AR": block["ar"]}.get(w[2], cell.oe)
            start = block["bank_at"][bank]
        row = fuses[start:start + block["width"]]
        at = [start + (row.index(0) if 0 in row else 0)]
    elif w[0] == "OE_ROW2":
        # The output-enable bank's second row made the constant 1: the
        # rows are ORed, so the pin is always driven.
        cell = dev.cells[p]
        block = dev.labs[cell.lab]
        start = block["bank_at"][cell.oe] + block["width"]
        at = [a for a in range(start, start + block["width"]) if fuses[a] == 0]
    else:
        raise ValueError(spec)
    for a in at:
        fuses[a] ^= 1
    mutate.write_jedec(out, len(fuses), fuses, notes)


def main(argv):
    data, work = argv[1], argv[2]
    names = argv[3:] or sorted(CASES)
    failed = 0
    for name in names:
        text, specs = CASES[name]
        base = os.path.join(work, name)
        with open(base + ".pla", "w") as f:
            f.write(text)
        run = subprocess.run(["devplace", base + ".pla", "-out", base + ".jed", "-path", data, "-silent",
                              "-rpt", base + ".rpt"], capture_output=True, text=True)
        if run.returncode != 0:
            print("%s: devplace exits %d" % (name, run.returncode))
            failed += 1
            continue
        try:
            inputs = [n for n in plasim.Design(text).pins if n not in plasim.Design(text).main]
            levels = stimulus(inputs, name)
            verdict = compare(text, base + ".jed", data, levels)
            print("%s: %s" % (name, "same" if verdict is None else "differs: " + verdict))
            failed += verdict is not None
            # The decoded fuse map, for placec to compare with the file.
            dev, fit, numbers, blocks = jeddecode.decode(base + ".jed", data, jeddecode.DEV_FILE)
            with open(base + ".decoded.pla", "w") as f:
                f.write(jeddecode.to_pla(dev, fit, numbers, blocks))
            for spec in specs:
                changed(base + ".jed", data, spec, base + ".changed.jed", dev)
                found = compare(text, base + ".changed.jed", data, levels) is not None
                print("%s: fuse %s changed: %s" % (name, spec, "found" if found else "not found"))
                failed += not found
        except (plasim.Refused, fusesim.Broken, jeddecode.Broken, KeyError, ValueError, IndexError) as e:
            print("%s: %s: %s" % (name, type(e).__name__, e))
            failed += 1
    print("cases: %d" % len(names))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
