#!/usr/bin/env python3
"""fuseproof: the JEDEC file, or a netlist of the FPGA path, against the
design's own VHDL, by simulation.

    fuseproof.py [--seed N|A-B] [--steps N] [--every] [--data DIR] [--keep DIR]
                 DESIGN.vif FILE.jed|FILE.blif [DESIGN2.vif FILE2.jed|FILE2.blif ...]

ghdl simulates the VHDL that `vifdump --vhdl` prints for each design file
(with the units of its library "work" that it instantiates, and the pad
cells of the FPGA path as the cell library has them; a three-state bit or
bit vector port made std_logic or std_logic_vector, what the design reads
of it made bit again) under a testbench of seeded random inputs; fusesim.py
runs the same inputs on the JEDEC file's fuse map (the macrocell model of
tools/k82x/README.md, pins only), or netsim.py on a netlist as qdif2blif
writes it (FILE.blif: the cell library's registers, latches and pads). A
component that no entity binds (a synthesis primitive) cannot be
simulated: refused. The ports are those of the entity's PORT clause (its
generics keep their defaults): bits, booleans, vectors, and integers of any
range, whose pins NAME_IBV_i hold the two's complement code of the value
(with a sign bit where the range holds negative values), as vhsyn writes
them, enumerations, whose pins NAMESBV_k hold each literal's code as
vhsyn's report (the design file's name with ".rpt", beside it) gives it,
and records of bits, booleans, vectors, integers, enumerations and records, driven and
read field by field (the pins NAME_FIELD..., as vhsyn flattens the port; an
enumeration field F's pins NAME_FSBV_k, its codes those that the report
gives 'NAME.F'). An
INOUT port of a resolved type is driven by the testbench too, weakly ('H',
'L'), so that a driver of the design wins and the port shows whether the
design drives it; the design reads the port as a device reads its pin,
strong: what it drives, else the testbench's value (which is what the pin
reads in the fuse map where the design does not drive it).

Every output port is compared with the pin of its name after every step
from power-up: a register that no reset or preset sets starts in the VHDL
where its type's left value puts it ('0', false, an integer's left bound)
and in the device where its power-up state does (the device's registers
hold 0), and so does a latch. A difference before every clock has had its
first edge and every latch of the design's architecture has been set or
reset (see mark_latches) is one of the power-up states: the comparison
goes on, and where the two agree from then on the verdict is "differs at
power-up", naming each output with the two values and the step. A design
that holds a signal or an output of a resolved type (std_logic, 'U' until
loaded, and a value computed from 'U' stands for no state the design
starts in) is compared from the first step at which the stimulus has
defined both sides: the VHDL gives every output a value and every clock
has had its first edge; the verdict names that step.
The testbench's signals start with the first vector, so the design sees no
value at time 0 that the stimulus does not give; every name it declares
begins with a prefix that begins none of the design's (free_prefix), so
that no literal or port of the design meets one. Outputs where the VHDL
gives no value ('U', 'X': a register of a resolved type that nothing has
loaded yet, driving an enabled pin) are passed over, and each output must
be compared at least once; where the VHDL gives a value, the device's X (a
gate that reads a net nothing drives, a row that takes a multiplexer
without a source, logic that does not settle) is a difference, after the
power-up states (before them, a state it may power up in). What the
VHDL gives as '-' (a don't-care) is compared nowhere. The designs of one
run share one ghdl analysis and one simulation, by the ghdl that ghdl-sim
names.

The stimulus: the clocks (a port read by 'event or an edge function, or
that a WAIT UNTIL waits for, in the design or through the port maps of its
instances) idle, then each cycle changes the data inputs
(all at once; one at a time when the design has a latch), raises the
clocks, in some cycles changes the data again while the clocks stay at
their active level (a latch open on that level follows them, a register
does not), and lowers them; at times the data stay for a run of two to six
cycles, during which no control comes (a state that only an input held
for cycles reaches is reached). The asynchronous controls (ports that an
IF branch before the clock branch of a clocked process tests) are
inactive for the first two steps (the outputs are compared from power-up,
before anything sets a register), then all asserted with every data input
at 0 (at 1 under an even seed), released with the data at 1 and at 0, all
asserted again with the data the other way (a signal that a control sets
only under some data is set on one side and not the other, and shows),
then, where there are several, each on its own, two steps each; the
registers are then loaded with the data at 1 and at 0, each load followed
by all controls asserted with the data at 0 and at 1 (a reset or preset
narrowed to some data leaves a loaded register as it was); and then
at random cycles for one to three steps, at times together:
a register that comes out of a reset wrong is found. An integer
or enumeration input takes a value of its range when drawn. The state
machines of the device (see Guide) steer the data to the transitions they
have not taken yet; the default length (240 steps) grows while they take
new ones. Where nothing could steer a design with clocks (no report of
vhsyn beside the design file, no register of its state objects in the
device), its verdict says so. --seed A-B runs each pair under each seed
from A to B.

--warned REPORT: eqtune's report; with vhsyn's report beside the design
file, its warnings that a register's start value is not held make a
verdict whose only differences are those registers' power-up states
"differs at power-up, as warned: ...; vhsyn warned: "..."", status 0.

--every: instead of the random stimulus, every combination of the input
ports' values once (an integer over its range, an enumeration over its
literals), for designs without clocks; more than 65536 combinations are
refused.

Prints one line per design, "NAME: equivalent (S steps, C values compared,
from power-up|from step K, ...)", "NAME: differs at power-up: ...",
"NAME: differs: ..." or "NAME: cannot decide: why" (a port the testbench
does not drive, VHDL that ghdl does not read or whose simulation stops at
once; the other designs go on); exit status 0 when all are equivalent, 1
when one differs, 2 when one cannot be decided, a tool fails or a JEDEC file
or netlist is damaged (the reason on stderr, in one line). An output that
the VHDL never gives a value ('-' assigned: a don't-care) needs no pin.
"""
import argparse
import itertools
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
import fusesim  # noqa: E402
import netsim  # noqa: E402

# The ghdl that the simulations run (analysis, elaboration and run): see
# ghdl-sim.
GHDL = os.path.join(HERE, "ghdl-sim")
# The stimulus's default length (steps).
STEPS = 240


class Failed(Exception):
    pass


class Damaged(Failed):
    """A JEDEC file or netlist that cannot be read: refused."""


def run(cmd, cwd=None):
    try:
        r = subprocess.run(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, errors="replace")
    except OSError as e:
        raise Failed("%s: %s" % (cmd[0], e.strerror))
    if r.returncode != 0:
        raise Failed("%s failed (status %d): %s" % (cmd[0], r.returncode, (r.stderr or r.stdout).strip()[:2000]))
    return r.stdout


_vhdlproof = []


def vhdlproof():
    """vhdlproof.py as a module: its reading of the printed VHDL."""
    if not _vhdlproof:
        path = os.path.join(ROOT, "tools", "vhdlproof", "vhdlproof.py")
        if not os.path.exists(path):
            path = shutil.which("vhdlproof.py") or path
        import importlib.util
        spec = importlib.util.spec_from_file_location("vhdlproof", path)
        module = importlib.util.module_from_spec(spec)
        try:
            spec.loader.exec_module(module)
        except OSError as e:
            raise Failed("vhdlproof.py: %s" % e.strerror)
        _vhdlproof.append(module)
    return _vhdlproof[0]


def printed(vif):
    """The VHDL that vifdump prints for the design file, after the units
    of its design library "work" (beside it) that bind its instances (found
    as vhdlproof.py finds them), adapted for ghdl's simulation; and whether
    it starts from 'U' (see undefined_start)."""
    v = vhdlproof()
    vhdl = run(["vifdump", "--vhdl", vif])
    try:
        units = v.library_units(vhdl, [os.path.join(os.path.dirname(os.path.abspath(vif)), "work")])
    except v.ToolFailed as e:
        raise Failed(str(e))
    text = v.with_pad_models("\n".join(units + [vhdl]))
    # A component that no entity binds (a synthesis primitive) would be a
    # black box whose outputs stay 'U': no verdict.
    unbound = {c.lower() for c in re.findall(r"^\w+:(\w+)\n\t(?:PORT|GENERIC) MAP", text, flags=re.M)} - \
        set(v.entities(text))
    if unbound:
        raise Failed("%s: no entity binds the component %s: its VHDL cannot be simulated" % (
            os.path.basename(vif), ", ".join(sorted(unbound))))
    return adapt(text), undefined_start(text)


