#!/usr/bin/env python3
"""random_designs: writes random multi-file, multi-section PLA designs for
the randomized equivalence test of eqtune.

    random_designs.py SEED COUNT DIR     (pld.opt in $ZYRA_DATA)

Writes DIR/dNN_F.pla (file F of design NN) and prints one line per design:
the design's stem and its files. Every design reads without error; each one
mixes phases given and inherited, OFF rows (a '0' phase on an output that has
terms already, or an output written with the other polarity), repeated and
empty terms, '?' rows, active-low pins and nodes (also declared again in a
later file), floating pins and nodes, VIRTUAL signals, XOR outputs whose operands have their
own polarities, D, T, J-K and R-S registers (D and T also with XOR inputs)
with clocks, presets, resets and output enables, and register feedback, on
devices of several option sets.

A design whose reading the equivalence model cannot follow exactly (an OFF
row for an output whose mixed ON/OFF rows an earlier file already folded) is
drawn again; the model is pla2blif.py, found on PATH or beside the tools.
"""
import os
import random
import shutil
import sys


def find_model():
    here = os.path.dirname(os.path.abspath(__file__))
    candidates = [os.path.dirname(shutil.which("pla2blif.py") or ""),
                  os.path.join(here, "..", "..", "tools", "pla2blif")]
    for d in candidates:
        if d and os.path.isfile(os.path.join(d, "pla2blif.py")):
            sys.path.insert(0, d)
            import pla2blif
            return pla2blif
    sys.exit("random_designs: pla2blif.py not found")


