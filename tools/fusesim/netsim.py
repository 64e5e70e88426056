#!/usr/bin/env python3
"""netsim: a QDIF netlist, as qdif2blif writes it in BLIF, simulated pin by
pin (fuseproof's second side for the FPGA path, in place of the fuse map).

qdif2blif's model (tools/qdif2blif/qdif2blif.py) cuts the netlist at its
registers and latches: the output net NET of one is a primary input, the
terms that feed it the primary outputs NET.D, NET.CLK (a register) or NET.E
(a latch), NET.S and NET.R; a three-state pad gives NET (what it drives)
and NET.oe and reads the pin as NET.in. This closes the cuts again, as the
cell library (data/zyra.qdf) has them: a register takes D at each rising
edge of CLK, a latch follows D while E is 1; S makes one 1 and R 0 at once,
the reset winning. Registers and latches start at 0 (the cell library does
not say what they hold at power-up: the proofs take 0, as the 82x devices'
registers hold).
The ports are the other primary inputs (an input pin) and outputs (an output
pin, or a pad's pin where NET.oe exists: Z while the pad does not drive).

Each step applies the new pin values at once, lets the logic settle, clocks
every register whose clock rose (from the values the logic had settled to),
and settles again; logic that does not settle (a loop that oscillates) is X.
A net holds its value from step to step, so that a loop of logic that holds
a value (a latch written as an equation) keeps it.
"""
import heapq
import importlib.util
import os
import re

# The BLIF's logical lines (continuations joined, comments dropped): the
# reader of vhdlproof, which proves the same netlists.
_spec = importlib.util.spec_from_file_location(
    "vhdlproof",
    os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "vhdlproof", "vhdlproof.py"))
_vhdlproof = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_vhdlproof)
logical_lines = _vhdlproof.blif_lines

X = None  # an unknown value
START = "start"  # a clock before the first step: its first level is no edge


class Broken(Exception):
    pass


class Gate:
    """A .names gate: its input nets, output net and cover (rows of
    (pattern, value)), each row kept as its literals (net, value)."""

    def __init__(self, ins, out, rows):
        self.ins, self.out, self.rows = ins, out, rows
        self.rank = 0
        on = not rows or rows[0][1] == "1"
        self.hit, self.miss = (1, 0) if on else (0, 1)
        if not ins:
            self.hit = self.miss = 1 if rows and rows[0][1] == "1" else 0
        self.literals = [tuple((n, int(c)) for c, n in zip(pattern, ins) if c != "-") for pattern, _ in rows]

    def value(self, values):
        """Three-valued: a row that surely matches gives the cover's value,
        none that can match the other one, else X."""
        unknown = False
        get = values.get
        for literals in self.literals:
            row = 1
            for n, b in literals:
                v = get(n)
                if v != b:
                    if v is not None:
                        row = 0
                        break
                    row = X
            if row == 1:
                return self.hit
            if row is X:
                unknown = True
        return X if unknown else self.miss


class Queue(list):
    """The gates to evaluate, a heap by their rank (the order of their
    inputs: a gate is evaluated once its inputs have settled, where no loop
    passes it), each at most once at a time."""

    def __init__(self, items):
        super().__init__(items)
        heapq.heapify(self)
        self.waiting = {rank for rank, _ in self}