def adapt(text):
    """The printed VHDL as ghdl simulates it. The types stay as printed (a
    signal of type bit starts at '0', as the device's registers do), but a
    three-state driver of a bit or bit_vector port or of one of its
    elements (printed `t <= x WHEN oe ELSE 'Z';`, `t <= v WHEN oe ELSE
    (OTHERS => 'Z');`, and bit has no 'Z') makes the port std_logic or
    std_logic_vector, its value converted (and what the architecture reads
    of it, to_bit or to_bitvector).
    ATTRIBUTE lines are left out. The literals of std_logic read as
    synthesis reads them: a comparison with '-', 'X', 'U' or 'W' is false,
    'H' is '1' and 'L' '0' (see vhdlproof's std_logic_literals). The
    arithmetic of vectors (`q + 1`), which
    vhsyn reads as unsigned and for which the printed VHDL names no
    package, is that of numeric_bit_unsigned and numeric_std_unsigned.
    Every sensitivity list is completed (see SENSITIVITY)."""
    arithmetic = "".join("\nUSE ieee.%s.\"%s\";" % (p, op) for p in ("numeric_bit_unsigned", "numeric_std_unsigned")
                         for op in ("+", "-"))
    text = vhdlproof().ARITHMETIC.sub(lambda m: m.group(0) + arithmetic, text)
    # The literals of std_logic as synthesis reads them (vhdlproof's rule).
    text, unknown = vhdlproof().std_logic_literals(text)
    text = "\n".join(vhdlproof().for_ghdl(line, unknown, literal_only=True) for line in text.split("\n"))
    # A three-state driver of a port or of one element of it: `t <= x WHEN
    # oe ELSE 'Z';`, `t(1) <= ...`, `t <= v WHEN oe ELSE (OTHERS => 'Z');`.
    tri = re.compile(r"^(\w+)(\(\d+\))? <= (.+) WHEN (.+) ELSE ('Z'|\(OTHERS => 'Z'\));$", re.M)
    for port in set(m.group(1) for m in tri.finditer(text)):
        declaration = re.compile(r"^(\s*%s : (?:OUT|INOUT|BUFFER) )bit(_vector)?\b" % port, re.M | re.I)
        found = declaration.search(text)
        if not found:
            continue
        vector = bool(found.group(2))
        text = declaration.sub(r"\1std_logic\2", text)

        def driver(m):
            whole = vector and not m.group(2)
            return "%s%s <= %s(%s) WHEN %s ELSE %s;" % (m.group(1), m.group(2) or "", "to_stdlogicvector" if whole
                                                         else "to_stdulogic", m.group(3), m.group(4), m.group(5))
        text = re.sub(r"^(%s)(\(\d+\))? <= (.+) WHEN (.+) ELSE ('Z'|\(OTHERS => 'Z'\));$" % port, driver, text,
                      flags=re.M)

        # What the architecture reads of the port (an INOUT port read
        # back) is its bit or bit vector: the drivers, the sensitivity
        # lists and the declarations stay.
        def reads(m):
            lines = m.group(0).split("\n")
            for k, line in enumerate(lines):
                if re.match(r"^\s*(%s\s*(\(\d+\)\s*)?(<=|:)|\w*\s*:?\s*PROCESS\b)" % port, line, flags=re.I):
                    continue
                lines[k] = re.sub(r"\b%s\b" % port, "%s(%s)" % ("to_bitvector" if vector else "to_bit", port), line)
            return "\n".join(lines)
        text = re.sub(r"^ARCHITECTURE .*?^END \w+;", lambda m: reads(m) if re.search(
            r"^%s(\(\d+\))? <= to_std" % port, m.group(0), flags=re.M) else m.group(0), text, flags=re.M | re.S)
    text = re.sub(r"^\s*ATTRIBUTE \w+ of [^\n]*\n", "", text, flags=re.M | re.I)
    # vhsyn reads no sensitivity list: a process is a register, a latch or
    # logic by its statements alone, whatever its list leaves out (an
    # asynchronous reset, a latch's data, a combinational read). ghdl
    # simulates it so with the list completed (VHDL-2008's `all`).
    return SENSITIVITY.sub(r"\1(all)", text)


# A process's head with its sensitivity list, as printed.
SENSITIVITY = re.compile(r"^((?:\w+\s*:\s*)?PROCESS\s*)\((?:[^()]|\([^()]*\))*\)", re.M | re.I)


def type_table(vhdl):
    """{name: declaration} of the named types and subtypes of the printed
    VHDL that a port's type may name: a record's fields [(field, type)],
    else the text of the subtype or array type it stands for."""
    types = {}
    for name, body in re.findall(r"^TYPE (\w+) IS RECORD\b(.*?)^END RECORD;", vhdl, flags=re.M | re.S | re.I):
        types[name.lower()] = [(f.lower(), t.strip()) for f, t in re.findall(r"^\s*(\w+)\s*:\s*(.*?);", body, flags=re.M)]
    for name, text in re.findall(r"^SUBTYPE (\w+) IS (.*?);", vhdl, flags=re.M | re.I):
        types[name.lower()] = text.strip()
    for name, low, direction, high, element in re.findall(
            r"^TYPE (\w+) IS ARRAY\s*\(\s*(\d+)\s+(downto|to)\s+(\d+)\s*\)\s*OF\s+(\w+)\s*;", vhdl,
            flags=re.M | re.I):
        if element.lower() in ("bit", "std_logic", "std_ulogic"):
            types[name.lower()] = "%s_vector(%s %s %s)" % (
                "bit" if element.lower() == "bit" else "std_logic", low, direction, high)
    return types


class Port:
    """A port and its elements: (the name of its pin, the VHDL that reads or
    drives it, the type of that element: bit, boolean or std_logic). A
    vector's element i is the pin NAME_i, an integer's bit i (of its value's
    two's complement code) the pin NAME_IBV_i, bit k of an enumeration's
    code the pin NAMESBV_k, a record's field F the element(s) of NAME_F, as
    vhsyn names the flattened port."""

    SCALARS = ("bit", "boolean", "std_logic", "std_ulogic")

    def __init__(self, name, mode, type_, label, types=None, enums=None, codes=None, prefix=""):
        self.name, self.mode, self.type = name, mode.upper(), type_.lower()
        # The testbench's signal of the port.
        self.signal = "%sp_%s" % (prefix, name)
        self.tag = len(self.signal) - len(name)
        self.low = self.high = None
        # The integers among the elements: {first element: (the VHDL that
        # reads or drives it, low, high, its number of bits)}.
        self.parts = {}
        # The enumerations among the elements (fields of a record): {first
        # element: (the VHDL that reads or drives it, [(literal, code)])}.
        self.coded = {}
        self.label, self.types = label, types or {}
        self.enums, self.codes_of = enums or {}, codes or {}
        r = re.match(r"(integer|natural)\s+range\s+(-?\d+)\s+(to|downto)\s+(-?\d+)$", self.type)
        if r:
            # The bits of the integer's code: two's complement, one bit
            # more for the sign where the range holds a negative value (as
            # vhsyn's bit vector of an integer).
            self.base = "integer"
            self.low, self.high = sorted((int(r.group(2)), int(r.group(4))))
            self.elements = []
            self.shape = self.expand(name, self.signal, self.type, 0)
            return
        if self.type in self.enums:
            # An enumeration's literals, each with its code as vhsyn's
            # report gives it (character k the pin NAMESBV_k).
            self.base = "enum"
            found = (codes or {}).get(name.lower())
            if not found or sorted(found) != sorted(enums[self.type]):
                raise Failed("%s: port %s of type %s: the report gives no code of each of its literals" % (
                    label, name, type_))
            self.codes = [(literal, found[literal]) for literal in enums[self.type]]
            self.elements = [("%sSBV_%d" % (name, i), None, "enum") for i in range(len(self.codes[0][1]))]
            self.shape = None
            return
        self.elements = []
        self.shape = self.expand(name, self.signal, self.type, 0)
        # A port of a null range has no elements: nothing to drive or compare.
        self.base = "record" if self.shape[0] == "record" else self.elements[0][2] if self.elements else "bit"

    def expand(self, pin, target, type_, depth):
        """Adds the elements of a value of the type; returns its shape:
        ("scalar",), ("vector", indices), ("integer", low, high, bits) or
        ("record", [(field, shape)])."""
        t = type_.strip().lower()
        m = re.match(r"(bit_vector|std_logic_vector|std_ulogic_vector)\s*\(\s*(\d+)\s+(downto|to)\s+(\d+)\s*\)$", t)
        r = re.match(r"(integer|natural)\s+range\s+(-?\d+)\s+(to|downto)\s+(-?\d+)$", t)
        if r:
            # The bits of the integer's code: two's complement, one bit
            # more for the sign where the range holds a negative value (as
            # vhsyn's bit vector of an integer).
            low, high = sorted((int(r.group(2)), int(r.group(4))))
            width = max(1, max(abs(low), abs(high)).bit_length() + (1 if low < 0 else 0))
            self.parts[len(self.elements)] = (target, low, high, width)
            self.elements += [("%s_IBV_%d" % (pin, i), target, "integer") for i in range(width)]
            return ("integer", low, high, width)
        if t in self.SCALARS:
            self.elements.append((pin, target, "boolean" if t == "boolean" else "bit" if t == "bit" else "std_logic"))
            return ("scalar",)
        if m:
            base = "bit" if m.group(1) == "bit_vector" else "std_logic"
            left, right = int(m.group(2)), int(m.group(4))
            lo, hi = (right, left) if m.group(3) == "downto" else (left, right)
            # A null range (3 downto 16) has no elements, however far apart its bounds.
            indices = range(lo, hi + 1) if lo <= hi else range(0)
            self.elements += [("%s_%d" % (pin, i), "%s(%d)" % (target, i), base) for i in indices]
            return ("vector", list(indices))
        if t in self.enums:
            # A field of an enumeration type: its code's pins NAME_FSBV_k,
            # the codes as vhsyn's report gives them for 'NAME.F'.
            found = self.codes_of.get(target[self.tag:].lower().replace(".", "_"))
            if not found or sorted(found) != sorted(self.enums[t]):
                raise Failed("%s: port %s of type %s: the report gives no code of each literal of %s" % (
                    self.label, self.name, self.type, target[self.tag:]))
            codes = [(literal, found[literal]) for literal in self.enums[t]]
            self.coded[len(self.elements)] = (target, codes)
            self.elements += [("%sSBV_%d" % (pin, i), target, "enum") for i in range(len(codes[0][1]))]
            return ("enum", codes)
        known = self.types.get(t)
        if isinstance(known, str) and depth < 20:
            return self.expand(pin, target, known, depth + 1)
        if isinstance(known, list) and depth < 20:
            return ("record", [(f, self.expand("%s_%s" % (pin, f), "%s.%s" % (target, f), ft, depth + 1))
                               for f, ft in known])
        raise Failed("%s: port %s of type %s is not simulated" % (self.label, self.name, self.type))

    def value_text(self, bits):
        """The VHDL value of the port whose elements, in order, take the
        bits (a string of '0' and '1')."""
        k = [0]

        def value(shape):
            if shape[0] == "integer":
                code = bits[k[0]:k[0] + shape[3]]
                k[0] += shape[3]
                v = sum(int(c) << b for b, c in enumerate(code))
                return str(v - (1 << shape[3]) if shape[1] < 0 and code[-1] == "1" else v)
            if shape[0] == "record":
                return "(%s)" % ", ".join("%s => %s" % (f, value(s)) for f, s in shape[1])
            if shape[0] == "enum":
                # A code that is no literal's is the first literal's.
                code = bits[k[0]:k[0] + len(shape[1][0][1])]
                k[0] += len(code)
                return next((literal for literal, c in shape[1] if c == code), shape[1][0][0])
            if shape[0] == "vector":
                if not shape[1]:
                    # A null range: "()" is no VHDL; "others" takes the range of the port's type.
                    return "(others => '0')"
                first, k[0] = k[0], k[0] + len(shape[1])
                return "(%s)" % ", ".join("%d => '%s'" % (i, bits[first + j]) for j, i in enumerate(shape[1]))
            bit, kind = bits[k[0]], self.elements[k[0]][2]
            k[0] += 1
            if kind == "boolean":
                return "true" if bit == "1" else "false"
            return "'%s'" % bit

        return value(self.shape)


