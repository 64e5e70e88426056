#!/usr/bin/env python3
"""plasim: what a hand-written PLA file of an 82x design means, simulated
step by step from the file's own text, for the test of the control forms.

It is written once, here, from the PLA format (header lines, .ilb/.ob
columns with their modifiers, .phase, the rows) and the macrocell model of
tools/k82x/README.md; it shares no code with eqtune, devplace, placec or
jeddecode. It reads the plain files the test writes (no GROUP, no XOR
operands, no J-K or R-S registers), and refuses anything else.

The meaning, per name:
- A function (one output column) is the OR of its rows' terms, complemented
  for a column written with a last `-` or a phase character 0 (both: not).
  An input column with a last `-` reads its input complemented.
- The main function (the plain column, `.D`, `.T`; a `.D` with `.LH` or
  `.LE` is a latch) has the polarity of its column, turned for a name that
  PINS declares active low (`q-`). The register
  bit b takes, toggles by or follows the rows as written (not
  complemented); the macrocell drives b (the rows for a combinational
  name) complemented for polarity 0, and its pin shows that while `.OE` is
  1 (always without `.OE`). Every literal of the name (the name, `.Q`,
  `.CMB`) reads the signal: that value, complemented for a name declared
  active low.
- `.C` clocks at the rising edge of its function, `.LH` opens the latch
  while its function is 1, `.LE` while it is 0. `.AR` clears b while it is
  1, `.AP` sets it; the reset wins, and one that is 1 at a clock edge
  holds the bit through it.
- An input register: a name with `.CI` (a register) or `.LE`/`.LH` (a
  latch) and no main function; `name.QI` reads it; it takes the pin's
  level. Every bit is 0 at power-up.
- A pin's plain literal reads what the pin shows (its input); a node's
  the node's value.
"""
import re


class Refused(Exception):
    pass


MAIN = ("", "D", "T")
CONTROLS = ("C", "LE", "LH", "AP", "AR", "OE", "CI")


def words(text):
    return text.split()


class Function:
    def __init__(self, polarity):
        self.rows = []       # lists of (input index, wanted level)
        self.polarity = polarity  # 0: complemented

    def cover(self, read):
        return int(any(all(read(i) == v for i, v in row) for row in self.rows))

    def value(self, read):
        return self.cover(read) ^ (1 - self.polarity)