class Generator:

    # Devices of pld.opt of different option sets: the fitter's device and
    # test devices (K814 factors, K815 has expanders and soft cells).
    DEVICES = ("K810", "K811", "K812", "K813", "K814", "K815", "K816", "K817", "K820")

    def __init__(self, rng, heads):
        self.r = rng
        self.heads = heads

    def design(self):
        r = self.r
        device = r.choice(self.DEVICES)
        npins, nnodes = self.heads[device]
        # Signals: name -> [is_pin, number or 0, polarity].
        self.place = {}
        pins = iter(r.sample(range(2, npins + 1), npins - 1))
        nodes = iter(r.sample(range(npins + 1, npins + nnodes + 1), nnodes))

        def declare(name, pin):
            number = 0 if r.random() < 0.2 else next(pins if pin else nodes, 0)
            self.place[name] = [pin, number, 0 if r.random() < 0.3 else 1]

        inputs = ["i%d" % k for k in range(r.randint(3, 6))]
        combs = ["c%d" % k for k in range(r.randint(1, 4))]
        regs = ["r%d" % k for k in range(r.randint(0, 3))]
        for n in inputs:
            declare(n, True)
        # VIRTUAL signals: eqtune's first pass substitutes, merges, deletes
        # or keeps them.
        self.virtual = {n for n in combs + regs if r.random() < 0.25}
        self.virtual.discard(combs[0])  # a pin: something is left to write
        for n in combs:
            if n not in self.virtual:
                declare(n, r.random() < 0.6 or n == combs[0])
        for n in regs:
            if n not in self.virtual:
                declare(n, r.random() < 0.6)
        if regs:
            declare("clk", True)
            self.place["clk"][2] = 1
        # Outputs (name, modifier) and the inputs (name, modifier) each may use:
        # a combinational output uses the pins, register feedback and the
        # combinational outputs before it (no loops); registers use anything.
        outs = []
        allowed = {}
        feedback = [(n, "") for n in inputs] + [(n, "Q") for n in regs]
        for k, c in enumerate(combs):
            uses = feedback + [(d, "" if d in self.virtual else r.choice(["", "CMB"])) for d in combs[:k]]
            for part in (["X1", "X2"] if r.random() < 0.2 else [""]):
                outs.append((c, part))
                allowed[(c, part)] = uses
            if c not in self.virtual and self.place[c][0] and r.random() < 0.25:
                outs.append((c, "OE"))
                allowed[(c, "OE")] = [(n, "") for n in inputs]
        parts = {"JK": ["J", "K"], "RS": ["S", "R"], "DX": ["D.X1", "D.X2"], "TX": ["T.X1", "T.X2"]}
        for g in regs:
            kind = r.choice(["D", "D", "T", "JK", "RS", "DX", "TX"])
            for kk in parts.get(kind, [kind]):
                outs.append((g, kk))
                allowed[(g, kk)] = feedback + [(c, "") for c in combs if (c, "OE") not in outs]
            outs.append((g, "C"))
            allowed[(g, "C")] = [("clk", "")]
            for control in ("AR", "AP"):
                if r.random() < 0.3:
                    outs.append((g, control))
                    allowed[(g, control)] = [(n, "") for n in inputs]
        # Sections: each output appears in one to three of them.
        sections = []
        for o in outs:
            for _ in range(r.choice([1, 1, 2, 2, 3])):
                sections.append([o])
        r.shuffle(sections)
        merged = []
        for s in sections:
            if merged and r.random() < 0.5 and s[0] not in merged[-1] and len(merged[-1]) < 4 and \
                    set.intersection(*(set(allowed[o]) for o in merged[-1] + s)):
                merged[-1].append(s[0])
            else:
                merged.append(s)
        nfiles = r.randint(1, min(3, len(merged)))
        cuts = sorted(r.sample(range(1, len(merged)), nfiles - 1)) if nfiles > 1 else []
        files = []
        start = 0
        for end in cuts + [len(merged)]:
            files.append(merged[start:end])
            start = end
        texts = []
        declared = set()
        phase_len = 0
        for f, file_sections in enumerate(files):
            lines = []
            if f == 0:
                lines.append("#$ TITLE random design")
                lines.append("#$ DEVICE " + device)
            used = set()
            for s in file_sections:
                for o in s:
                    used.add(o[0])
                    used.update(n for n, _ in allowed[o])
            new_virtual = sorted(n for n in used if n in self.virtual and n not in declared)
            declared.update(new_virtual)
            want = sorted(n for n in used if n not in self.virtual and (n not in declared or r.random() < 0.2))
            pin_entries, node_entries = [], []
            for n in want:
                pin, number, pol = self.place[n]
                if n in declared and r.random() < 0.3:
                    pol = self.place[n][2] = 1 - pol  # declared again, the other way
                entry = n + ("-" if pol == 0 else "") + (":%d" % number if number else "")
                (pin_entries if pin else node_entries).append(entry)
                declared.add(n)
            if pin_entries:
                lines.append("#$ PINS %d %s" % (len(pin_entries), " ".join(pin_entries)))
            if node_entries:
                lines.append("#$ NODES %d %s" % (len(node_entries), " ".join(node_entries)))
            if new_virtual:
                lines.append("#$ VIRTUAL %d %s" % (len(new_virtual), " ".join(new_virtual)))
            for s in file_sections:
                ins = sorted(set.intersection(*(set(allowed[o]) for o in s)))
                ins = r.sample(ins, max(1, min(len(ins), r.randint(1, 4))))
                lines.append(".i %d" % len(ins))
                lines.append(".o %d" % len(s))
                lines.append(".ilb " + " ".join(self.column(n, m, ".pin") for n, m in ins))
                lines.append(".ob " + " ".join(self.column(n, m, "") for n, m in s))
                if phase_len < len(s) or r.random() < 0.6:
                    phase = "".join("0" if r.random() < 0.35 else "1" for _ in s)
                    phase_len = len(phase)
                    lines.append(".phase " + phase)
                rows = self.rows(len(ins), len(s))
                lines.append(".p %d" % len(rows))
                lines.extend("%s %s" % row for row in rows)
                lines.append(".e")
            texts.append("\n".join(lines) + "\n")
        return texts

    def column(self, name, modifier, pin_word):
        r = self.r
        if not modifier and pin_word and name not in self.virtual and r.random() < 0.2:
            modifier = "pin"
        word = name + ("." + modifier if modifier else "")
        mark = r.random()
        return word + ("-" if mark < 0.2 else "+" if mark < 0.25 else "")

    def rows(self, ni, no):
        r = self.r
        rows = []
        for _ in range(r.randint(0, 5)):
            kind = r.random()
            if rows and kind < 0.15:
                inp = r.choice(rows)[0]                      # a repeated term
            elif kind < 0.25:
                inp = "-" * ni                               # no literals
            elif kind < 0.3:
                inp = "?" * ni                               # the writer's GND row
            else:
                inp = "".join(r.choice("01--") for _ in range(ni))
            outp = "".join(r.choice("011") for _ in range(no))
            rows.append((inp, outp))
        return rows


def device_heads(path):
    """The pin and node counts of every device section of pld.opt."""
    heads = {}
    for line in open(os.path.join(path, "pld.opt"), encoding="latin-1"):
        words = line.split()
        if len(words) == 4 and words[0].startswith("$") and words[2].isdigit() and words[3].isdigit():
            heads[words[1]] = (int(words[2]), int(words[3]))
    return heads


def main():
    seed, count, out = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    model = find_model()
    heads = device_heads(os.environ.get("ZYRA_DATA", "."))
    rng = random.Random(seed)
    os.makedirs(out, exist_ok=True)
    for k in range(count):
        for attempt in range(50):
            texts = Generator(rng, heads).design()
            paths = [os.path.join(out, "d%02d_%d.pla" % (k, f + 1)) for f in range(len(texts))]
            for p, t in zip(paths, texts):
                with open(p, "w") as fh:
                    fh.write(t)
            try:
                model.read_design(paths, False, os.environ.get("ZYRA_DATA"))
                break
            except model.NotModelled:
                for p in paths:
                    os.unlink(p)
        else:
            sys.exit("random_designs: no design the model follows")
        print("d%02d %s" % (k, " ".join(paths)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