def process_roles(text):
    """The roles of the names that the processes of the VHDL text read:
    ({clock: the level of its active edge}, {asynchronous control: its
    asserted value}, whether a process holds a latch). A control is a name
    that an IF branch before the clock branch of a clocked process tests."""
    clocks, controls, latched = {}, {}, False
    for body in re.findall(r"PROCESS\b(.*?)END PROCESS", text, flags=re.S | re.I):
        branches = re.findall(r"^\s*(?:IF|ELSIF)\s+(.*?)\s+THEN\s*$", body, flags=re.M | re.I)
        clocked = False
        # A process that waits until its clock is at a level (or at an
        # edge) is clocked by it.
        m = re.search(r"^\s*WAIT UNTIL\s*\(?\s*(\w+)\s*=\s*'([01])'", body, flags=re.M | re.I)
        if m:
            clocks[m.group(1).lower()] = m.group(2)
            continue
        m = re.search(r"^\s*WAIT UNTIL\s*\(?\s*(rising|falling)_edge\s*\(\s*(\w+)\s*\)", body, flags=re.M | re.I)
        if m:
            clocks[m.group(2).lower()] = "1" if m.group(1).lower() == "rising" else "0"
            continue
        for cond in branches:
            m = re.search(r"(\w+)'event\s+AND\s+\(?\s*\1\s*=\s*'([01])'", cond, flags=re.I) or \
                re.search(r"(rising|falling)_edge\s*\(\s*(\w+)\s*\)", cond, flags=re.I)
            if m:
                if m.group(1).lower() in ("rising", "falling"):
                    clocks[m.group(2).lower()] = "1" if m.group(1).lower() == "rising" else "0"
                else:
                    clocks[m.group(1).lower()] = m.group(2)
                clocked = True
                break
        if clocked:
            for cond in branches:
                if "'event" in cond.lower() or "_edge" in cond.lower():
                    break
                for n, v in re.findall(r"\(?\s*(\w+)\s*=\s*'([01])'", cond):
                    controls.setdefault(n.lower(), v)
                for n in re.findall(r"\b(\w+)\b", cond):
                    controls.setdefault(n.lower(), "1")
        elif branches:
            latched = True
    return clocks, controls, latched


def instance_roles(vhdl, top):
    """({clock: level}, {control: asserted value}) of the architecture of
    the entity `top`, with what its instances' port maps pass to
    the clocks and controls of the library units' processes (through every
    level of the hierarchy), by the actual that a formal port of a role
    is associated with (by name, or by position in the unit's PORT
    clause)."""
    ports = {}
    for name, body in re.findall(r"^ENTITY (\w+) IS\b(.*?)^END \1;", vhdl, flags=re.M | re.S | re.I):
        clause = re.search(r"\bPORT\s*\((.*)\)\s*;", body, flags=re.S | re.I)
        ports[name.lower()] = [n.lower() for n in re.findall(r"^\s*(\w+)\s*:", clause.group(1) if clause else "",
                                                             flags=re.M)]
    archs = {}
    for _, entity, body in re.findall(r"^ARCHITECTURE (\w+) OF (\w+) IS\b(.*?)^END \1;", vhdl, flags=re.M | re.S | re.I):
        clocks, controls, _ = process_roles(body)
        maps = []
        for unit, assocs in re.findall(r"^\w+\s*:\s*(?:ENTITY\s+\w+\.)?(\w+)\s*(?:GENERIC MAP\s*\(.*?\)\s*)?"
                                       r"PORT MAP\s*\((.*?)\)\s*;", body, flags=re.M | re.S | re.I):
            pairs = []
            for k, a in enumerate(top_level_split(assocs)):
                formal, arrow, actual = a.partition("=>")
                if not arrow:
                    known = ports.get(unit.lower(), [])
                    formal, actual = (known[k] if k < len(known) else ""), formal
                pairs.append((formal.strip().lower(), actual.strip().lower()))
            maps.append((unit.lower(), pairs))
        archs[entity.lower()] = (clocks, controls, maps)
    # A unit's roles take in those of its instances, until none grows.
    for _ in range(20):
        grown = False
        for clocks, controls, maps in archs.values():
            for unit, pairs in maps:
                inner = archs.get(unit)
                if not inner:
                    continue
                for formal, actual in pairs:
                    if not re.fullmatch(r"[a-z]\w*", actual):
                        continue
                    for role, mine in ((inner[0], clocks), (inner[1], controls)):
                        if formal in role and actual not in mine:
                            mine[actual] = role[formal]
                            grown = True
        if not grown:
            break
    found = archs.get(top.lower(), ({}, {}, []))
    return found[0], found[1]


def top_level_split(text):
    """The comma-separated parts of a list, not split inside brackets."""
    parts, depth, start = [], 0, 0
    for k, c in enumerate(text):
        if c == "(":
            depth += 1
        elif c == ")":
            depth -= 1
        elif c == "," and depth == 0:
            parts.append(text[start:k])
            start = k + 1
    return parts + [text[start:]] if text.strip() else parts


def free_prefix(*texts):
    """The prefix of the testbench's names: "tb_", or "tbN_" where a name
    of the texts begins with that."""
    words = {w.lower() for text in texts for w in re.findall(r"[A-Za-z]\w*", text)}
    n = 0
    while True:
        prefix = "tb%s_" % (n or "")
        if not any(w.startswith(prefix) for w in words):
            return prefix
        n += 1


# A statement that begins on the line after such a line.
STATEMENT_START = re.compile(r"(;|\bTHEN|\bELSE|\bBEGIN|=>|\bLOOP)\s*$", flags=re.I)
SIGNAL_ASSIGNMENT = re.compile(r"^\s*([A-Za-z]\w*)\s*(?:\([^;]*?\)\s*|\.\w+\s*)*<=")


