#!/usr/bin/env python3
"""Writes the data files of our 82x family from its one description.

    gen_k82x.py [--check] [--data DIR] [DESCRIPTION]

DESCRIPTION defaults to k82x.dev beside this script, DIR to the data/ folder
of the source tree. The generator writes DIR/k82x.fit, DIR/k82x.drc and
DIR/k82x.phy whole, and replaces the generated 82x blocks of DIR/pld.opt and
DIR/devices.dat (the rest of both files is written by hand). With --check
nothing is written: the files are compared with what the description gives,
and the status is 1 when any of them differs. README.md beside this script describes the description
and every rule the generator applies.
"""

import os
import re
import sys

REVISION = "(V3.22)"
BLOCK_START = "The 82x family, the devices of the fitter devplace."
BLOCK_END = "End of the generated 82x block."
DAT_BLOCK_START = "# The 82x family, the devices of the fitter devplace."
DAT_BLOCK_END = "# End of the generated 82x block."
MACROCELLS = 16      # macrocells of a logic block
SLOTS = 80           # product-term slots of a logic block
WINDOW_GROUPS = 4    # groups of four slots in the window of a macrocell
WINDOW_TERMS = 4 * WINDOW_GROUPS  # the product terms one macrocell sums
STEERING_FUSES = 12  # per macrocell: one per slot pair, one per single slot
BANKS_PER_LAB = 6    # preset, reset, four output enables


class DescriptionError(Exception):
    pass


def numbers(words, where):
    """Number list: single numbers and ranges a..b."""
    out = []
    for w in words:
        try:
            if ".." in w:
                a, b = w.split("..")
                a, b = int(a), int(b)
                if a > b:
                    raise ValueError
                out.extend(range(a, b + 1))
            else:
                out.append(int(w))
        except ValueError:
            raise DescriptionError("%s: not a number list: %s" % (where, w))
    return out