class Netlist:
    """qdif2blif's BLIF of one netlist as a circuit of pins, with the
    interface of fusesim.Device that fuseproof uses."""

    what = "netlist"  # as a proof's verdict names it

    def __init__(self, path):
        try:
            lines = logical_lines(path)
        except OSError as e:
            raise Broken(e.strerror)
        inputs, outputs, self.gates = [], [], []
        k = 0
        while k < len(lines):
            w = lines[k].split()
            if w[0] == ".inputs":
                inputs += w[1:]
            elif w[0] == ".outputs":
                outputs += w[1:]
            elif w[0] == ".names":
                if len(w) < 2:
                    raise Broken("a gate without an output: %s" % lines[k])
                rows = []
                while k + 1 < len(lines) and not lines[k + 1].startswith("."):
                    k += 1
                    r = lines[k].split()
                    if len(r) == 1 and len(w) == 2 and r[0] in "01":
                        rows.append(("", r[0]))
                    elif len(r) != 2 or len(r[0]) != len(w) - 2 or r[1] not in "01" or set(r[0]) - set("01-"):
                        raise Broken("a row that does not fit its gate: %s" % lines[k])
                    else:
                        rows.append((r[0], r[1]))
                self.gates.append(Gate(w[1:-1], w[-1], rows))
            elif w[0] not in (".model", ".end"):
                raise Broken("a BLIF line that qdif2blif does not write: %s" % lines[k])
            k += 1
        roles = {}
        for o in outputs:
            net, _, role = o.rpartition(".")
            if net and role in ("D", "CLK", "E", "S", "R"):
                roles.setdefault(net, {})[role] = o
        # The state elements: a cut net with its data and clock or enable.
        self.state = {n: 0 for n, r in roles.items() if n in inputs and "D" in r and ("CLK" in r or "E" in r)}
        self.roles = {n: roles[n] for n in self.state}
        self.clk_was = {n: START for n in self.state if "CLK" in self.roles[n]}
        self.pads = {o[:-3] for o in outputs if o.endswith(".oe") and o[:-3] in outputs}
        role_outputs = {o for n in self.roles for o in self.roles[n].values()}
        self.pins = [i for i in inputs if i not in self.state and not (i.endswith(".in") and i[:-3] in self.pads)]
        self.outputs = [o for o in outputs if o not in role_outputs and not o.endswith(".oe")]
        # Pin names: ports, and the pads' pins (driven from outside too).
        self.names = {n: n for n in self.pins + self.outputs}
        self.pin_value = {}
        made = {g.out for g in self.gates}
        if len(made) < len(self.gates):
            raise Broken("a net driven by two gates")
        for n in inputs:
            if n in made:
                raise Broken("net %s is an input and is driven" % n)
        self.sinks = outputs
        constants = self._simplify(set(outputs) | set(inputs))
        # Every net starts at 0, so that a loop of logic that holds a value
        # starts, as a latch does, at 0.
        self.values = {g.out: 0 for g in self.gates}
        self.values.update(constants)
        self.values.update(self.state)
        # What to evaluate again when a net changes: the gates that read
        # it, the state elements whose terms it is, the pads it drives.
        self.fanout = {}
        for g in self.gates:
            for n in g.ins:
                self.fanout.setdefault(n, []).append(g)
        self.term_of = {}
        for n, r in self.roles.items():
            for term in r.values():
                self.term_of.setdefault(term, []).append(n)
        self.pad_of = {}
        for p in self.pads:
            for net in (p, p + ".oe"):
                self.pad_of.setdefault(net, []).append(p)
        # At the first step everything is evaluated. Gates are evaluated in
        # the order of their inputs (see settle).
        self.dirty = self._order(self.sinks)
        for k, g in enumerate(self.dirty):
            g.rank = k
        self.dirty_nets = list(self.term_of) + list(self.pad_of)

    def _simplify(self, keep):
        """The same logic in fewer gates (a netlist holds many gates of
        constants and copies): a gate of constants is its value, a row
        that a constant contradicts goes, a constant that a row wants is no
        literal of it, and a copy is the net it copies, but for the nets in
        `keep`, which stay named. Returns the constant nets' values."""
        constants = {"VCC": 1, "GND": 0}
        alias = {}

        def net(x):
            seen = set()
            while x in alias and x not in seen:
                seen.add(x)
                x = alias[x]
            return x
        gates = []
        for g in self._order(self.sinks):
            ins = [net(x) for x in g.ins]
            live = [k for k, x in enumerate(ins) if x not in constants]
            rows = []
            for pattern, value in g.rows:
                if all(pattern[k] == "-" or int(pattern[k]) == constants[x] for k, x in enumerate(ins)
                       if x in constants):
                    rows.append(("".join(pattern[k] for k in live), value))
            ins = [ins[k] for k in live]
            if not ins:
                value = g.hit if rows else g.miss
                constants[g.out] = value
                if g.out in keep:
                    gates.append(Gate([], g.out, [("", "1")] if value else []))
                continue
            if len(ins) == 1 and rows in ([("1", "1")], [("0", "0")]) and g.out not in keep and ins[0] != g.out:
                alias[g.out] = ins[0]
                continue
            gates.append(Gate(ins, g.out, rows))
        for g in gates:
            if any(x in alias for x in g.ins):
                g.__init__([net(x) for x in g.ins], g.out, g.rows)
        self.gates = gates
        return constants

    def _order(self, sinks=()):
        """The gates in the order of their inputs, walked back from the
        gates of the nets `sinks` first. A loop (a latch written as logic)
        is met from the net that leaves it, which comes after the gates that
        read it: they take its value from before the step, as VHDL's
        `q <= f(q)` does."""
        by_out = {g.out: g for g in self.gates}
        done, order = set(), []
        for g in [by_out[n] for n in sinks if n in by_out] + self.gates:
            stack = [(g, iter(g.ins))]
            if g.out in done:
                continue
            done.add(g.out)
            while stack:
                gate, it = stack[-1]
                n = next(it, None)
                if n is None:
                    order.append(gate)
                    stack.pop()
                elif n in by_out and n not in done:
                    done.add(n)
                    stack.append((by_out[n], iter(by_out[n].ins)))
        return order

    def snapshot(self):
        """What the simulation holds, for restore()."""
        return (dict(self.values), dict(self.state), dict(self.clk_was), dict(self.pin_value), list(self.dirty),
                list(self.dirty_nets))

    def restore(self, held):
        self.values, self.state, self.clk_was, self.pin_value = (dict(h) for h in held[:4])
        self.dirty, self.dirty_nets = list(held[4]), list(held[5])

    def registers(self):
        """{NAME: its value} of the registers and latches (the cut nets)."""
        return dict(self.state)

    def output_pins(self):
        # A pin that the netlist only reads (a pad that never drives) shows
        # Z.
        return self.outputs + [p for p in self.pins if p not in self.outputs]

    def _force(self, n):
        """A register's or latch's set and reset, acting at once; a latch
        follows its data while enabled."""
        r = self.roles[n]
        reset = self.values.get(r["R"], X) if "R" in r else 0
        preset = self.values.get(r["S"], X) if "S" in r else 0
        if "E" in r:
            gate = self.values.get(r["E"], X)
            d = self.values.get(r["D"], X)
            if gate == 1:
                self.state[n] = d
            elif gate is X and self.state[n] != d:
                self.state[n] = X
        if reset == 1:
            self.state[n] = 0
        elif preset == 1 and reset == 0:
            self.state[n] = 1
        elif reset is X or preset is X:
            if not (reset is X and self.state[n] == 0) and not (preset is X and reset == 0 and self.state[n] == 1):
                self.state[n] = X

    def changed(self, net, queue):
        """Puts what reads the net into the queue, and brings the state
        elements and pads it steers up to date."""
        for g in self.fanout.get(net, ()):
            if g.rank not in queue.waiting:
                queue.waiting.add(g.rank)
                heapq.heappush(queue, (g.rank, g))
        for n in self.term_of.get(net, ()):
            self._force(n)
            if self.values.get(n, X) != self.state[n]:
                self.values[n] = self.state[n]
                self.changed(n, queue)
        for p in self.pad_of.get(net, ()):
            # A pad's pin reads what the pad drives while it drives, else
            # what drives the pin from outside.
            oe = self.values.get(p + ".oe", X)
            v = self.values.get(p, X) if oe == 1 else self.pin_value.get(p, X) if oe == 0 else X
            if self.values.get(p + ".in", START) != v:
                self.values[p + ".in"] = v
                self.changed(p + ".in", queue)

    def settle(self, nets=()):
        """Evaluates the gates that the changed nets reach until nothing
        changes; logic that does not settle in its time is X."""
        queue = Queue((g.rank, g) for g in self.dirty)
        nets = self.dirty_nets + list(nets)
        self.dirty, self.dirty_nets = [], []
        for n in nets:
            self.changed(n, queue)
        budget = 200 * (len(self.gates) + 1)
        while queue:
            budget -= 1
            if budget < 0:
                for g in self.gates:
                    self.values[g.out] = X
                return
            rank, g = heapq.heappop(queue)
            queue.waiting.discard(rank)
            v = g.value(self.values)
            if self.values.get(g.out, X) != v:
                self.values[g.out] = v
                self.changed(g.out, queue)

    def step(self, values):
        """values: pin -> 0 or 1. Returns pin -> '0', '1', 'Z' or 'X' for
        every output pin."""
        moved = [p for p, v in values.items() if self.pin_value.get(p, START) != v]
        self.pin_value.update(values)
        self.values.update({p: v for p, v in self.pin_value.items() if p not in self.pads})
        self.settle(moved)
        clocked = []
        for n, was in self.clk_was.items():
            c = self.values.get(self.roles[n]["CLK"], X)
            if was == 0 and c == 1:
                clocked.append((n, self.values.get(self.roles[n]["D"], X)))
            elif was is not START and was is not c and (was is X or c is X):
                clocked.append((n, X))
            self.clk_was[n] = c
        moved = []
        for n, v in clocked:
            self.state[n] = v
            self._force(n)
            if self.values.get(n, X) != self.state[n]:
                self.values[n] = self.state[n]
                moved.append(n)
        self.settle(moved)
        return {p: self.shown(p) for p in self.output_pins()}

    def shown(self, p):
        if p not in self.outputs:
            return "Z"
        if p in self.pads:
            oe = self.values.get(p + ".oe", X)
            if oe == 0:
                return "Z"
            if oe is X:
                return "X"
        v = self.values.get(p, X)
        return "X" if v is X else str(v)


def is_netlist(path):
    """A file for netsim: qdif2blif's BLIF (by its first line)."""
    try:
        with open(path) as f:
            return re.match(r"\s*\.model\s", f.readline()) is not None
    except OSError:
        return False