def mark_latches(vhdl, entity, package):
    """The printed VHDL with a flag of its own set beside each signal
    assignment of the processes without a clock of the entity's
    architecture (where its latches are), and of the signals that only the
    branches without a clock edge of a clocked process assign: the signal
    FLAG_N of the package, false until the process first assigns that
    target. A latch holds its
    start until it is first set or reset, as a register until its clock's
    first edge: a difference before every flag is set is one of the
    latches' power-up states. (The processes of a library unit's entity,
    which may have several instances, are not marked.) Returns (the text,
    the number of flags)."""
    arch = re.search(r"^ARCHITECTURE (\w+) OF %s IS\b.*?^END \1;" % re.escape(entity), vhdl, flags=re.M | re.S | re.I)
    if not arch:
        return vhdl, 0
    flags = {}

    def assigned(line, previous):
        a = SIGNAL_ASSIGNMENT.match(line)
        if a and a.group(1).upper() not in ("IF", "ELSIF", "WHEN", "CASE", "RETURN", "WAIT") and \
                STATEMENT_START.search(previous):
            return a.group(1).lower()
        return None

    def marked(m):
        body = m.group(0)
        clocks, _, latched = process_roles(body)
        if not clocks and not latched:
            return body
        lines = body.split("\n")
        begin = next((k for k, line in enumerate(lines) if line.strip().upper() == "BEGIN"), None)
        if begin is None:
            return body
        only = None
        if clocks:
            # A clocked process's latches: the signals that only its
            # branches without the clock edge assign (set or reset, never
            # loaded at an edge). A process that waits for its clock has
            # none.
            if re.search(r"^\s*WAIT UNTIL\b", body, flags=re.M | re.I):
                return body
            edged, other, depth, edge_depth, previous = set(), set(), 0, None, ""
            for line in lines[begin + 1:]:
                word = line.strip().upper()
                if re.match(r"IF\b", word):
                    depth += 1
                    if edge_depth is None and ("'EVENT" in word or "_EDGE" in word):
                        edge_depth = depth
                elif re.match(r"ELSIF\b", word):
                    if edge_depth is None and ("'EVENT" in word or "_EDGE" in word):
                        edge_depth = depth
                    elif edge_depth == depth:
                        edge_depth = None
                elif re.match(r"ELSE\b", word) and edge_depth == depth:
                    edge_depth = None
                elif re.match(r"END IF\b", word):
                    if edge_depth == depth:
                        edge_depth = None
                    depth -= 1
                target = assigned(line, previous)
                if target:
                    (edged if edge_depth is not None else other).add(target)
                if line.strip():
                    previous = line
            only = other - edged
            if not only:
                return body
        out = lines[:begin + 1]
        for line in lines[begin + 1:]:
            previous = next((x for x in reversed(out) if x.strip()), "")
            target = assigned(line, previous)
            if target and (only is None or target in only):
                flag = flags.setdefault((m.start(), target), len(flags))
                out.append("work.%s.flag_%d <= true;" % (package, flag))
            out.append(line)
        return "\n".join(out)

    text = re.sub(r"^\w*\s*:?\s*PROCESS\b.*?^END PROCESS\b[^;]*;", marked, arch.group(0), flags=re.M | re.S | re.I)
    return vhdl[:arch.start()] + text + vhdl[arch.end():], len(flags)