class Design:
    def __init__(self, text):
        self.pins = {}       # name -> (number or None, active low)
        self.nodes = {}
        self.inputs = []     # (name, modifier, inverted)
        self.funcs = {}      # (name, modifier) -> Function
        phase = None
        cols = []
        base = 0
        lines = [l.strip() for l in text.split("\n")]
        k = 0
        while k < len(lines):
            line = lines[k]
            k += 1
            if line.startswith("#$") or line[:4].upper() == "#VNT":
                w = words(line[4:] if line[:4].upper() == "#VNT" else line[2:])
                if w and w[0].upper() in ("PINS", "NODES"):
                    table = self.pins if w[0].upper() == "PINS" else self.nodes
                    for entry in w[2:2 + int(w[1])]:
                        m = re.fullmatch(r"([A-Za-z_][\w]*)(-?)(?::(\w+))?", entry)
                        if not m:
                            raise Refused("entry %r" % entry)
                        table[m.group(1).lower()] = (m.group(3), m.group(2) == "-")
                continue
            if not line or line.startswith("#"):
                continue
            w = words(line)
            key = w[0].lower()
            if key == ".ilb":
                base = len(self.inputs)  # every section has its own columns
                for c in w[1:]:
                    inv = c.endswith("-")
                    name, _, mod = c.rstrip("-").lower().partition(".")
                    self.inputs.append((name, mod.upper(), inv))
            elif key == ".ob":
                cols = []
                for c in w[1:]:
                    pol = 0 if c.endswith("-") else 1
                    name, _, mod = c.rstrip("-").lower().partition(".")
                    mod = mod.upper()
                    if mod not in MAIN + CONTROLS:
                        raise Refused("output modifier %r" % mod)
                    cols.append((name, mod))
                    self.funcs[(name, mod)] = Function(pol)
            elif key == ".phase":
                phase = w[1]
            elif key == ".p":
                for name_mod, ch in zip(cols, phase or "1" * len(cols)):
                    if ch == "0":
                        self.funcs[name_mod].polarity ^= 1
                for _ in range(int(w[1])):
                    ins, outs = words(lines[k])
                    k += 1
                    row = [(base + i, 1 if c == "1" else 0) for i, c in enumerate(ins) if c in "01"]
                    for j, c in enumerate(outs):
                        if c == "1":
                            self.funcs[cols[j]].rows.append(row)
            elif key in (".i", ".o", ".e", ".type"):
                pass
            else:
                raise Refused("line %r" % line)
        for name, _ in self.funcs:
            if name not in self.pins and name not in self.nodes:
                raise Refused("%s is neither a pin nor a node" % name)
        self.names = sorted({n for n, _ in self.funcs})
        self.main = {n: m for n, m in self.funcs if m in MAIN}
        self.ireg = {n for n, m in self.funcs if m in ("CI", "LE", "LH") and n not in self.main}
        self.state = {n: 0 for n in self.names}     # b of every register, latch and input register
        self.clk_was = {}
        self.pin_in = {}
        self.busy = set()      # combinational names being evaluated

    def f(self, name, mod):
        return self.funcs.get((name, mod))

    def kind(self, name):
        mod = self.main.get(name)
        if mod == "D" and (self.f(name, "LH") or self.f(name, "LE")):
            return "LAT"
        return {"": "COMB", "D": "D", "T": "T"}.get(mod)

    def low(self, name):
        return (self.pins.get(name) or self.nodes.get(name))[1]

    def driven(self, name):
        """The value the macrocell drives: b (the rows) complemented for a
        main function of polarity 0, where a name declared active low turns
        the polarity of its function (a T register toggles alike in both
        polarities)."""
        mod = self.main[name]
        fn = self.f(name, mod)
        if self.kind(name) == "COMB":
            if name in self.busy:
                raise Refused("a combinational loop through %s" % name)
            self.busy.add(name)
            try:
                b = fn.cover(self.read)
            finally:
                self.busy.discard(name)
        else:
            b = self.state[name]
        polarity = fn.polarity ^ self.low(name)
        return b ^ (1 - polarity)

    def value(self, name):
        """What every literal of the name reads: the signal, whose pin
        shows its complement where PINS declares it active low."""
        return self.driven(name) ^ self.low(name)

    def shows(self, name):
        """What the pin of a name shows: 0, 1 or Z."""
        oe = self.f(name, "OE")
        if oe is not None and oe.value(self.read) == 0:
            return "Z"
        return str(self.driven(name))

    def read(self, i):
        name, mod, inv = self.inputs[i]
        if mod == "QI":
            v = self.state[name]
        elif name in self.main and (mod in ("Q", "CMB") or name in self.nodes):
            v = self.value(name)
        elif name in self.main:
            s = self.shows(name)
            v = self.pin_in.get(name, 0) if s == "Z" else int(s)
        else:
            v = self.pin_in[name]
        return v ^ inv

    def gate(self, name):
        lh, le = self.f(name, "LH"), self.f(name, "LE")
        return lh.value(self.read) if lh else 1 - le.value(self.read)

    def settle(self):
        for _ in range(100):
            before = dict(self.state)
            for n in self.names:
                k = self.kind(n) if n in self.main else ("IREG" if n in self.ireg else None)
                if k == "LAT" and self.gate(n):
                    self.state[n] = self.f(n, "D").cover(self.read)
                if k == "IREG" and not self.f(n, "CI") and self.gate(n):
                    self.state[n] = self.pin_in[n]
                if k in ("D", "T", "LAT"):
                    ar, ap = self.f(n, "AR"), self.f(n, "AP")
                    if ar and ar.value(self.read):
                        self.state[n] = 0
                    elif ap and ap.value(self.read):
                        self.state[n] = 1
            if self.state == before:
                return
        raise Refused("the logic does not settle")

    def step(self, levels):
        self.pin_in.update(levels)
        self.settle()
        taken = {}
        for n in self.names:
            clock = self.f(n, "C") if self.kind(n) in ("D", "T") else self.f(n, "CI") if n in self.ireg else None
            if clock is None:
                continue
            c = clock.value(self.read)
            if self.clk_was.get(n) == 0 and c == 1:
                if n in self.ireg:
                    taken[n] = self.pin_in[n]
                else:
                    rows = self.f(n, self.main[n]).cover(self.read)
                    taken[n] = rows if self.kind(n) == "D" else self.state[n] ^ rows
                    # A preset or reset that holds at the edge keeps its
                    # bit, though the edge may release it.
                    ar, ap = self.f(n, "AR"), self.f(n, "AP")
                    if ar and ar.value(self.read):
                        taken[n] = 0
                    elif ap and ap.value(self.read):
                        taken[n] = 1
            self.clk_was[n] = c
        self.state.update(taken)
        self.settle()
        return {n: self.shows(n) for n in self.outputs()}

    def outputs(self):
        return sorted(n for n in self.main if n in self.pins)