class Device:
    def __init__(self, name):
        self.name = name
        self.clock = []
        self.input_clock = None
        self.input = []
        self.ireg = []
        self.dblreg = []
        self.vcc = []
        self.gnd = []
        self.fb2io = 0
        self.packages = []  # (name, report type, is default, grid or None)
        self.plcc = {}  # side ("top", "left", "bottom", "right") -> package pins
        self.settings = []

    # ------------------------------------------------------------ layout
    def lay_out(self):
        where = "device " + self.name
        for key in ("pins", "labs", "io", "buried", "pim", "sources", "limit", "reach"):
            if not hasattr(self, key):
                raise DescriptionError("%s: no %s" % (where, key))
        if self.io + self.buried != MACROCELLS:
            raise DescriptionError("%s: io + buried must be %d" % (where, MACROCELLS))
        if self.labs * BANKS_PER_LAB >= 50:
            raise DescriptionError("%s: bank numbers must stay below 50" % where)
        if self.input_clock is None:
            self.input_clock = list(self.clock)
        everything = self.vcc + self.gnd + self.clock + self.input
        if len(set(everything)) != len(everything):
            raise DescriptionError("%s: a pin is named twice" % where)
        if any(p < 1 or p > self.pins for p in everything):
            raise DescriptionError("%s: a pin beyond the pin count" % where)
        if not set(self.ireg) <= set(self.input):
            raise DescriptionError("%s: input registers only on dedicated inputs" % where)
        if not set(self.dblreg) <= set(self.ireg) or len(set(self.dblreg)) != len(self.dblreg):
            raise DescriptionError("%s: double input registers only on distinct input-register pins" % where)
        if not set(self.input_clock) <= set(self.clock):
            raise DescriptionError("%s: input_clock must name clock pins" % where)
        self.power = set(self.vcc) | set(self.gnd)
        self.dedicated = sorted(self.clock + self.input)
        self.io_pins = [p for p in range(1, self.pins + 1) if p not in self.power and p not in self.dedicated]
        if len(self.io_pins) != self.labs * self.io:
            raise DescriptionError("%s: %d pins are left for I/O, %d needed" %
                                   (where, len(self.io_pins), self.labs * self.io))
        if len(self.settings) != self.sources:
            raise DescriptionError("%s: one setting per multiplexer input" % where)
        width = len(self.settings[0])
        if width not in (4, 5) or any(len(s) != width or set(s) - set("01") for s in self.settings):
            raise DescriptionError("%s: settings are words of four or five fuses" % where)
        if len(set(self.settings)) != len(self.settings) or self.none_setting() in self.settings:
            raise DescriptionError("%s: settings must differ from each other and from %s" %
                                   (where, self.none_setting()))
        if self.fb2io > self.io:
            raise DescriptionError("%s: fb2io beyond the I/O macrocells" % where)
        if not self.packages or sum(1 for p in self.packages if p[2]) != 1:
            raise DescriptionError("%s: one default package" % where)
        has_plcc = any(p[1] == "PLCC" for p in self.packages)
        if has_plcc != bool(self.plcc):
            raise DescriptionError("%s: the PLCC drawing's sides exactly with a PLCC package" % where)
        if self.plcc:
            if set(self.plcc) != {"top", "left", "bottom", "right"}:
                raise DescriptionError("%s: plcc needs its four sides" % where)
            drawn = [abs(p) for side in self.plcc.values() for p in side]
            if sorted(drawn) != list(range(1, self.pins + 1)):
                raise DescriptionError("%s: the PLCC sides must name every pin once" % where)

        # Nodes follow the pins: buried macrocells, the alias nodes of the
        # FB2_IO pins, interconnect outputs, bank terms, input registers.
        n = self.pins + 1
        self.lab_io = [self.io_pins[k * self.io:(k + 1) * self.io] for k in range(self.labs)]
        self.lab_buried, self.lab_alias, self.lab_pim = [], [], []
        for k in range(self.labs):
            self.lab_buried.append(list(range(n, n + self.buried)))
            n += self.buried
        for k in range(self.labs):
            self.lab_alias.append(list(range(n, n + self.fb2io)))
            n += self.fb2io
        for k in range(self.labs):
            self.lab_pim.append(list(range(n, n + self.pim)))
            n += self.pim
        self.ap_node, self.ar_node = [], []
        for k in range(self.labs):
            self.ap_node.append(n)
            self.ar_node.append(n + 1)
            n += 2
        self.ireg_nodes = list(range(n, n + len(self.ireg)))
        n += len(self.ireg)
        # The second register stage of a double input register, one node per
        # dblreg pin; IDBLREG gives it beside the pin's IREG entry.
        self.dbl_nodes = list(range(n, n + len(self.dblreg)))
        n += len(self.dblreg)
        self.idblreg = [self.dbl_nodes[self.dblreg.index(p)] if p in self.dblreg else 0 for p in self.ireg]
        self.max_pin_node = n - 1
        self.nodes = self.max_pin_node - self.pins

        # Macrocell order: the buried macrocells spread evenly, the last one
        # at macrocell 15; the I/O pins fill the others in ascending order.
        buried_at = {(MACROCELLS * j) // self.buried - 1 for j in range(1, self.buried + 1)} if self.buried else set()
        self.mcellpos = []
        for k in range(self.labs):
            pins = iter(self.lab_io[k])
            nodes = iter(self.lab_buried[k])
            self.mcellpos.append([next(nodes) if m in buried_at else next(pins) for m in range(MACROCELLS)])
        self.lab_fb2io = [[p for p in self.mcellpos[k] if p <= self.pins][:self.fb2io] for k in range(self.labs)]

        self.types = {}
        for p in self.clock:
            self.types[p] = "C"
        for p in self.input:
            self.types[p] = "I"
        for p in self.io_pins:
            self.types[p] = "B"
        for p in self.vcc:
            self.types[p] = "VCC"
        for p in self.gnd:
            self.types[p] = "GND"
        for k in range(self.labs):
            for p in self.lab_buried[k]:
                self.types[p] = "N"
            for p in self.lab_alias[k]:
                self.types[p] = "F"
            for p in self.lab_pim[k]:
                self.types[p] = "P"
            self.types[self.ap_node[k]] = "AP"
            self.types[self.ar_node[k]] = "AR"
        for p in self.ireg_nodes:
            self.types[p] = "Q"
        for p in self.dbl_nodes:
            self.types[p] = "DQ"
        assert len(self.types) == self.max_pin_node
        self.logicpt = [MACROCELLS if self.types[p] in ("B", "N") else 0 for p in range(1, self.max_pin_node + 1)]

        # The interconnect inputs: dedicated pins, I/O pins, the feedback of
        # every macrocell, the input registers.
        self.pim_inputs = [p for p in self.dedicated] + [p for p in self.io_pins]
        for k in range(self.labs):
            self.pim_inputs.extend(-p for p in self.mcellpos[k])
        self.pim_inputs.extend(-p for p in self.ireg_nodes)
        self.wire_multiplexers(where)

    def none_setting(self):
        """The setting of a multiplexer without a source (a JEDEC rule)."""
        return "1111" if len(self.settings[0]) == 4 else "11110"

    def wire_multiplexers(self, where):
        """Which multiplexers of each block select which interconnect input.

        Source i (0-based, in PIM_INPUTS order) reaches multiplexer
        (i + 5k) mod P of block k and, with reach 2, also multiplexer
        (i + 5k + d + q e) mod P, q = i div P: each group of P consecutive
        sources takes every multiplexer once per copy, and two sources that
        share the first multiplexer differ in the second. A multiplexer's
        sources take its inputs in PIM_INPUTS order; with reach 1 the inputs
        left over are unconnected (MUX_NC), one of them at input m mod S.
        """
        P, S, N = self.pim, self.sources, len(self.pim_inputs)
        if self.reach not in (1, 2):
            raise DescriptionError("%s: reach is 1 or 2" % where)
        d, e = P // 3, P // 4 + 1
        for q in range(N // P + 1):
            if self.reach == 2 and (d + q * e) % P == 0:
                raise DescriptionError("%s: both copies of a source on one multiplexer" % where)
        self.mux_inputs = []  # per block, per multiplexer: source index or None per input
        for k in range(self.labs):
            per_mux = [[] for _ in range(P)]
            for i in range(N):
                per_mux[(i + 5 * k) % P].append(i)
                if self.reach == 2:
                    per_mux[(i + 5 * k + d + (i // P) * e) % P].append(i)
            rows = []
            for m, sources in enumerate(per_mux):
                sources.sort()
                if len(sources) > S or not sources:
                    raise DescriptionError("%s: multiplexer %d of block %d has %d sources for %d inputs" %
                                           (where, m, k + 1, len(sources), S))
                row = list(sources)
                if self.reach == 1:
                    missing = S - len(row)
                    nc = sorted({(m + j) % S for j in range(missing)})
                    for pos in nc:
                        row.insert(pos, None)
                rows.append(row)
            self.mux_inputs.append(rows)

    # ------------------------------------------------------------ banks
    def banks(self, k):
        base = BANKS_PER_LAB * k + 1
        return base, base + 1, [base + 2, base + 3, base + 4, base + 5]


def description_lines(path):
    """The lines of a description file as (where, key, values): comments
    after '#' and blank lines left out, where is "path:line"."""
    with open(path) as f:
        for lineno, raw in enumerate(f, 1):
            line = raw.split("#", 1)[0].split()
            if line:
                yield "%s:%d" % (path, lineno), line[0], line[1:]


def read_description(path):
    family = {"options": [], "note": []}
    devices = []
    current = None
    for where, key, values in description_lines(path):
        try:
            if key == "family":
                current = family
            elif key == "device":
                if len(values) != 1:
                    raise DescriptionError("%s: device takes a name" % where)
                current = Device(values[0].upper())
                devices.append(current)
            elif current is family:
                if key == "option":
                    family["options"].append(" ".join(values))
                elif key == "note":
                    family["note"].append(" ".join(values))
                else:
                    raise DescriptionError("%s: unknown family line %s" % (where, key))
            elif current is None:
                raise DescriptionError("%s: %s outside a device" % (where, key))
            elif key in ("pins", "labs"):
                setattr(current, key, int(values[0]))
            elif key == "macrocells":
                kv = dict(zip(values[0::2], values[1::2]))
                current.io, current.buried = int(kv["io"]), int(kv["buried"])
            elif key in ("vcc", "gnd", "clock", "input", "ireg", "input_clock", "dblreg"):
                setattr(current, key, numbers(values, where))
            elif key == "pim":
                kv = dict(zip(values[0::2], values[1::2]))
                current.pim, current.sources = int(kv["outputs"]), int(kv["sources"])
                current.limit, current.reach = int(kv["limit"]), int(kv["reach"])
            elif key == "settings":
                current.settings = values
            elif key == "fb2io":
                current.fb2io = int(values[0])
            elif key == "plcc":
                if not values or values[0] not in ("top", "left", "bottom", "right"):
                    raise DescriptionError("%s: plcc takes a side and its pins" % where)
                current.plcc[values[0]] = numbers(values[1:], where)
            elif key == "package":
                name, rtype = values[0], values[1]
                rest = values[2:]
                default = "default" in rest
                grid = None
                if "grid" in rest:
                    g = rest[rest.index("grid") + 1:]
                    rows = g[0].split("..")
                    skip = g[3:] if len(g) > 2 and g[2] == "skip" else []
                    grid = (rows, numbers([g[1]], where), skip)
                current.packages.append((name, rtype, default, grid))
            else:
                raise DescriptionError("%s: unknown line %s" % (where, key))
        except (KeyError, IndexError, ValueError):
            raise DescriptionError("%s: malformed line" % where)
    for dev in devices:
        dev.lay_out()
    return family, devices


# ---------------------------------------------------------------- writing helpers
def wrap(words, indent, width=76):
    """Words over lines of at most width characters, each line indented."""
    lines, line = [], indent
    for w in words:
        if len(line) > len(indent) and len(line) + 1 + len(w) > width:
            lines.append(line)
            line = indent
        line += ("" if line == indent else " ") + w
    if line.strip():
        lines.append(line)
    return lines


def counted(values, indent="   "):
    """A counted list: the count, the values, then ';' (several lines when long)."""
    words = [str(len(values))] + [str(v) for v in values] + [";"]
    return wrap(words, indent)


def ranges(values):
    """Numbers as one word of ranges a..b separated by commas."""
    out, vals = [], list(values)
    i = 0
    while i < len(vals):
        j = i
        while j + 1 < len(vals) and vals[j + 1] == vals[j] + 1:
            j += 1
        out.append(str(vals[i]) if i == j else "%d..%d" % (vals[i], vals[j]))
        i = j + 1
    return ",".join(out)


def statement(keyword, values=None, lines=None):
    """A statement of k82x.fit or k82x.drc: "! KEYWORD" and its values."""
    head = "! " + keyword
    if values is None:
        return [head]
    body = counted(values)
    if len(head) + len(body[0]) <= 76 and len(body) == 1:
        return [head + " " + body[0].strip()]
    return [head] + body


def summary(dev):
    return ("%s  %d pins, %d nodes, %d blocks of %d I/O + %d buried macrocells, %d x %d PIM" %
            (dev.name, dev.pins, dev.nodes, dev.labs, dev.io, dev.buried, dev.pim, dev.sources))


# ---------------------------------------------------------------- pld.opt
def pinxref(dev, package):
    name, rtype, _, grid = package
    power = [("-1", p) for p in dev.vcc] + [("0", p) for p in dev.gnd]
    if grid is None:
        # Every pin is labelled by its number, so that the pin table and the
        # drawings find each one.
        kinds = dict((p, kind) for kind, p in power)
        entries = ["%s:%d" % (kinds.get(p, str(p)), p) for p in range(1, dev.pins + 1)]
        return ["   ! PINXREF %s 0 %s" % (name, rtype)] + wrap(entries + [";"], "      ")
    (first, last), cols, skip = grid
    labels = ["%s%d" % (chr(r), c) for r in range(ord(first), ord(last) + 1) for c in cols]
    labels = [l for l in labels if l not in skip]
    if len(labels) < dev.pins:
        raise DescriptionError("package %s: fewer labels than pins" % name)
    entries = []
    for n in range(1, dev.pins + 1):
        label = labels[n - 1]
        entries.append(("-1:" if n in dev.vcc else "0:" if n in dev.gnd else "%d:" % n) + label)
    entries += ["-2:" + l for l in labels[dev.pins:]]
    lines = ["   ! PINXREF %s %d %s" % (name, dev.pins, rtype)]
    for k in range(0, len(entries), 8):
        lines.append("      " + " ".join(entries[k:k + 8]) + (" ;" if k + 8 >= len(entries) else ""))
    return lines


def pld_block(family, devices):
    out = [BLOCK_START + " Written by",
           "tools/k82x/gen_k82x.py from tools/k82x/k82x.dev together with k82x.fit,",
           "k82x.drc and k82x.phy: change the description and run the generator",
           "instead of editing the lines from here to the end of the block.",
           "Power pins are listed by every package table; nodes number the buried",
           "macrocells, interconnect outputs, bank terms and input registers that",
           "k82x.fit lays out."]
    for dev in devices:
        out.append("  " + summary(dev))
    for dev in devices:
        out.append("")
        out.append("$DEVICE %s %d %d" % (dev.name, dev.pins, dev.nodes))
        out.extend('" ' + n for n in family["note"])
        out.extend("   ! %s ;" % o for o in family["options"] + device_options(dev))
        default = [p for p in dev.packages if p[2]][0]
        out.append("   ! DEFAULT_PACKAGE %s ;" % default[0])
        for package in dev.packages:
            out.extend(pinxref(dev, package))
    out.append("")
    out.append(BLOCK_END)
    return out


def device_options(dev):
    """The options of pld.opt that follow from the device itself: a sum
    wider than one macrocell's window is split into nodes, and every block's
    registers and pins share its one preset and one reset term (README.md,
    "The optimizer's options")."""
    return ["SIMPLE_SUM_SPLIT %d" % WINDOW_TERMS,
            "Block_PST_RST 1 %d %d" % (MACROCELLS, dev.io)]


def replace_block(text, block, start=BLOCK_START, end=BLOCK_END, where="pld.opt"):
    lines = text.split("\n")
    starts = [i for i, l in enumerate(lines) if l.startswith(start)]
    ends = [i for i, l in enumerate(lines) if l.startswith(end)]
    if len(starts) != 1 or len(ends) != 1 or ends[0] < starts[0]:
        raise DescriptionError("%s: the generated block must be marked once" % where)
    return "\n".join(lines[:starts[0]] + block + lines[ends[0] + 1:])


# ---------------------------------------------------------------- devices.dat
def package_letter(package):
    """The letter by which vhsyn finds a package's pin line: the character
    after the digits that follow the first '-' of the order code."""
    m = re.match(r"[A-Za-z0-9]+-[0-9]+(.)", package)
    return m.group(1).lower() if m else None


def package_labels(dev, package):
    """Pin number -> label of a package, the supply pins included."""
    grid = package[3]
    if grid is None:
        return {p: str(p) for p in range(1, dev.pins + 1)}
    (first, last), cols, skip = grid
    labels = ["%s%d" % (chr(r), c) for r in range(ord(first), ord(last) + 1) for c in cols]
    labels = [l for l in labels if l not in skip]
    return {p: labels[p - 1] for p in range(1, dev.pins + 1)}


def setup_lines(pins, words):
    """"on" for a single pin, "from" for each run of consecutive pins."""
    out, pins = [], sorted(pins)
    i = 0
    while i < len(pins):
        j = i
        while j + 1 < len(pins) and pins[j + 1] == pins[j] + 1:
            j += 1
        out.append("on: %d %s" % (pins[i], words) if i == j else "from: %d %d %s" % (pins[i], pins[j], words))
        i = j + 1
    return out


def dat_section(dev):
    """The section of one device: its pins for vhsyn's pin table, the global
    clocks, the order codes (pld.opt's package names) and the labels of each
    package."""
    name = dev.name.lower()
    out = ["# %s" % summary(dev),
           "#section %s" % name,
           "begin setup",
           "count: %d" % dev.pins,
           "from: 1 %d in_out dff tff dltch buf bufoe" % dev.pins]
    plain = [p for p in dev.dedicated if p not in dev.ireg]
    out += setup_lines(plain, "in !q !cmo !cmi !di buf")
    if dev.ireg:
        out.append("define component ireg dff idff")
        out += setup_lines(dev.ireg, "in !q !cmi buf ireg")
    for p in sorted(dev.power):
        out.append("on: %d none" % p)
    out += ["end setup",
            "begin globals",
            "global: cmo %d c" % dev.clock[0]]
    if dev.ireg:
        out.append("global_ty: cmo %d ci idff" % dev.input_clock[-1])
    out += ["end globals", "begin ordercode"]
    out += [p[0].lower() for p in dev.packages]
    out += ["end ordercode", "begin pinout"]
    lines = {}
    for package in dev.packages:
        letter = package_letter(package[0])
        labels = package_labels(dev, package)
        if letter is None:
            raise DescriptionError("package %s: no package letter after the speed grade" % package[0])
        if lines.setdefault(letter, labels) != labels:
            raise DescriptionError("package %s: the letter %s labels other pins" % (package[0], letter))
    for letter, labels in lines.items():
        words = ["%d:%s" % (p, labels[p].lower()) for p in sorted(labels)]
        wrapped = wrap(words, "   ")
        out += ["%s: %s" % (letter, wrapped[0].strip())] + wrapped[1:]
    out += ["end pinout", "#end %s" % name]
    return out


def dat_block(devices):
    out = [DAT_BLOCK_START + " Written",
           "# by tools/k82x/gen_k82x.py from tools/k82x/k82x.dev together with",
           "# k82x.fit, k82x.drc, k82x.phy and the 82x block of pld.opt: change the",
           "# description and run the generator instead of editing the lines from",
           "# here to the end of the block.",
           "#   setup: \"count\" pins, then \"on\"/\"from\" lines: direction, qualifiers",
           "#   removed from the default mask (!name), primitive types the pin can",
           "#   hold. Every pin is an I/O macrocell, then the clock and dedicated input",
           "#   pins are inputs (\"ireg\" those with an input register), the supply",
           "#   pins none.",
           "#   globals: the first clock pin clocks the registers that name no clock,",
           "#   the last input-register clock pin the input registers (the source is",
           "#   the first node on the pin, its output cmo).",
           "#   ordercode: the package names of the device's pld.opt section (the name",
           "#   eqtune and devplace read from a PLA's \"#$ PACKAGE\"); pinout: per",
           "#   package letter (the letter after the speed grade), pin number:label",
           "#   pairs, the labels of the package's PINXREF line."]
    for dev in devices:
        out.append("")
        out += dat_section(dev)
    out += ["", DAT_BLOCK_END]
    return out


# ---------------------------------------------------------------- the three k82x files
def data_file(title, layout, devices, section):
    """A k82x file: the revision line, what it holds, a section per device, the end mark."""
    out = [title + "  " + REVISION,
           "",
           "Written by tools/k82x/gen_k82x.py from tools/k82x/k82x.dev; edit the",
           "description, not this file. One section per device: the section word,"] + layout
    for dev in devices:
        out.append("")
        out += section(dev)
    out += ["", "$ !EOF!"]
    return out


# ---------------------------------------------------------------- k82x.fit
def pt_array(k):
    """The window of macrocell k: four aligned groups of four slots, the
    windows of macrocells 0-7 starting at groups 0-7 and those of 8-15 at
    groups 9-16; and per slot how many lower and higher macrocells reach it."""
    def first_group(m):
        return m + (1 if m >= 8 else 0)
    g = first_group(k)
    use = list(range(4 * g, 4 * (g + WINDOW_GROUPS)))
    up, down = [], []
    for s in use:
        reach = [m for m in range(MACROCELLS) if first_group(m) <= s // 4 < first_group(m) + WINDOW_GROUPS]
        up.append(sum(1 for m in reach if m < k))
        down.append(sum(1 for m in reach if m > k))
    return use, up, down


def fit_section(dev):
    out = ["$DEVICE %s %d" % (dev.name, dev.labs),
           '" ' + summary(dev)]
    out += statement("LOGICPT", dev.logicpt)
    out += statement("IREG_NODES", dev.ireg_nodes)
    out += ['" The interconnect: its inputs (+pin: the pin, -n: the feedback of macrocell n),',
            '" its outputs and the nodes of the buried macrocells.']
    out += statement("ROUTE_MATRIX")
    out += statement("PIM_INPUTS", dev.pim_inputs)
    out += ["! PIM_OUTPUTS " + ranges(sorted(p for k in range(dev.labs) for p in dev.lab_pim[k]))]
    # The nodes the JEDEC file names (NOTE NODES): the buried macrocells and
    # the second stages of the double input registers, whose register no
    # pin note would name otherwise.
    out += ["! NODE_NO_RANGE " + ranges(sorted([p for k in range(dev.labs) for p in dev.lab_buried[k]] +
                                               dev.dbl_nodes))]
    out += ['" The product-term window of each macrocell: its 16 slots, and per slot',
            '" the lower and the higher macrocells that reach it too.']
    out += statement("PT_ALLOCATE")
    for k in range(MACROCELLS):
        use, up, down = pt_array(k)
        out.append("! PT_ARRAY %d" % k)
        for lst in (use, up, down):
            out += counted(lst)
    for k in range(dev.labs):
        ap, ar, oe = dev.banks(k)
        letter = chr(ord("A") + k)
        out.append("! LAB %d" % (k + 1))
        out.append('" Logic block %s' % letter)
        out.append("! IO_MC# %d" % dev.io)
        out.append("! BURIED_MC# %d" % dev.buried)
        out += statement("MCELLPOS", dev.mcellpos[k])
        out.append("! BANK_AP# %d %d" % (ap, dev.ap_node[k]))
        out.append("! BANK_AR# %d %d" % (ar, dev.ar_node[k]))
        out += statement("BANK_OE#", oe)
        out += statement("CLOCKS#", dev.clock)
        out.append("! INP_TO_LAB# %d" % dev.limit)
        out.append("! PIM_IN_SRC# %d" % dev.sources)
        out += statement("PIM#", dev.lab_pim[k])
        pt = []
        for p in dev.lab_pim[k]:
            pt += [p, -p]
        out += statement("PT", pt)
        members = sorted(dev.lab_io[k]) + dev.lab_buried[k] + dev.lab_alias[k] + dev.lab_pim[k] + \
            [dev.ap_node[k], dev.ar_node[k]]
        out += statement("PINXREF", members)
        out += statement("PINOUT", pinout(dev, k))
        out += ["! CELL"] + wrap([dev.types[p] for p in members] + [";"], "   ")
        if dev.fb2io:
            out += statement("FB2_IO", dev.lab_fb2io[k])
            out += statement("NODE_IO", dev.lab_alias[k])
        # Which multiplexers select each interconnect input, in PIM_INPUTS order.
        reach = [[] for _ in dev.pim_inputs]
        nc = {}
        for m, row in enumerate(dev.mux_inputs[k]):
            for pos, i in enumerate(row):
                if i is None:
                    nc.setdefault(pos, []).append(dev.lab_pim[k][m])
                else:
                    reach[i].append(dev.lab_pim[k][m])
        entries = []
        for targets in reach:
            entries.append("-> %d %s" % (len(targets), " ".join(str(t) for t in sorted(targets))))
        out.append("! MUX_INTERCONNECT")
        for j in range(0, len(entries), 4):
            out.append("   " + "   ".join(entries[j:j + 4]))
        out.append("   ;")
        if nc:
            out.append("! MUX_NC %d" % (dev.sources - 1))
            for pos in sorted(nc):
                out += wrap([str(pos), "->", str(len(nc[pos]))] + [str(t) for t in nc[pos]], "   ")
            out.append("   ;")
    return out


def pinout(dev, k):
    """The two-column drawing of a block: macrocells 0-7 on the left, 8-15 on
    the right, each row an outer pin and an inner node place (0 empty)."""
    cells = dev.mcellpos[k]
    half = MACROCELLS // 2
    rows = []
    for i in range(half):
        left, right = cells[i], cells[half + i]
        rows += [left if left <= dev.pins else 0, left if left > dev.pins else 0,
                 right if right > dev.pins else 0, right if right <= dev.pins else 0]
    return rows


def write_fit(devices):
    return data_file("k82x.fit  logic blocks and interconnect of the 82x devices",
                     ["the device name and its number of logic blocks, then statements (a mark,",
                      "a keyword, its values; lists are a count, the values and a semicolon).",
                      "Lines that begin with a double quote inside a section are comments."],
                     devices, fit_section)


# ---------------------------------------------------------------- k82x.drc
def drc_section(dev):
    out = ["$DEVICE %s %d %d" % (dev.name, dev.pins, dev.nodes),
           '" ' + summary(dev),
           '" Position types: C clock pin, I input pin, B I/O macrocell, N buried',
           '" macrocell, F the buried use of an I/O macrocell, P interconnect output,',
           '" AP and AR preset and reset terms, Q input register, DQ the second stage',
           '" of a double input register, VCC and GND supply.',
           '" The tables come first, then the rules: what each pin and node may carry',
           '" (a comment after the first statement would end the section).']
    out += ["! CELL"] + wrap([dev.types[p] for p in range(1, dev.max_pin_node + 1)] + [";"], "   ")
    out += statement("LOGICPT", dev.logicpt)
    out += statement("OUTPUT_CLK", dev.clock)
    out += statement("INPUT_CLK", dev.input_clock)
    out += statement("IREG", dev.ireg)
    if dev.dblreg:
        out += statement("IDBLREG", dev.idblreg)
    fb2 = [p for k in range(dev.labs) for p in dev.lab_fb2io[k]]
    if fb2:
        out += statement("FB2_IO", fb2)
    for side in ("top", "bottom", "left", "right"):
        if side in dev.plcc:
            out += statement("PLCC_" + side.upper(), dev.plcc[side])
    order = [p for p in dev.input] + [p for p in dev.io_pins]
    out.append("! INPUT_FIT_ORDER " + ranges(order))
    out += drc_rules(dev)
    return out


def both_senses(pins):
    """A pin list of a PIN attribute: each pin in true and inverted form."""
    return ",".join("%d,-%d" % (p, p) for p in pins)


def function_list(entries):
    """OUT or IREG [ slot : attribute ... , ... ] as words."""
    words = ["["]
    for n, (slot, attributes) in enumerate(entries):
        if n:
            words.append(",")
        words += [slot, ":"] + " : ".join(attributes).split()
    return words + ["]"]


def macrocell_functions(dev, ap, ar, oe, io):
    """The functions a macrocell offers: COMB, D and T over its 16 product
    terms with programmable polarity; preset and reset from the block's
    banks; clock and latch enables from the clock pins; the output enable
    from the banks of its half (I/O macrocells) or none (buried ones).
    Bank 0 (no list) stands for a floating signal, which takes no bank."""
    clocks = "PIN [ %s ]" % both_senses(dev.clock)
    bank = lambda banks: "BANK [ %s : VCC : GND : PRG ]" % (",".join(str(b) for b in banks) or "0")
    fb_comb = "FB [ PIN , CMB ]" if io else "FB [ CMB ]"
    fb_reg = "FB [ PIN , Q ]" if io else "FB [ Q ]"
    terms = "PT [ %d : PRG ]" % MACROCELLS
    return [("COMB", [terms, fb_comb]), ("D", [terms, fb_reg]), ("T", [terms, fb_reg]),
            ("AP", [bank(ap)]), ("AR", [bank(ar)]), ("CLK", [clocks]), ("LE", [clocks]), ("LH", [clocks]),
            ("OE", [bank(oe) if io else "EN [ VCC ]"])]


def input_register_functions(dev):
    clocks = "PIN [ %s ]" % both_senses(dev.input_clock)
    return [("CI", [clocks]), ("LE", [clocks]), ("LH", [clocks])]


def rule(keyword, positions, clauses):
    """A rule statement: the keyword, its positions, the clauses joined by &&."""
    words = ["!", keyword, "[", ranges(sorted(positions)) if positions else "0", "]"]
    for n, clause in enumerate(clauses):
        if n:
            words.append("&&")
        words += clause
    lines = wrap(words + [";"], "   ")
    return [lines[0].lstrip()] + lines[1:]


def drc_rules(dev):
    """A PIN rule for every pin and a NODE rule for every node: supply pins
    take no signal, dedicated inputs take inputs (and input registers where
    they have one), macrocells their functions, every other node nothing;
    the FLOAT rule holds for any floating signal."""
    out = []
    pip = ["INP", "[", "IP", "[", "PIN", "]", "]"]
    ireg = ["IREG"] + function_list(input_register_functions(dev))
    out += rule("PIN", dev.vcc, [["VCC"]])
    out += rule("PIN", dev.gnd, [["GND"]])
    out += rule("PIN", dev.clock, [pip])
    plain = [p for p in dev.input if p not in dev.ireg]
    if plain:
        out += rule("PIN", plain, [pip])
    out += rule("PIN", dev.ireg, [pip, ireg])
    for k in range(dev.labs):
        ap, ar, oe = dev.banks(k)
        for half in range(2):
            pins = [p for m, p in enumerate(dev.mcellpos[k]) if p <= dev.pins and (m >= 8) == (half == 1)]
            functions = macrocell_functions(dev, [ap], [ar], oe[2 * half:2 * half + 2], True)
            out += rule("PIN", pins, [["OUT"] + function_list(functions), ["INP"]])
        functions = macrocell_functions(dev, [ap], [ar], [], False)
        out += rule("NODE", dev.lab_buried[k], [["OUT"] + function_list(functions)])
    internal = [p for p in range(dev.pins + 1, dev.max_pin_node + 1) if dev.types[p] not in ("N",)]
    out += rule("NODE", internal, [["INTERNAL_ONLY"]])
    functions = macrocell_functions(dev, [], [], [], True)
    out += rule("FLOAT", [], [["OUT"] + function_list(functions), ireg, ["INP"]])
    return out


def write_drc(devices):
    return data_file("k82x.drc  device rules of the 82x devices",
                     ["the device name, its pin count and node count, comment lines that begin",
                      "with a double quote, then the statements: a mark, a keyword, its values."],
                     devices, drc_section)


# ---------------------------------------------------------------- k82x.phy
def phy_section(dev):
    """Per block: the 80 product-term rows, the steering rows, the
    multiplexer settings and the polarity fuse of every clock pin."""
    rows = []  # (prefix words, keyword words, fuse count)
    width = 2 * dev.pim
    setting = len(dev.settings[0])
    for k in range(dev.labs):
        lab = k + 1
        rows.append((["K82N_LAB", str(lab)], ["K82N_PTM_PRODUCT_TERMS"], SLOTS * width))
        rows.append(([], ["K82N_PTM_STEERING"], MACROCELLS * STEERING_FUSES))
        rows.append(([], ["K82N_LAB_INTERCONNECT_MATRIX", str(lab)], dev.pim * setting))
        for c in dev.clock:
            rows.append(([], ["LABCLKPOL", str(lab), str(c), "[", "AH", "|", "AL", "]"], 1))
        # The bank terms: preset and reset one row each; an output enable
        # two, since a constant bank takes a second row of '1' beside its
        # value.
        ap, ar, oe = dev.banks(k)
        for bank, count in [(ap, 1), (ar, 1)] + [(b, 2) for b in oe]:
            rows.append(([], ["PT", "*", str(count), "->", "BANK", "[", "0", "]", str(bank)], count * width))
        # The switches of each macrocell, one row: register type (2 fuses),
        # output polarity, clock pin (2 fuses), preset, reset and, with a
        # pin, the output enable (2 fuses).
        clocks = (dev.clock + ["0"] * 4)[:4]
        for m, p in enumerate(dev.mcellpos[k]):
            q = str(p)
            words = ["REG2", q, "[", "COMB", "|", "D", "|", "T", "|", "LAT", "]",
                     ":", "POL", q, "[", "AH", "|", "AL", "]",
                     ":", "CLK2", q] + choices(clocks) + [
                     ":", "SELECT", q, "[", "ES", "|", "AP", "]",
                     ":", "SELECT", q, "[", "ES", "|", "AR", "]"]
            count = 7
            if p <= dev.pins:
                half = oe[2:] if m >= 8 else oe[:2]
                words += [":", "OE2", q, "[", "GND", "|", "VCC", "|", "BANK", str(half[0]),
                          "|", "BANK", str(half[1]), "]"]
                count += 2
            rows.append(([], words, count))
    # The input registers: type (2 fuses), clock pin (2 fuses), clock polarity.
    input_clocks = ((dev.input_clock or []) + ["0"] * 4)[:4]
    for p in dev.ireg:
        q = str(p)
        rows.append(([], ["IREG2", q, "[", "COMB", "|", "REG", "|", "LAT", "|", "DBLREG", "]",
                          ":", "CI2", q] + choices(input_clocks) + [
                          ":", "CIPOL", q, "[", "AH", "|", "AL", "]"], 5))
    total = sum(r[2] for r in rows)
    digits = max(5, len(str(total)))
    # Comment lines may open the section and stand one at a time between
    # statements; MUX_SETTINGS belongs to the first statement.
    out = ["$ %s %d" % (dev.name, total),
           '" ' + summary(dev)]
    address = 0
    for n, (prefix, words, count) in enumerate(rows):
        if prefix:
            out.append('" Logic block %s' % chr(ord("A") + int(prefix[1]) - 1))
        if n == 0:
            out += wrap(["MUX_SETTINGS", str(len(dev.settings))] + dev.settings, "")
        if words[0] == "IREG2" and rows[n - 1][1][0] != "IREG2":
            out.append('" Input registers: type, clock pin, clock polarity')
        if words[0] == "REG2" and rows[n - 1][1][0] != "REG2":
            block = next(k for k in range(dev.labs) if int(words[1]) in dev.mcellpos[k])
            out.append('" Macrocells of block %s: type, polarity, clock, preset, reset, output enable'
                       % chr(ord("A") + block))
        lines = wrap(prefix + ["%0*d" % (digits, address), ":"] + words, "   ")
        out += [lines[0].lstrip()] + lines[1:]
        address += count
    return out


def choices(words):
    """A bracketed list of choices: "[ a | b | ... ]"."""
    out = ["["]
    for n, w in enumerate(words):
        out += (["|"] if n else []) + [str(w)]
    return out + ["]"]


def write_phy(devices):
    return data_file("k82x.phy  fuse description of the 82x devices",
                     ["written alone, then the device name and its fuse count, then the rows,",
                      "each an address, a colon and a keyword with its operands; a lone section",
                      "word ends the rows."],
                     devices, phy_section)


# ---------------------------------------------------------------- main
def generator_args(argv, here, description, usage):
    """[--check] [--data DIR] [DESCRIPTION] of a data generator: (check,
    data, description), the data folder two levels above HERE; None after
    printing USAGE for an unknown option."""
    check = False
    data = os.path.join(here, "..", "..", "data")
    args = list(argv[1:])
    while args:
        a = args.pop(0)
        if a == "--check":
            check = True
        elif a == "--data" and args:
            data = args.pop(0)
        elif a.startswith("-"):
            print(usage, file=sys.stderr)
            return None
        else:
            description = a
    return check, data, description


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    parsed = generator_args(argv, here, os.path.join(here, "k82x.dev"), __doc__)
    if parsed is None:
        return 2
    check, data, description = parsed
    try:
        family, devices = read_description(description)
        pld_path = os.path.join(data, "pld.opt")
        with open(pld_path) as f:
            pld = f.read()
        with open(os.path.join(data, "devices.dat")) as f:
            dat = f.read()
        outputs = {
            "k82x.fit": "\n".join(write_fit(devices)) + "\n",
            "k82x.drc": "\n".join(write_drc(devices)) + "\n",
            "k82x.phy": "\n".join(write_phy(devices)) + "\n",
            "pld.opt": replace_block(pld, pld_block(family, devices)),
            "devices.dat": replace_block(dat, dat_block(devices), DAT_BLOCK_START, DAT_BLOCK_END, "devices.dat"),
        }
    except (DescriptionError, OSError) as e:
        print("gen_k82x: %s" % e, file=sys.stderr)
        return 1
    stale = []
    for name, text in outputs.items():
        path = os.path.join(data, name)
        old = None
        if os.path.exists(path):
            with open(path) as f:
                old = f.read()
        if old == text:
            continue
        if check:
            stale.append(name)
        else:
            with open(path, "w") as f:
                f.write(text)
    if stale:
        print("gen_k82x: not what the description gives: %s" % " ".join(stale), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