class Design:
    """One design's VHDL: its entity, ports and the roles of its inputs."""

    def __init__(self, vhdl, label, report="", others=()):
        self.label = label
        # What the testbench declares begins with a prefix that begins none
        # of the design's names (nor those of the other texts, a model's),
        # so that none of them hides or meets one of the design's: an
        # enumeration literal `run`, a port `stim`.
        self.prefix = free_prefix(vhdl, *others)
        # The enumeration types of the printed VHDL, and the code of each
        # state object's literals in vhsyn's report ("State encoding (...)
        # for 'NAME' is:", then "LITERAL := b"CODE";" lines).
        enums = {m.group(1).lower(): [x.strip().lower() for x in m.group(2).split(",")]
                 for m in re.finditer(r"^\s*TYPE (\w+) IS \(([^()]*)\);", vhdl, flags=re.M | re.I)}
        codes = {}
        # (A field F of a record port P, 'P.F' in the report, is P_F, as its
        # pins.)
        for m in re.finditer(r"^State encoding \(.*?\) for '([\w.]+)' is:((?:\n\t\S+ :=\tb?\"[01]+\";)+)", report,
                             flags=re.M):
            codes[m.group(1).lower().replace(".", "_")] = dict(re.findall(r"\t(\S+) :=\tb?\"([01]+)\";",
                                                                           m.group(2).lower()))
        self.undefined_start = False  # see undefined_start
        self.machines = set(codes)  # the state objects
        entities = re.findall(r"^ENTITY (\w+) IS", vhdl, flags=re.M | re.I)
        if not entities:
            raise Failed("%s: the printed VHDL holds no entity" % label)
        self.entity = entities[-1]
        head = re.search(r"^ENTITY %s IS(.*?)^END %s;" % (self.entity, self.entity), vhdl, flags=re.M | re.S | re.I)
        self.ports = []
        # The ports are the lines of the PORT clause (a GENERIC clause
        # before it names no port).
        clause = re.search(r"\bPORT\s*\((.*)\)\s*;", head.group(1) if head else "", flags=re.S | re.I)
        types = type_table(vhdl)
        # A port of a type of the design's own declarations needs them in
        # the testbench.
        self.package = bool(re.search(r"^PACKAGE vantrel IS", vhdl, flags=re.M | re.I))
        for line in re.findall(r"^\s*\w+\s*:.*$", clause.group(1) if clause else "", flags=re.M):
            # A port's initial value (after its type) is the design's own.
            m = re.match(r"^\s*(\w+)\s*:\s*(IN|OUT|INOUT|BUFFER)\s+(.*?)\s*(?::=.*?)?;?\s*$", line, flags=re.I)
            if not m:
                raise Failed("%s: a port that is not simulated: %s" % (label, line.strip()))
            self.ports.append(Port(m.group(1), m.group(2), m.group(3), label, types, enums, codes, self.prefix))
        if not self.ports:
            raise Failed("%s: the entity has no ports" % label)
        self.in_ports = [p for p in self.ports if p.mode == "IN"]
        self.out_ports = [p for p in self.ports if p.mode != "IN"]
        # An INOUT port of a resolved type is also driven from outside,
        # weakly ('H', 'L'), so that it is read back where the design does
        # not drive it; its pin gets the same value in the fuse map.
        self.inout_ports = [p for p in self.ports if p.mode == "INOUT" and p.base == "std_logic"]
        # The elements, in port order: (pin name, port).
        self.inputs = [(e[0], p) for p in self.in_ports + self.inout_ports for e in p.elements]
        self.outputs = [(e[0], p) for p in self.out_ports for e in p.elements]
        names = {p.name.lower() for p in self.in_ports
                 if len(p.elements) == 1 and p.base not in ("integer", "record", "enum")}
        # The clocks and asynchronous controls of every process, then those
        # that reach a process of a library unit through an instance's port
        # map (a clock that the top passes to a component is a clock).
        self.clocks, controls, self.latched = process_roles(vhdl)
        passed_clocks, passed_controls = instance_roles(vhdl, self.entity)
        for n, level in passed_clocks.items():
            self.clocks.setdefault(n, level)
        for n, level in passed_controls.items():
            controls.setdefault(n, level)
        self.controls = {n: v for n, v in controls.items() if n in names}  # name -> its asserted value
        for c in self.clocks:
            self.controls.pop(c, None)
        # The flags of the latches' first loads (see mark_latches).
        self.flags = mark_latches(vhdl, self.entity, "")[1]
        self.text = vhdl
        # What the stimulus could not do (see prove), said with the verdict.
        self.unsteered = ""

    def every(self):
        """Every combination of the input ports' values (vectors as the
        stimulus's), for a design without clocks."""
        if self.clocks:
            raise Failed("%s: --every takes designs without clocks" % self.label)
        choices = []
        for p in self.in_ports + self.inout_ports:
            if p.base == "enum":
                choices.append([code for _, code in p.codes])
                continue
            k = 0
            while k < len(p.elements):
                if k in p.coded:
                    # An enumeration field over its literals' codes.
                    codes = [code for _, code in p.coded[k][1]]
                    choices.append(codes)
                    k += len(codes[0])
                    continue
                # An integer over its range, any other element 0 and 1.
                _, low, high, n = p.parts.get(k, (None, 0, 1, 1))
                choices.append(["".join(str(v >> b & 1) for b in range(n)) for v in range(low, high + 1)])
                k += n
        total = 1
        for c in choices:
            total *= len(c)
        if total > 1 << 16:
            raise Failed("%s: %d input combinations, more than --every takes" % (self.label, total))
        return ["".join(v) for v in itertools.product(*choices)] or [""]

    def stimulus(self, seed, steps, guide=None, grow=False, ones=False):
        """The input vectors (strings over the input ports, in port order).
        With a guide (the state machines of the device, see Guide), a cycle
        whose data would take a transition taken before (a machine's state
        and the inputs at the clock edge) takes instead the data that lead,
        now or after the fewest cycles, to a transition not taken yet
        (Guide.plan); with grow as well, the stimulus goes on past `steps`,
        half of them at a time, as long as the last half took a transition
        not taken before (at most eight times `steps`). With ones, the data
        of the first steps are all 1 (an integer's or enumeration's code
        then taken into its range), not drawn."""
        rng = random.Random("%s/%d" % (self.label, seed))
        names = [e.lower() for e, _ in self.inputs]
        integers = [(low, high, [e[0].lower() for e in p.elements[k:k + n]])
                    for p in self.in_ports for k, (_, low, high, n) in p.parts.items()]
        enumerated = [(p.codes, [e[0].lower() for e in p.elements]) for p in self.in_ports if p.base == "enum"]
        enumerated += [(codes, [e[0].lower() for e in p.elements[k:k + len(codes[0][1])]])
                       for p in self.in_ports for k, (_, codes) in p.coded.items()]
        clocks = [n for n in names if n in self.clocks]
        controls = [n for n in names if n in self.controls]
        data = [n for n in names if n not in self.clocks and n not in self.controls]
        value = {n: "0" for n in names}
        for c in clocks:
            value[c] = "0" if self.clocks[c] == "1" else "1"
        for c in controls:
            value[c] = "1" if self.controls[c] == "0" else "0"
        out = []
        if guide is not None and not (clocks and data and guide.registers):
            guide = None
        if guide is not None:
            guide.budget = guide.BUDGET * steps

        def drawn(value):
            # An integer takes a value of its range, an enumeration the code
            # of one of its literals: when drawn, so that a value held over
            # the vectors of a cycle stays what it is.
            for low, high, bits in integers:
                v = low + sum(int(value[b]) << i for i, b in enumerate(bits)) % (high - low + 1)
                for i, b in enumerate(bits):
                    value[b] = str(v >> i & 1)
            for codes, bits in enumerated:
                code = codes[sum(int(value[b]) << i for i, b in enumerate(bits)) % len(codes)][1]
                for b, c in zip(bits, code):
                    value[b] = c
            return value

        def emit():
            out.append("".join(value[n] for n in names))
            if guide is not None:
                guide.step(out[-1])

        def assert_(c, on):
            active = self.controls[c]
            value[c] = active if on else ("0" if active == "1" else "1")

        def choices():
            """The data a cycle may take from here (the guide's plan picks
            among them): for a design with a latch, these or with one input
            changed; else every combination of four data inputs or fewer,
            else eight draws."""
            if self.latched:
                picked = data if len(data) <= 8 else rng.sample(data, 8)
                return [dict(value)] + [drawn(dict(value, **{n: "1" if value[n] == "0" else "0"})) for n in picked]
            if len(data) <= 4:
                return [drawn(dict(value, **dict(zip(data, bits)))) for bits in itertools.product("01", repeat=len(data))]
            return [drawn(dict(value, **{n: rng.choice("01") for n in data})) for _ in range(8)]

        def cycle(vector):
            # One cycle: the data, the clocks' active edge and back.
            edge = dict(vector, **{c: self.clocks[c] for c in clocks})
            return [vector, edge, vector]

        # Power-up first: every control inactive and the clocks idle, so
        # that the outputs show where each register and latch starts before
        # anything sets it (a register with a reset that starts apart
        # shows). Then every control at once with the data all 0 (all 1
        # under an even seed), released with the data at 1 and at 0, at
        # once again with the data the other way, and, where there are
        # several, each on its own with the data random: a signal that a
        # control sets only under some data (and no later step clears) is
        # set on one side and not the other, and shows, before the next
        # assertion sets both. Two steps each.
        def phase(turn, bits):
            for n in data:
                value[n] = bits if bits else rng.choice("01")
            drawn(value)
            for c in turn:
                assert_(c, True)
            emit()
            emit()
            for c in turn:
                assert_(c, False)

        phase([], "1" if ones else "")
        if controls:
            level = "0" if seed % 2 else "1"
            phase(controls, level)
            phase([], "1")
            phase([], "0")
            phase(controls, "1" if level == "0" else "0")
            for c in controls if len(controls) > 1 else []:
                phase([c], "")
            # The registers loaded with the data at 1, then at 0, and every
            # control asserted after each load with the data at 0 and at 1:
            # a reset or preset that comes only under some data (narrowed)
            # leaves a loaded register as it was on one side.
            for load in "10" if clocks else "":
                for bits in "01":
                    for n in data:
                        value[n] = load
                    drawn(value)
                    emit()
                    for level in (True, False):
                        for c in clocks:
                            value[c] = self.clocks[c] if level else ("0" if self.clocks[c] == "1" else "1")
                        emit()
                    phase(controls, bits)
        first = len(out)
        held = {}  # control -> steps it stays asserted
        still = 0  # cycles the data inputs stay as they are
        limit = steps
        while True:
            if len(out) >= limit:
                # Growing: while the last half of the default length took a
                # transition not taken before.
                if not (grow and guide is not None and guide.new_at > limit - max(steps // 2, 3) and
                        limit < 8 * steps):
                    break
                limit += max(steps // 2, 3)
            # Data change while the clocks idle; the controls change here
            # too. At times the data stay for a run of cycles, and no
            # control comes: a state that only inputs held for several
            # cycles reach is reached.
            if still:
                still -= 1
            elif rng.random() < 0.25:
                still = rng.randint(2, 6)
            elif self.latched:
                if data:
                    n = rng.choice(data)
                    value[n] = "1" if value[n] == "0" else "0"
                    drawn(value)
            else:
                for n in data:
                    value[n] = rng.choice("01")
                drawn(value)
            for c in list(held):
                held[c] -= 1
                if held[c] <= 0:
                    assert_(c, False)
                    del held[c]
            steered = False
            if guide is not None and guide.taken(value):
                chosen = guide.plan(value, choices, cycle)
                if chosen is not None:
                    value.update(chosen)
                    steered = True
            if controls and not still and not steered and rng.random() < 0.12:
                c = rng.choice(controls)
                if c not in held:
                    assert_(c, True)
                    held[c] = rng.randint(1, 3) * (3 if clocks else 1)
            emit()
            if clocks:
                if guide is not None:
                    guide.take(value, len(out))
                for c in clocks:
                    value[c] = self.clocks[c]
                emit()
                if not still and not steered and data and rng.random() < 0.4:
                    # The data change also while the clocks stay at their
                    # active level after the edge: a latch open on that
                    # level follows them, a register does not.
                    if self.latched:
                        n = rng.choice(data)
                        value[n] = "1" if value[n] == "0" else "0"
                    else:
                        for n in data:
                            value[n] = rng.choice("01")
                    drawn(value)
                    emit()
                for c in clocks:
                    value[c] = "0" if self.clocks[c] == "1" else "1"
                emit()
        return out[:max(limit, first)]


class Guide:
    """The registers of the state machines in a device (a fuse map or a
    netlist: the pins and nodes NAMESBV_k of each state object that
    vhsyn's report gives codes for), stepped along the stimulus as it is
    drawn, and the transitions the machines have taken: (their state, the
    data and controls at a clock edge)."""

    # The device steps that the plans of one stimulus may take, per step of
    # its default length, and the states one plan looks at.
    BUDGET = 24
    STATES = 16

    def __init__(self, design, device):
        self.device = device
        self.order = [e.lower() for e, _ in design.inputs]
        self.pins = [device.names.get(n.upper()) for n, _ in design.inputs]
        self.data = [n for n in self.order if n not in design.clocks]
        machines = {m.upper() for m in design.machines}
        # A bit that starts at 1 is held complemented, NAMESBV_kN.
        self.registers = sorted(n for n in device.registers()
                                if re.match(r"(\w+)SBV_\d+N?$", n) and re.match(r"(\w+)SBV_", n).group(1) in machines)
        self.done = set()
        self.new_at = 0        # the step of the last transition not taken before
        self.budget = 0        # the device steps left to the plans (set by the stimulus)
        self.exhausted = None  # the count of transitions when a plan last found none

    def state(self):
        now = self.device.registers()
        return tuple(now[n] for n in self.registers)

    def step(self, vector):
        self.device.step({p: int(c) for p, c in zip(self.pins, vector) if p is not None})

    def key(self, value):
        return self.state(), "".join(value[n] for n in self.data)

    def taken(self, value):
        return self.key(value) in self.done

    def take(self, value, step):
        if not self.taken(value):
            self.done.add(self.key(value))
            self.new_at = step

    def plan(self, value, choices, cycle):
        """The data (among choices()) that take a transition not taken yet
        from the machines' state now, or else that lead to it by the fewest
        cycles (each of cycle(data)'s vectors, the device taken back after
        each try): a breadth-first search over at most STATES states. None
        where it finds none, and then none again until a transition is
        taken; within a budget of device steps."""
        if self.exhausted == len(self.done) or self.budget <= 0:
            return None
        options = choices()
        start = self.device.snapshot()
        level, seen, found = [(start, None)], {self.state()}, None
        while level and found is None and self.budget > 0:
            following = []
            for held, first in level:
                self.device.restore(held)
                fresh = [o for o in options if not self.taken(o)]
                if fresh:
                    found = first or fresh[0]
                    break
                for o in options:
                    if len(seen) >= self.STATES or self.budget <= 0:
                        break
                    self.device.restore(held)
                    for v in cycle(o):
                        self.step("".join(v[n] for n in self.order))
                        self.budget -= 1
                    if self.state() not in seen:
                        seen.add(self.state())
                        following.append((self.device.snapshot(), first or o))
            level = following
        self.device.restore(start)
        if found is None:
            self.exhausted = len(self.done)
        return found


def first_values(design, vector):
    """The VHDL values of the driven ports in the first vector: the
    testbench's signals start with them, so that the design does not see
    at time 0 a value the stimulus never gives (an active-low reset that
    '0', the start of bit, would assert)."""
    values, j = {}, 0
    for p in design.in_ports + design.inout_ports:
        bits = vector[j:j + len(p.elements)]
        j += len(p.elements)
        if p.base == "enum":
            values[p.name] = next(literal for literal, code in p.codes if code == bits)
        elif p in design.inout_ports:
            # Driven weakly, element by element.
            values[p.name] = p.value_text(bits).replace("'1'", "'H'").replace("'0'", "'L'")
        else:
            values[p.name] = p.value_text(bits)
    return values


# The integers of the testbenches and their two's complement codes (the
# bits in a string, least significant first): of any range, 32 bits
# included, where 2 ** 31 is no VHDL integer.
CODE_FUNCTIONS = """  function code_bit(v : integer; b : natural) return character is
    -- A negative value's bits are those of -(v + 1), which fits, inverted.
    variable x : integer := v;
  begin
    if v < 0 then x := -(v + 1); end if;
    for k in 1 to b loop x := x / 2; end loop;
    if (x mod 2 = 1) = (v >= 0) then return '1'; else return '0'; end if;
  end function;
  function code_value(s : string; signed : boolean) return integer is
    -- With the sign bit (the last) set, -1 minus the others inverted.
    variable negative : boolean := signed and s(s'right) = '1';
    variable x : integer := 0;
  begin
    for k in s'right - boolean'pos(signed) downto s'left loop
      if (s(k) = '1') /= negative then x := 2 * x + 1; else x := 2 * x; end if;
    end loop;
    if negative then return -x - 1; else return x; end if;
  end function;"""


def code_functions(prefix):
    """CODE_FUNCTIONS, their names after the prefix."""
    return CODE_FUNCTIONS.replace("function code_", "function %scode_" % prefix).split("\n")


def testbench(k, design, stim, clocks_at_default=False):
    """A testbench entity (unit_name(design, "bench", k)) of the design
    renamed as dut_text renames it: it applies the vectors and writes "K
    STEP VALUES" per step (VALUES ending in 1 once every flag of
    mark_latches is set, 0 before, where the design has them). Its signals
    start at the first vector's values, the clocks too unless
    clocks_at_default (then at their type's default, as a user's testbench
    starts them: the first vector may give one an event at time 0). Every
    name it declares begins with the design's prefix (free_prefix); those
    of std.textio are named in full, since a use clause of the package
    would hide them behind a literal of the design (`write`, `line`)."""
    n = design.prefix
    lines = ["library ieee;", "use ieee.std_logic_1164.all;"]
    if design.package:
        lines.append("use work.%s.all;" % unit_name(design, "dut", k, "vantrel"))
    lines += ["entity %s is end entity;" % unit_name(design, "bench", k),
              "architecture sim of %s is" % unit_name(design, "bench", k)]
    first = first_values(design, stim[0])
    if clocks_at_default:
        first = {name: v for name, v in first.items() if name.lower() not in design.clocks}
    for p in design.ports:
        lines.append("  signal %s : %s%s;" % (p.signal, p.type, " := " + first[p.name] if p.name in first else ""))
    width = len(design.inputs)
    lines.append("  type %sstim_t is array (natural range <>) of string(1 to %d);" % (n, width))
    vectors = ",\n    ".join('"%s"' % v for v in stim)
    lines.append("  constant %sstim : %sstim_t := (%s);" % (n, n, vectors if len(stim) > 1 else "0 => " + vectors))
    if design.inout_ports:
        # The design reads an INOUT port as a device reads its pin: the
        # value driven onto it, strong, its own or else the testbench's
        # (which the testbench drives weakly so that a driver of the design
        # wins, and whose strength shows whether the design drives).
        # (ghdl takes a conversion in only with one out: that one changes
        # nothing.)
        for t in ("std_ulogic", "std_ulogic_vector"):
            lines.append("  function %spin(s : %s) return %s is begin return to_x01z(s); end function;" % (n, t, t))
            lines.append("  function %sdrive(s : %s) return %s is begin return s; end function;" % (n, t, t))
        # An array type of the design's own (of std_logic elements) too.
        for t in sorted({p.type for p in design.inout_ports if re.fullmatch(r"\w+", p.type)} -
                        {"std_ulogic", "std_logic", "std_ulogic_vector", "std_logic_vector"}):
            lines.append("  function %spin(s : %s) return %s is begin return %s(to_x01z(std_ulogic_vector(s))); "
                         "end function;" % (n, t, t, t))
            lines.append("  function %sdrive(s : %s) return %s is begin return s; end function;" % (n, t, t))
    lines += code_functions(n)
    lines.append("begin")
    lines.append("  %sdut: entity work.%s port map (%s);" % (n, unit_name(design, "dut", k), ", ".join(
        ("%sdrive(%s) => %spin(%s)" % (n, p.name, n, p.signal) if p in design.inout_ports
         else "%s => %s" % (p.name, p.signal)) for p in design.ports)))
    i, o = n + "i", n + "o"
    stim_i = "%sstim(%s)" % (n, i)
    lines.append("  %srun: process" % n)
    lines.append("    variable %sl : std.textio.line;" % n)
    lines.append("    variable %s : string(1 to %d);" % (o, max(1, len(design.outputs)) + (1 if design.flags else 0)))
    lines.append("  begin")
    lines.append("    for %s in %sstim'range loop" % (i, n))
    j = 0
    for p in design.in_ports + design.inout_ports:
        if p.base == "enum":
            for literal, code in p.codes:
                lines.append('      if %s(%d to %d) = "%s" then %s <= %s; end if;' % (
                    stim_i, j + 1, j + len(code), code, p.signal, literal))
            j += len(p.elements)
            continue
        for e, (_, target, kind) in enumerate(p.elements):
            if e in p.coded:
                # An enumeration field: the literal of its code.
                _, codes = p.coded[e]
                for literal, code in codes:
                    lines.append('      if %s(%d to %d) = "%s" then %s <= %s; end if;' % (
                        stim_i, j + 1, j + len(code), code, target, literal))
                j += len(codes[0][1])
            if kind == "enum":
                continue
            if e in p.parts:
                _, low, _, bits = p.parts[e]
                lines.append("      %s <= %scode_value(%s(%d to %d), %s);" % (
                    target, n, stim_i, j + 1, j + bits, "true" if low < 0 else "false"))
            if kind == "integer":
                j += p.parts[e][3] if e in p.parts else 0
                continue
            j += 1
            if kind == "boolean":
                lines.append("      %s <= %s(%d) = '1';" % (target, stim_i, j))
            elif p in design.inout_ports:
                lines.append("      if %s(%d) = '1' then %s <= 'H'; else %s <= 'L'; end if;" % (
                    stim_i, j, target, target))
            else:
                lines.append("      if %s(%d) = '1' then %s <= '1'; else %s <= '0'; end if;" % (
                    stim_i, j, target, target))
    lines.append("      wait for 10 ns;")
    j = 0
    for p in design.out_ports:
        if p.base == "enum":
            # The code of the literal the port holds.
            lines.append("      case %s is" % p.signal)
            for literal, code in p.codes:
                lines.append('        when %s => %s(%d to %d) := "%s";' % (literal, o, j + 1, j + len(code), code))
            lines.append("      end case;")
            j += len(p.elements)
            continue
        for b, (_, source, kind) in enumerate(p.elements):
            if kind == "enum":
                if b in p.coded:
                    # An enumeration field: the code of the literal it holds.
                    _, codes = p.coded[b]
                    lines.append("      case %s is" % source)
                    for literal, code in codes:
                        lines.append('        when %s => %s(%d to %d) := "%s";' % (literal, o, j + 1, j + len(code), code))
                    lines.append("      end case;")
                    j += len(codes[0][1])
                continue
            j += 1
            if kind == "integer":
                first = max(e for e in p.parts if e <= b)
                lines.append("      %s(%d) := %scode_bit(%s, %d);" % (o, j, n, source, b - first))
            elif kind == "boolean":
                lines.append("      if %s then %s(%d) := '1'; else %s(%d) := '0'; end if;" % (source, o, j, o, j))
            elif kind == "bit":
                lines.append("      if %s = '1' then %s(%d) := '1'; else %s(%d) := '0'; end if;" % (source, o, j, o, j))
            elif p in design.inout_ports:
                # Only the testbench's weak value: the design drives none.
                lines.append("      case %s is when '0' => %s(%d) := '0'; when '1' => %s(%d) := '1'; "
                             "when 'Z' | 'L' | 'H' => %s(%d) := 'Z'; when others => %s(%d) := 'X'; end case;" % (
                                 source, o, j, o, j, o, j, o, j))
            else:
                lines.append("      case %s is when '0' | 'L' => %s(%d) := '0'; when '1' | 'H' => %s(%d) := '1'; "
                             "when 'Z' => %s(%d) := 'Z'; when '-' => %s(%d) := '-'; when others => %s(%d) := 'X'; "
                             "end case;" % (source, o, j, o, j, o, j, o, j, o, j))
    if design.flags:
        # Whether every latch has been loaded.
        latches = unit_name(design, "flags", k)
        lines.append("      if %s then %s(%d) := '1'; else %s(%d) := '0'; end if;" % (
            " and ".join("work.%s.flag_%d" % (latches, f) for f in range(design.flags)), o, j + 1, o, j + 1))
    lines.append('      std.textio.write(%sl, string\'("%d ") & integer\'image(%s) & " " & %s);' % (n, k, i, o))
    lines.append("      std.textio.writeline(std.textio.output, %sl);" % n)
    lines.append("    end loop;")
    lines.append("    wait;")
    lines.append("  end process;")
    lines.append("end architecture;")
    return "\n".join(lines) + "\n"


def unit_name(design, what, k, unit=None):
    """The name of a unit of design K in the shared library: what
    ("dut", "bench", "model", ...) and K after the design's prefix, then
    the unit's own name where one of the design's units is renamed."""
    return "%s%s_%d%s" % (design.prefix, what, k, "_" + unit if unit else "")


def dut_text(vhdl, design, k):
    """The design's units for a shared library: its entity renamed
    unit_name(design, "dut", k), those of its library units and its
    packages of outside declarations (attributes, and the components that
    an instance of an entity without a component declaration names:
    vantrel...) unit_name(design, "dut", k, NAME); before them, the package
    of the flags of its latches' first loads (mark_latches)."""
    text = re.sub(r"\b(vantrel\w*)", lambda m: unit_name(design, "dut", k, m.group(1)), vhdl, flags=re.I)
    for e in set(re.findall(r"^ENTITY (\w+) IS", text, flags=re.M | re.I)):
        new = unit_name(design, "dut", k, None if e.lower() == design.entity.lower() else e)
        text = re.sub(r"\b%s\b" % re.escape(e), new, text, flags=re.I)
    if design.flags:
        latches = unit_name(design, "flags", k)
        text, _ = mark_latches(text, unit_name(design, "dut", k), latches)
        text = "package %s is\n%s\nend package;\n\n%s" % (latches, "\n".join(
            "  signal flag_%d : boolean := false;" % f for f in range(design.flags)), text)
    return text


def one_line(e):
    """A failure's reason in one line."""
    return str(e).strip().split("\n")[0][:400]


def prove(pairs, seeds, steps, data, work, every=False, warned=()):
    """Returns (status, lines). Each pair runs under each seed's stimulus
    (its line names the seed where there are several). A design that cannot
    be simulated (a port of a type the testbench does not drive, VHDL that
    ghdl does not read) gets "cannot decide: why" and the others go on; a
    damaged JEDEC file or netlist stops the run (Failed)."""
    designs, undecided = {}, {}
    labels = []
    for k, (vif, jed, seed) in enumerate((vif, jed, seed) for seed in seeds for vif, jed in pairs):
        label = os.path.splitext(os.path.basename(vif))[0]
        labels.append(label if len(seeds) == 1 else "%s (seed %d)" % (label, seed))
        try:
            device = netsim.Netlist(jed) if netsim.is_netlist(jed) else fusesim.Device(jed, data)
        except (fusesim.Broken, netsim.Broken) as e:
            raise Damaged("%s: %s" % (jed, e))
        try:
            vhdl, undefined = printed(vif)
            report = os.path.splitext(vif)[0] + ".rpt"
            try:
                with open(report, errors="replace") as f:
                    report = f.read()
            except OSError:
                report = None
            design = Design(vhdl, label, report or "")
            design.undefined_start = undefined
            design.warnings = warnings_in(report or "")
            for name in warned:
                design.warnings += warnings_in(read_text(name))
            # The device steers the stimulus to its state machines'
            # transitions, and is taken back to power-up for the comparison;
            # the default length grows while they take new ones, a length
            # asked for is kept.
            power_up = device.snapshot()
            guide = Guide(design, device)
            stim = design.every() if every else design.stimulus(seed, steps or STEPS, guide, grow=steps is None)
            device.restore(power_up)
            # A stimulus that nothing steered says so: without vhsyn's
            # report the state machines are not known.
            if not every and design.clocks:
                if report is None:
                    design.unsteered = "not steered: no report of vhsyn (%s) beside the design file names its " \
                        "state machines" % os.path.basename(os.path.splitext(vif)[0] + ".rpt")
                elif design.machines and not guide.registers:
                    objects = sorted(design.machines)
                    design.unsteered = "not steered: the %s holds no register NAMESBV_k of the state object%s %s" % (
                        device.what, "s" if len(objects) > 1 else "", ", ".join(objects))
        except Failed as e:
            said = one_line(e)
            undecided[k] = said[len(label) + 2:] if said.startswith(label + ": ") else said
            continue
        with open(os.path.join(work, "dut_%d.vhd" % k), "w") as f:
            f.write(dut_text(vhdl, design, k))
        with open(os.path.join(work, "tb_%d.vhd" % k), "w") as f:
            f.write(testbench(k, design, stim))
        designs[k] = (labels[k], design, device, stim)
    # The top, of a name that no design's begins with.
    top_name = free_prefix(*(d.text for _, d, _, _ in designs.values())) + "top"

    def write_top():
        top = ["entity %s is end entity;" % top_name, "architecture all_of of %s is" % top_name, "begin"]
        top += ["  t%d: entity work.%s;" % (k, unit_name(designs[k][1], "bench", k)) for k in designs]
        top.append("end architecture;")
        with open(os.path.join(work, "top.vhd"), "w") as f:
            f.write("\n".join(top) + "\n")

    # One analysis of all with the top (each run of ghdl costs); where it
    # fails, each design's on its own, then the top of those it takes.
    write_top()
    try:
        run([GHDL, "-a", "--std=08"] + ["%s_%d.vhd" % (f, k) for f in ("dut", "tb") for k in designs] + ["top.vhd"],
            cwd=work)
    except Failed:
        for k in list(designs):
            try:
                run([GHDL, "-a", "--std=08", "dut_%d.vhd" % k, "tb_%d.vhd" % k], cwd=work)
            except Failed as e:
                undecided[k] = "ghdl cannot analyse its VHDL: %s" % one_line(e).split("failed (status 1): ")[-1]
                del designs[k]
        write_top()
        run([GHDL, "-a", "--std=08", "top.vhd"], cwd=work)
    seen, stopped = {}, {}

    def simulate(top):
        r = subprocess.run([GHDL, "--elab-run", "--std=08", top], cwd=work, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, text=True, errors="replace")
        values(r.stdout, seen)
        why = next((l for l in r.stdout.splitlines() if "error:" in l), "status %d" % r.returncode)
        return r.returncode, why.split("error:", 1)[-1].strip()

    status, why = simulate(top_name)
    if status:
        # A design whose VHDL cannot be simulated to the end (an integer
        # out of its range, say) stops the others too: each on its own.
        seen = {}
        for k in designs:
            rc, why = simulate(unit_name(designs[k][1], "bench", k))
            if rc:
                stopped[k] = why
    status, report = 0, []
    for k, label in enumerate(labels):
        if k not in designs:
            status = status or 2
            report.append("%s: cannot decide: %s" % (label, undecided[k]))
            continue
        label, design, device, stim = designs[k]
        vhdl = seen.get(k, {})
        if k in stopped and not vhdl:
            status = status or 2
            report.append("%s: cannot decide: the VHDL simulation stops at once: %s" % (label, stopped[k]))
            continue
        verdict = as_warned(compare(design, device, stim[:len(vhdl)] if k in stopped else stim, vhdl),
                            design.warnings)
        if k in stopped and not verdict.startswith("differs"):
            verdict += "; the VHDL simulation stops there: %s" % stopped[k]
        if verdict.startswith("differs") and not verdict.startswith(AS_WARNED):
            status = 1
        elif verdict.startswith("cannot decide"):
            status = status or 2
        report.append("%s: %s" % (label, verdict))
    return status, report


def read_text(name):
    try:
        with open(name, errors="replace") as f:
            return f.read()
    except OSError as e:
        raise Failed("%s: %s" % (name, e.strerror))


def values(output, seen):
    """Adds the testbenches' lines "K STEP VALUES" of a simulation's output
    to seen ({K: {STEP: VALUES}})."""
    for line in output.splitlines():
        w = line.split()
        if len(w) == 3 and w[0].isdigit() and w[1].isdigit():
            seen.setdefault(int(w[0]), {})[int(w[1])] = w[2]
    return seen


def undefined_start(vhdl):
    """Whether the printed VHDL holds an object of a resolved type that is
    not an input (a signal or output of std_logic): one that is 'U' until
    loaded, from which the design may compute defined values (`r = '0'` is
    false while r is 'U') that stand for no state the design starts in."""
    return re.search(r"^\s*(?:SIGNAL\s+[\w, ]+|\w+\s*:\s*(?:OUT|INOUT|BUFFER))\s*:?\s*std_u?logic", vhdl,
                     flags=re.M | re.I) is not None


# The verdict on a difference only at power-up, of registers whose start
# value vhsyn (W540) or eqtune said by name it does not hold: the one
# wording of chainrun, qdifrun, fuseproof and vh2sim.
AS_WARNED = "differs at power-up, as warned: "


def warnings_in(text):
    """The warnings of a report that a register's or latch's start value is
    not held, vhsyn's (W540, W541) and eqtune's: [(register, who, the warning's text)], the
    register lower-cased."""
    found = [(m.group(2).lower(), "vhsyn", m.group(1)) for m in
             re.finditer(r"\(W540\) (The register '([^']+)' starts at .*?instead\.)", text)]
    found += [(m.group(2).lower(), "vhsyn", m.group(1)) for m in
              re.finditer(r"\(W541\) (The latch '([^']+)' is a loop of logic, .*?start value\.)", text)]
    found += [(m.group(2).lower(), "eqtune", m.group(1)) for m in
              re.finditer(r"(The power-up state of register (\S+) differs from the design's\.)", text)]
    found += [(m.group(2).lower(), "eqtune", m.group(1)) for m in
              re.finditer(r"(The power-up state of latch (\S+) is not held: .*?starts unknown\.)", text)]
    return found


def as_warned(verdict, warnings):
    """A verdict "differs at power-up: ..." whose every output is a
    register that a warning names (or an element of one: NAME_...) becomes
    AS_WARNED, the differences and the warnings; any other stays."""
    head = "differs at power-up: "
    if not verdict.startswith(head):
        return verdict
    names = re.findall(r"(\w+) is \S+ in the VHDL", verdict)
    used = []
    for name in names:
        n = name.lower()
        w = next((w for w in warnings if n == w[0] or n.startswith(w[0] + "_") or
                  re.sub(r"_ibv_(\d+)$", r"_\1", n) == re.sub(r"_ibv_(\d+)$", r"_\1", w[0])), None)
        if w is None:
            return verdict
        if w not in used:
            used.append(w)
    if not names:
        return verdict
    return AS_WARNED + verdict[len(head):] + "; " + "; ".join('%s warned: "%s"' % (who, text)
                                                              for _, who, text in used)


def compare(design, device, stim, vhdl, power_up=True):
    """The verdict on the device under the stimulus against the VHDL's
    values per step. With power_up, a difference before every clock has
    had its first edge and every latch of the design's architecture has
    been set or reset (mark_latches) is one of the registers' and latches'
    power-up states (the comparison goes on); without, where both sides
    start their registers alike, it is a difference as any other. What the
    VHDL leaves undefined ('U', 'X') or does not care about ('-') is not
    compared; where the VHDL gives a value, the device's X (a net that
    nothing drives, logic that does not settle) is a difference, but for
    the power-up states: before every clock's first edge and latch's first
    load, the device's X is a state it may power up in (a latch written as
    a loop of logic), no value to compare; unless the device says that an
    unknown is a difference there too (`unknowns_differ`: a VHDL model,
    whose registers start at 0)."""
    pins = device.names
    out_pins = set(device.output_pins())
    strict = getattr(device, "unknowns_differ", False)
    latches_loaded = None
    if design.flags:
        # The last character of each step's values: every latch loaded.
        latches_loaded = next((step for step in sorted(vhdl) if vhdl[step].endswith("1")), len(stim))
        vhdl = {step: v[:-1] for step, v in vhdl.items()}
    inputs = []
    for name, _ in design.inputs:
        inputs.append(pins.get(name.upper()))
    outputs, free, dontcare = [], [], []
    for j, (name, _) in enumerate(design.outputs):
        p = pins.get(name.upper())
        if p is None or p not in out_pins:
            # An output that the VHDL never gives a value ('-' assigned: a
            # don't-care) needs no pin.
            if vhdl and all(vhdl[k][j] not in "01Z" for k in vhdl):
                free.append(name)
                continue
            return "differs: output %s has no output pin in the %s" % (name, device.what)
        if vhdl and all(vhdl[k][j] == "-" for k in vhdl):
            # A don't-care ('-') everywhere: whatever its pin shows.
            dontcare.append(name)
            continue
        outputs.append((name, p))
    compared = {name: 0 for name, _ in outputs}
    column = {name: j for j, (name, _) in enumerate(design.outputs)}
    total = 0
    # Every step counts, from power-up: a register that no reset or preset
    # sets starts where the VHDL's initial value puts it (its type's left
    # value) and in the device where its power-up state does, and so does
    # a latch. Until every clock has had its first edge and every latch has
    # been set or reset, a difference is one of the power-up states: the
    # comparison goes on, to say whether the two agree once the registers
    # and latches are loaded. The asynchronous controls come again at
    # random times, so a register that comes out of a reset wrong is found.
    names = [n.lower() for n, _ in design.inputs]
    edges = []
    for clock, level in design.clocks.items():
        if clock in names:
            j = names.index(clock)
            edges.append(next((k for k in range(1, len(stim)) if stim[k][j] == level != stim[k - 1][j]), len(stim)))
    clocked = max(edges, default=0)
    loaded = max(clocked, latches_loaded or 0)
    if design.undefined_start:
        # A design that starts from 'U' has no power-up state to compare:
        # the comparison starts where the VHDL gives every output a value
        # (a don't-care counts as one) and every clock has had its first
        # edge.
        defined = next((step for step in sorted(vhdl) if all(vhdl[step][column[n]] in "01Z-" for n, _ in outputs)),
                       len(stim))
        start = max(clocked, defined)
    else:
        start = 0
    # Where the power-up states end: the clocks' first edges, the latches'
    # first loads.
    ends = [e for e, there in ((("every clock has had its first edge", "every clock's first edge"), edges),
                               (("every latch has been set or reset", "every latch's first set or reset"),
                                latches_loaded is not None)) if there]
    where, before = (" and ".join(e[k] for e in ends) or "power-up" for k in (0, 1))
    at_power_up = {}
    for step, vector in enumerate(stim):
        values = {p: int(c) for p, c in zip(inputs, vector) if p is not None}
        shown = device.step(values)
        expect = vhdl.get(step)
        if expect is None:
            return "differs: the VHDL simulation stopped before step %d" % step
        if step < start:
            continue
        for name, p in outputs:
            j = column[name]
            got = shown[p]
            # What the VHDL leaves undefined is no difference: its 'U' or
            # 'X' (a register of a resolved type that nothing has loaded
            # yet), its don't-care '-'. The device's X where the VHDL gives
            # a value is one, once its power-up states are over.
            if expect[j] not in "01Z" or got == "X" and step < loaded and power_up and not strict:
                continue
            if expect[j] != got:
                if step >= loaded or not power_up:
                    return "differs: output %s at step %d: the VHDL gives %s, the %s %s (inputs %s: %s)%s" % (
                        name, step, expect[j], device.what, got, " ".join(n for n, _ in design.inputs), vector,
                        "; before %s, and the design's registers and latches start at 0, as the %s's do" % (
                            before, device.what) if step < loaded else "")
                at_power_up.setdefault(name, "%s is %s in the VHDL, %s in the %s (step %d)" % (
                    name, expect[j], got, device.what, step))
                continue
            compared[name] += 1
            total += 1
    never = [n for n, c in compared.items() if c == 0 and n not in at_power_up]
    if never:
        silent = [n for n in never if not any(vhdl[k][column[n]] in "01Z" for k in vhdl)]
        if silent:
            return "differs: the VHDL never gives a value of %s" % ", ".join(silent)
        return "differs: the %s never gives a value of %s" % (device.what, ", ".join(never))
    if at_power_up:
        return "differs at power-up: %s; the same from step %d, where %s" % (
            "; ".join(at_power_up.values()), loaded, where)
    return "equivalent (%d steps, %d values compared, %s%s%s%s)" % (
        len(stim), total, "from step %d, where the stimulus has defined both sides" % start if start else "from power-up",
        "; %s: no value in the VHDL, no pin in the %s" % (", ".join(free), device.what) if free else "",
        "; %s: a don't-care in the VHDL" % ", ".join(dontcare) if dontcare else "",
        "; " + design.unsteered if design.unsteered else "")


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--seed", default="1", help="the stimulus's seed N, or seeds A-B: each pair under each")
    ap.add_argument("--steps", type=int, help="the stimulus's length (default %d, longer while the state machines "
                    "take new transitions)" % STEPS)
    ap.add_argument("--every", action="store_true", help="every input combination (designs without clocks)")
    ap.add_argument("--data", default=os.path.join(ROOT, "data"))
    ap.add_argument("--keep")
    ap.add_argument("--warned", action="append", default=[], metavar="REPORT",
                    help="eqtune's report: a power-up difference of a register it warns of is as warned")
    ap.add_argument("files", nargs="+")
    args = ap.parse_args(argv[1:])
    if len(args.files) % 2:
        ap.error("DESIGN.vif FILE.jed|FILE.blif pairs expected")
    pairs = list(zip(args.files[0::2], args.files[1::2]))
    m = re.fullmatch(r"(\d+)(?:-(\d+))?", args.seed)
    if not m or int(m.group(2) or m.group(1)) < int(m.group(1)):
        ap.error("--seed N or A-B (A <= B) expected")
    seeds = list(range(int(m.group(1)), int(m.group(2) or m.group(1)) + 1))
    work = args.keep or tempfile.mkdtemp(prefix="fuseproof.")
    os.makedirs(work, exist_ok=True)
    try:
        status, report = prove(pairs, seeds, args.steps, args.data, work, args.every, args.warned)
    except Damaged as e:
        sys.stderr.write("fuseproof: %s\n" % one_line(e))
        return 2
    except Failed as e:
        sys.stderr.write("fuseproof: cannot decide: %s\n" % one_line(e))
        return 2
    except Exception as e:  # noqa: B902 (a fault of the proof's own: one line, not a traceback)
        sys.stderr.write("fuseproof: failed: %s\n" % vhdlproof().fault(e, args.keep))
        return 2
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)
    for line in report:
        print(line)
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
