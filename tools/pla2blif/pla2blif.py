#!/usr/bin/env python3
"""pla2blif: turns PLA designs into BLIF so that berkeley-abc can prove that
two designs compute the same functions.

    pla2blif.py --a IN.pla [IN2.pla ...] --b OUT.pla --a-blif a.blif --b-blif b.blif
                [--a-requests] [--b-requests] [--path DIR]
    pla2blif.py --batch JOBS [--path DIR]     (many pairs in one run)

Each side is one design made of all its files, read as eqtune reads them:
the PLA reader with its fix-ups, and what eqtune's record building and
writer keep of the design. The rules (how a file is meant to be read, not
how the reader's code happens to read it) are in README.md beside this file.

Both BLIF models get the same primary inputs and one primary output per
(signal, role): the combinational value, the next state of a register, each
control function by itself.

Exit status 0; 3 when the two sides do not have the same outputs (listed on
stderr); 2 for a file that cannot be read, that the reader refuses, or whose
reading this model cannot reproduce exactly.
"""
import argparse
import os
import re
import sys

SEPARATORS = "\0\t\n\r\x1a "

# Logic types of the input and output lists.
PIN, Q, QI, CMB, COMB, RETIRED, DI = 1, 2, 3, 4, 5, 33, 38
INPUT_MODIFIERS = {"": PIN, "PIN": PIN, "Q": Q, "CMB": CMB, "QI": QI, "QD": Q, "QT": Q}
OUTPUT_MODIFIERS = {
    "": COMB, "D": 6, "DI": DI, "T": 7, "J": 8, "K": 9, "R": 10, "S": 11, "TBAR": 12, "CI": 21, "C": 22,
    "AP": 13, "AR": 14, "SP": 15, "SR": 16, "API": 17, "ARI": 18, "SPI": 19, "SRI": 20, "LE": 23, "LH": 24,
    "OE": 25, "ES": 26, "X1": 27, "X2": 28, "D.X1": 29, "D.X2": 30, "T.X1": 31, "T.X2": 32}
SUFFIX = {1: "", 2: "Q", 3: "QI", 4: "CMB", 5: "COMB", 6: "D", 7: "T", 8: "J", 9: "K", 10: "R", 11: "S",
          12: "TBAR", 13: "AP", 14: "AR", 15: "SP", 16: "SR", 17: "API", 18: "ARI", 19: "SPI", 20: "SRI",
          21: "CI", 22: "C", 23: "LE", 24: "LH", 25: "OE", 26: "ES", 27: "X1", 28: "X2", 29: "D.X1",
          30: "D.X2", 31: "T.X1", 32: "T.X2", 38: "DI"}
GROUP_KINDS = (["DEFAULTGROUP", "ACTIVELOW", "ACTIVEHIGH", "NOMIN", "USEPOL", "KEEPPOL", "KEEPXOR", "DFORCE",
                "TFORCE", "DT-OPT", "FLOAT", "FLOAT_NODES", "EXP-FULLOP", "FACTOR", "MCELL", "SOFT", "APAR=DC",
                "MIN_SS", "KEEPNODE", "SAVE_POL_AH", "SAVE_POL_AL", "RESERVE_PINS"] +
               ["USELAB_%s%s" % (c, h) for h in ("", "1", "2") for c in "ABCDEFGHIJKLMNOPQRSTUVWXYZ"])
# Register types whose next state the model forms (in this order of choice).
NEXT_TYPES = (6, 29, 30, 7, 31, 32, 12, 8, 9, 10, 11)
# Main logic of a record: the slots COMB to Tbar (XOR operands included).
MAIN_TYPES = set(range(5, 13)) | set(range(27, 33))
# Outputs that make the preset, reset and clock of a pin count.
PIN_CONTROL_OWNERS = (6, 5, 29, 31, 30, 32, 7, 8, 10)
VCC = "VCC"


class Refused(Exception):
    """The reader counts an error: eqtune writes nothing for this design."""


class NotModelled(Exception):
    """The reader's result depends on something this model does not follow."""


def lower(name):
    return name.lower()


class Signal:
    __slots__ = ("name", "type", "pol")

    def __init__(self, name, type_, pol):
        self.name, self.type, self.pol = name, type_, pol


class Equation:
    """Product terms with their covers: a term is a tuple of signed input
    slots, VCC, or a Fold (what a mixed ON/OFF equation became)."""

    def __init__(self):
        self.terms = []  # [term, cover]
        self.pol = 1


class Fold:
    """ON OR NOT(OFF): the reader keeps it as cubes of its own making."""

    def __init__(self, on, off):
        self.on, self.off = on, off


def same_term(new, old):
    """Two terms hold the same literals (new already without repeats)."""
    if new == VCC or old == VCC:
        return new == old
    return len(new) == len(old) and all(x in old for x in new)


def parse_int(word):
    m = re.match(r"[+-]?\d+", word)
    return int(m.group(0)) if m else 0


class Design:
    """One design: every file read in turn, then the fix-ups."""

    def __init__(self, requests=False, path=None):
        self.requests = requests
        self.path = path
        self.device = None
        self.pin_count = self.max_pin_node = 9999
        self.max_pin_used = 0
        self.swap_apar = False
        self.fixed = {}          # pin/node number -> Signal
        self.float_pins = {}     # lower name -> Signal
        self.float_nodes = {}
        self.virtual = set()
        self.groups = []         # [kind, members or None]
        self.inputs = [None]     # slot -> Signal
        self.outputs = [None]
        self.equations = [None]
        self.use = {}            # input slot -> '0', '1' or 'B'
        self.qdqt = []           # (name, 6 or 7)
        self.phase_text = None
        self.pla_type = "f"

    # ------------------------------------------------------------ the device
    def device_step(self):
        """The device's section of pld.opt: its pin and node counts, and the
        one option the reader acts on (SWAP_APAR_ON_AL)."""
        if self.pin_count != 9999 or not self.device:
            return
        dirs = [self.path] if self.path else [os.getcwd()] + re.split(r"[:;]", os.environ.get("PATH", ""))
        text = None
        for d in dirs:
            if d and os.path.isfile(os.path.join(d, "pld.opt")):
                text = open(os.path.join(d, "pld.opt"), encoding="latin-1").read()
                break
        if text is None:
            raise Refused("pld.opt not found")
        words = [(w, n) for n, line in enumerate(text.split("\n")) for w in re.findall(r"[^\0\t\r\x1a ]+", line)]
        at = None
        for i, (w, _) in enumerate(words):
            if "$" in w and i + 1 < len(words):
                if words[i + 1][0] == "!EOF!":
                    break
                if words[i + 1][0].lower() == self.device.lower():
                    at = i + 2
                    break
        if at is None or at + 1 >= len(words):
            raise Refused("device %s not in pld.opt" % self.device)
        self.pin_count = parse_int(words[at][0])
        self.max_pin_node = self.pin_count + parse_int(words[at + 1][0])
        # Options: from the first word that starts with '!' (none when one
        # that starts with '$' comes first), while the word is "!"; the
        # keyword counts, the rest of its line is passed over.
        i = at + 2
        while i < len(words) and words[i][0][0] not in "!$":
            i += 1
        while i + 1 < len(words) and words[i][0] == "!":
            keyword, line = words[i + 1]
            if keyword.upper() == "SWAP_APAR_ON_AL":
                self.swap_apar = True
            i += 2
            while i < len(words) and words[i][1] == line:
                i += 1

    # ----------------------------------------------------------- reading
    def read(self, path):
        try:
            text = open(path, encoding="latin-1").read()
        except OSError as e:
            raise Refused("cannot read %s: %s" % (path, e))
        self.words = []
        for n, line in enumerate(text.split("\n")):
            for w in re.findall(r"[^\0\t\r\x1a ]+", line):
                self.words.append((w, n))
        self.pos = 0
        self.path_name = path
        self.pin_words, self.node_words = [], []
        self.section = None
        ilb_count = ob_count = 0
        lists_read = [False, False]
        while self.pos < len(self.words):
            w, line = self.next()
            if w[0] == "#":
                if w.upper() in ("#VNT", "#$", "#MINC"):
                    self.header()
                else:
                    self.skip_line(line)
                continue
            if w[0] != ".":
                raise Refused("unrecognized word %r in %s" % (w, path))
            if self.pin_words is not None:
                self.build_pin_node_list()
            if w == ".type":
                self.pla_type = self.value()
                self.skip_line(line)
            elif w == ".i":
                ilb_count = parse_int(self.value())
                self.skip_line(line)
                lists_read[0] = False
                if ilb_count == 0:
                    raise Refused("zero inputs in %s" % path)
            elif w == ".o":
                ob_count = parse_int(self.value())
                lists_read[1] = False
            elif w == ".ilb":
                self.in_columns = self.read_columns(ilb_count, "ILB")
                lists_read[0] = True
            elif w == ".ob":
                self.out_columns = self.read_columns(ob_count, "OB")
                lists_read[1] = True
            elif w == ".phase":
                word = self.value()
                if not self.requests:
                    self.phase_text = word
            elif w == ".p":
                if not all(lists_read):
                    raise Refused("rows before the column lists in %s" % path)
                self.read_rows(ob_count)
            elif w == ".e":
                self.skip_line(line)
            else:
                raise Refused("unrecognized word %r in %s" % (w, path))
        if self.pin_words is not None:
            self.build_pin_node_list()
        self.consistency_checks()

    def next(self):
        w = self.words[self.pos]
        self.pos += 1
        return w

    def value(self):
        if self.pos >= len(self.words):
            raise Refused("%s ends early" % self.path_name)
        return self.next()[0]

    def list_word(self):
        w = self.value()
        while w == "#":
            w = self.value()
        return w

    def skip_line(self, line):
        while self.pos < len(self.words) and self.words[self.pos][1] == line:
            self.pos += 1

    def rest_of_line(self):
        if self.pos < len(self.words):
            self.skip_line(self.words[self.pos - 1][1])

    # ------------------------------------------------------------ headers
    def header(self):
        if self.pos >= len(self.words):
            return
        key, line = self.next()
        key = key.upper()
        if key == "DEVICE":
            word = self.words[self.pos][0] if self.pos < len(self.words) and self.words[self.pos][1] == line else ""
            self.skip_line(line)
            if not self.device and word:
                self.device = word
            self.device_step()
        elif key in ("PINS", "NODE_PINS", "NODES"):
            self.device_step()
            count = parse_int(self.value())
            if count < 0:
                raise Refused("negative PIN/NODE count")
            target = self.node_words if key == "NODES" else self.pin_words
            if target is None:  # a header behind the first section
                self.pin_words, self.node_words = [], []
                target = self.node_words if key == "NODES" else self.pin_words
            for _ in range(count):
                target.append(self.list_word().lstrip("#"))
        elif key == "VIRTUAL":
            self.device_step()
            count = parse_int(self.value())
            if count < 0:
                raise Refused("negative VIRTUAL count")
            for _ in range(count):
                name = self.list_word().lstrip("#")
                if re.search(r"[:.-]", name):
                    raise Refused("modifier on VIRTUAL %s" % name)
                self.virtual.add(lower(name))
        elif key == "GROUP":
            kind = self.value().upper()
            if kind not in GROUP_KINDS:
                self.rest_of_line()
                return
            word = self.value()
            if word.upper() == "ALL":
                self.set_group(kind, None)
                self.rest_of_line()
                return
            count = parse_int(word)
            if count == 0:
                raise Refused("GROUP %s count 0" % kind)
            for _ in range(max(count, 0)):
                name = self.list_word()
                name = name[1:] if name.startswith("#") else name
                if re.search(r"[:.-]", name):
                    raise Refused("modifier on GROUP %s" % name)
                self.set_group(kind, lower(name))
            if count < 0:
                self.rest_of_line()
        else:
            self.skip_line(line)

    def set_group(self, kind, name):
        for g in self.groups:
            if g[0] == kind:
                if name is None:
                    g[1] = None
                elif g[1] is not None and name not in g[1]:
                    g[1].append(name)
                return
        self.groups.append([kind, None if name is None else [name]])

    def build_pin_node_list(self):
        for pin, words in ((True, self.pin_words), (False, self.node_words)):
            for entry in words:
                entry = entry[1:] if entry.startswith("#") else entry
                name, _, label = entry.partition(":")
                pol = 1
                if name.endswith("-"):
                    name, pol = name[:-1], 0
                elif name.endswith("+"):
                    name = name[:-1]
                number = max(parse_int(label), 0)
                if number > (self.pin_count if pin else self.max_pin_node):
                    number = 0
                if pin:
                    self.max_pin_used = max(self.max_pin_used, number)
                if number > 0:
                    there = self.fixed.get(number)
                    if there is None:
                        self.fixed[number] = Signal(name, 0, pol)
                        continue
                    if lower(there.name) == lower(name):
                        there.pol = pol
                        continue
                    # A second name for one pin: the two may be merged later,
                    # which renames the node; not followed here.
                    raise NotModelled("two names placed on %d: %s, %s" % (number, there.name, name))
                floats = self.float_pins if pin else self.float_nodes
                if lower(name) in floats:
                    floats[lower(name)].pol = pol
                else:
                    floats[lower(name)] = Signal(name, 0, pol)
        self.pin_words = self.node_words = None

    def known(self, name):
        n = lower(name)
        return (any(lower(s.name) == n for s in self.fixed.values()) or n in self.float_pins
                or n in self.float_nodes or n in self.virtual)

    # ------------------------------------------------------------ columns
    def split(self, word, table, kind):
        pol = 1
        if word.endswith("-"):
            word, pol = word[:-1], 0
        elif word.endswith("+"):
            word = word[:-1]
        name, _, mod = word.partition(".")
        t = table.get(mod.upper())
        if t is None:
            raise Refused("modifier %r not allowed in %s list" % (mod, kind))
        if not self.known(name):
            raise Refused("signal %s not in the PIN/NODE lists" % name)
        return name, mod.upper(), t, pol

    def find(self, lst, name, t):
        n = lower(name)
        for slot in range(1, len(lst)):
            s = lst[slot]
            if s is not None and lower(s.name) == n and s.type == t:
                return slot
        return 0

    def read_columns(self, count, kind):
        """The words of an .ilb (kind "ILB") or .ob ("OB") list: per column
        its slot and whether it is inverted against the stored entry."""
        if count <= 0 or count > 65535:
            raise Refused("%s count %d" % (kind, count))
        inputs = kind == "ILB"
        lst = self.inputs if inputs else self.outputs
        columns = []
        for _ in range(count):
            name, mod, t, pol = self.split(self.list_word(), INPUT_MODIFIERS if inputs else OUTPUT_MODIFIERS, kind)
            if mod in ("QD", "QT") and not any(lower(n) == lower(name) for n, _ in self.qdqt):
                self.qdqt.insert(0, (name, 6 if mod == "QD" else 7))
            slot = self.find(lst, name, t)
            if slot:
                columns.append((slot, lst[slot].pol != pol))
                continue
            lst.append(Signal(name, t, pol))
            if not inputs:
                self.equations.append(Equation())
            columns.append((len(lst) - 1, False))
        return columns

    # ------------------------------------------------------------ rows
    def read_rows(self, ob_count):
        rows = parse_int(self.value())
        if self.pla_type.lower() != "f":
            raise Refused("PLA type %s" % self.pla_type)
        outs = self.out_columns
        phase = self.phase_text if self.phase_text is not None else "1" * max(ob_count, 0)
        if len(phase) < max(ob_count, len(outs)):
            raise Refused("phase shorter than the .ob list")
        # The phase of this section only (a copy): an output without terms
        # under '0' becomes active low and takes '1'; then a column written
        # with the other polarity than the stored output flips its character.
        phase = list(phase[:len(outs)])
        for k, (slot, _) in enumerate(outs):
            if not self.equations[slot].terms and phase[k] == "0":
                self.outputs[slot].pol ^= 1
                phase[k] = "1"
        for k, (_, inverted) in enumerate(outs):
            if inverted:
                phase[k] = "0" if phase[k] == "1" else "1"
        for _ in range(rows):
            inp = self.value()
            if inp.startswith("."):
                raise Refused("fewer rows than counted")
            outp = self.value()
            if len(inp) != len(self.in_columns) or len(outp) != len(outs) or \
                    any(c not in "01-?" for c in inp) or any(c not in "01" for c in outp):
                raise Refused("row %s %s does not fit" % (inp, outp))
            self.add_row(inp, outp, phase)

    def add_row(self, inp, outp, phase):
        literals, question = [], False
        for c, (slot, inverted) in zip(inp, self.in_columns):
            if c in "01":
                if inverted:
                    c = "1" if c == "0" else "0"
                literals.append(slot if c == "1" else -slot)
                u = self.use.get(slot)
                self.use[slot] = c if u is None else (u if u == c else "B")
            elif c == "?":
                question = True
        one = False
        for k, c in enumerate(outp):
            if c != "1":
                continue
            pol = 0 if phase[k] == "0" else 1
            if not literals and ((pol == 1 and not question) or (pol == 0 and question)):
                one = True  # stays constant 1 for the rest of the row
            eq = self.equations[self.out_columns[k][0]]
            if self.add_term(eq, VCC if one else tuple(literals), pol):
                eq.pol = pol

    def add_term(self, eq, term, cover):
        """Adds a term unless the reader drops it (an empty term behind other
        terms, or one equal to a term there); True when added."""
        if term == () and eq.terms:
            return False
        if eq.terms and term != VCC:
            seen = []
            for x in term:  # repeats go before the comparison
                if x not in seen:
                    seen.append(x)
            term = tuple(seen)
        for old, _ in eq.terms:
            if isinstance(old, Fold):
                if cover == 0:
                    raise NotModelled("an OFF term meets the complement cubes of an earlier file")
                continue
            if same_term(term, old):
                return False
        eq.terms.append([term, cover])
        return True

    def consistency_checks(self):
        for eq in self.equations[1:]:
            if not eq.terms:
                eq.terms.append([(), 1])
            on = [t for t, c in eq.terms if c]
            off = [t for t, c in eq.terms if not c]
            if not off:
                continue
            if not on:
                eq.pol = 0
                continue
            eq.terms = [[Fold(on, off), 1]]
            eq.pol = 1
        placed = {lower(s.name) for s in self.fixed.values()} | set(self.float_pins) | set(self.float_nodes)
        if self.virtual & placed:
            raise Refused("VIRTUAL and PIN/NODE: %s" % sorted(self.virtual & placed))

    # ------------------------------------------------------------ fix-ups
    def close(self):
        if len(self.outputs) == 1 or len(self.inputs) == 1:
            raise Refused("no PLA data")
        self.process_di()
        self.process_qdqt()
        self.group_float()
        self.remove_invert_pin_node()

    def out_slots(self, name, t=None):
        n = lower(name)
        return [i for i in range(1, len(self.outputs))
                if lower(self.outputs[i].name) == n and (t is None or self.outputs[i].type == t)]

    def process_di(self):
        """Outputs written ".DI": the data of an input register taken from a
        pin. Stops after the first that is refused or that becomes an output
        register, as the reader does."""
        for i in range(1, len(self.outputs)):
            if self.outputs[i].type != DI:
                continue
            q = self.outputs[i].name
            terms = self.equations[i].terms
            lit = terms[0][0] if len(terms) == 1 else None
            if not (isinstance(lit, tuple) and len(lit) == 1):
                raise Refused(".DI of %s is not one literal" % q)
            lit = lit[0]
            p = self.inputs[abs(lit)].name
            q_reg = self.find(self.inputs, q, QI)
            if self.find(self.inputs, p, QI):
                renames = {DI: 6, 21: 22, 20: 16, 19: 15, 18: 14, 17: 13}
                for j in self.out_slots(q):
                    self.outputs[j].type = renames.get(self.outputs[j].type, self.outputs[j].type)
                if q_reg:
                    self.inputs[q_reg].type = Q
                if lower(q) in self.virtual:
                    self.virtual.discard(lower(q))
                    self.float_nodes[lower(q)] = Signal(q, 0, 1)
                return
            if q_reg:
                pol = self.inputs[abs(lit)].pol
                self.inputs[q_reg] = Signal(p, QI, pol ^ 1 if lit < 0 else pol)
            self.outputs[i].type = RETIRED
            for j in self.out_slots(q):
                if self.outputs[j].type in (21, 20, 19, 18, 17):
                    self.outputs[j].name = p
            self.virtual.discard(lower(q))

    def process_qdqt(self):
        """Inputs written ".QD"/".QT": a buried register "Q_" + name whose
        D or T input is a copy of the name's combinational equation."""
        for p, t in self.qdqt:
            comb = self.out_slots(p, COMB)
            if not comb:
                raise Refused("no combinational equation for %s" % p)
            comb = comb[0]
            node = "Q_" + p
            self.float_nodes[lower(node)] = Signal(node, 0, 1)
            self.outputs.append(Signal(node, t, self.outputs[comb].pol))
            copy = Equation()
            copy.terms = [list(x) for x in self.equations[comb].terms]
            copy.pol = self.equations[comb].pol
            self.equations.append(copy)
            q = self.find(self.inputs, p, Q)
            if q:
                self.inputs[q] = Signal(node, Q, self.inputs[q].pol)
            for j in self.out_slots(p):
                if self.outputs[j].type in (22, 14, 13, 16, 15):
                    self.outputs[j].name = node
        self.qdqt = []

    def group_float(self):
        """GROUP FLOAT and FLOAT_NODES: fixed pins and nodes float."""
        for kind in ("FLOAT", "FLOAT_NODES"):
            for g_kind, members in self.groups:
                if g_kind != kind:
                    continue
                if members is None:
                    start = 1 if kind == "FLOAT" else self.max_pin_used + 1
                    for number in sorted(n for n in self.fixed if start <= n <= self.max_pin_node):
                        floats = self.float_nodes if number > self.max_pin_used else self.float_pins
                        s = self.fixed.pop(number)
                        floats.setdefault(lower(s.name), s)
                    continue
                for name in members:
                    slots = sorted(n for n, s in self.fixed.items() if lower(s.name) == name)
                    if not slots:
                        continue
                    if slots[0] > self.pin_count:
                        floats = self.float_nodes
                    elif kind == "FLOAT":
                        floats = self.float_pins
                    else:
                        continue
                    s = self.fixed.pop(slots[0])
                    floats.setdefault(name, s)

    def remove_invert_pin_node(self):
        """Every active-low pin or node is made active high: every input of
        its name and its first output logic change polarity."""
        signals = [self.fixed[n] for n in sorted(self.fixed) if n <= self.max_pin_node]
        signals += list(self.float_pins.values()) + list(self.float_nodes.values())
        for s in signals:
            if s.pol != 0:
                continue
            for i in range(1, len(self.inputs)):
                if lower(self.inputs[i].name) == lower(s.name):
                    self.inputs[i].pol ^= 1
            self.invert_logic(s.name)
            s.pol = 1
            if self.swap_apar:
                for j in self.out_slots(s.name):
                    t = self.outputs[j].type
                    self.outputs[j].type = {13: 14, 14: 13}.get(t, t)

    def invert_logic(self, name):
        """The first found of COMB or D; else the pair X1/X2; else D.X1/D.X2;
        else T; else the pair J/K; else R/S (both entries of a pair)."""
        for group in ((5,), (6,), (27, 28), (29, 30), (7,), (8, 9), (10, 11)):
            first = self.out_slots(name, group[0])
            if not first:
                continue
            self.outputs[first[0]].pol ^= 1
            for t in group[1:]:
                for j in self.out_slots(name, t)[:1]:
                    self.outputs[j].pol ^= 1
            return

    # ------------------------------------------------------------ what eqtune keeps
    def is_pin(self, name):
        n = lower(name)
        for number in sorted(self.fixed):
            if lower(self.fixed[number].name) == n:
                return number <= self.pin_count
        if n in self.float_pins:
            return True
        if n in self.float_nodes or n in self.virtual:
            return False
        return True

    def kept(self):
        """The outputs eqtune writes: record building drops input-register
        controls without a used input register, and presets, resets and
        clocks of a pin that has no register or combinational logic; the
        writer drops an output enable of a signal without main logic."""
        used_qi = {lower(s.name) for i, s in enumerate(self.inputs)
                   if s is not None and s.type == QI and self.use.get(i)}
        keep = []
        for i in range(1, len(self.outputs)):
            s = self.outputs[i]
            if s.type in (RETIRED,):
                continue
            if s.type == 0:
                raise Refused("output %s without a logic type" % s.name)
            if 17 <= s.type <= 21 and lower(s.name) not in used_qi:
                continue
            if (13 <= s.type <= 16 or s.type == 22) and self.is_pin(s.name) and \
                    not any(self.out_slots(s.name, t) for t in PIN_CONTROL_OWNERS):
                continue
            keep.append(i)
        names_with_main = {lower(self.outputs[i].name) for i in keep if self.outputs[i].type in MAIN_TYPES}
        return [i for i in keep if self.outputs[i].type != 25 or lower(self.outputs[i].name) in names_with_main]


# ---------------------------------------------------------------- BLIF
def clean(text):
    return re.sub(r"[^A-Za-z0-9_]", "_", text)


class Blif:
    def __init__(self):
        self.lines = []
        self.count = 0

    def fresh(self, stem):
        self.count += 1
        return "n%d_%s" % (self.count, clean(stem))

    def const(self, value):
        s = self.fresh("const%d" % value)
        self.lines.append(".names %s\n%s" % (s, "1" if value else ""))
        return s

    def gate(self, inputs, rows, stem):
        s = self.fresh(stem)
        self.lines.append(".names %s %s\n%s" % (" ".join(inputs), s, "\n".join(rows)))
        return s

    def inv(self, a):
        return self.gate([a], ["0 1"], "inv")

    def xor(self, a, b):
        return self.gate([a, b], ["01 1", "10 1"], "xor")

    def sum(self, signals, stem):
        if not signals:
            return self.const(0)
        return self.gate(signals, ["-" * i + "1" + "-" * (len(signals) - i - 1) + " 1"
                                   for i in range(len(signals))], stem)


def roles(design):
    """(name, role) of every kept output: COMB (COMB or X1 xor X2), NEXT
    (a register's next state) or the control's own suffix."""
    result = {}
    for i in design.kept():
        s = design.outputs[i]
        if s.type in (COMB, 27, 28):
            role = "COMB"
        elif s.type in NEXT_TYPES:
            role = "NEXT"
        else:
            role = SUFFIX[s.type]
        result.setdefault((lower(s.name), role), []).append(i)
    return result


def model(design, inputs, out_keys, path):
    blif = Blif()
    pi = {k: "in_%s_%s" % (clean(k[0]), clean(k[1] or "PIN")) for k in inputs}
    has = roles(design)
    by_type = {}
    for i in design.kept():
        s = design.outputs[i]
        by_type.setdefault((lower(s.name), s.type), i)
    cache = {}

    def literal(lit, stack):
        s = design.inputs[abs(lit)]
        v = base(lower(s.name), s.type, stack)
        return blif.inv(v) if (s.pol == 0) != (lit < 0) else v

    def term(t, stack):
        if t == VCC:
            return blif.const(1)
        if isinstance(t, Fold):
            on = blif.sum([term(x, stack) for x in t.on], "on")
            off = blif.sum([term(x, stack) for x in t.off], "off")
            return blif.gate([on, off], ["1- 1", "-0 1"], "fold")
        if not t or any(-x in t for x in t):
            return blif.const(0)
        lits = [literal(x, stack) for x in t]
        return blif.gate(lits, ["1" * len(lits) + " 1"], "and")

    def value(i, stack):
        eq = design.equations[i]
        f = blif.sum([term(t, stack) for t, _ in eq.terms], "or")
        if all(c == 0 for _, c in eq.terms):
            f = blif.inv(f)
        return blif.inv(f) if design.outputs[i].pol == 0 else f

    def comb(name, stack):
        if (name, COMB) in by_type:
            return value(by_type[(name, COMB)], stack)
        if (name, 27) in by_type or (name, 28) in by_type:
            x = [value(by_type[(name, t)], stack) if (name, t) in by_type else blif.const(0) for t in (27, 28)]
            return blif.xor(*x)
        return None

    def base(name, t, stack):
        """An input: a pin or .CMB input of a signal with combinational logic
        and no output enable is that logic (unless that closes a loop);
        everything else is a primary input."""
        if t in (PIN, CMB) and (name, 25) not in by_type and name not in stack:
            if name not in cache:
                cache[name] = comb(name, stack | {name})
            if cache[name] is not None:
                return cache[name]
        return pi[(name, SUFFIX[t])]

    def next_state(name):
        v = lambda t: value(by_type[(name, t)], frozenset()) if (name, t) in by_type else blif.const(0)
        q = pi[(name, "Q")]
        if (name, 6) in by_type:
            return v(6)
        if (name, 29) in by_type or (name, 30) in by_type:
            return blif.xor(v(29), v(30))
        if (name, 7) in by_type:
            return blif.xor(q, v(7))
        if (name, 31) in by_type or (name, 32) in by_type:
            return blif.xor(q, blif.xor(v(31), v(32)))
        if (name, 12) in by_type:
            return blif.xor(q, blif.inv(v(12)))
        if (name, 8) in by_type or (name, 9) in by_type:
            return blif.gate([v(8), v(9), q], ["1-0 1", "-01 1"], "jk")
        return blif.gate([v(11), v(10), q], ["1-- 1", "-01 1"], "rs")

    names = []
    for key in out_keys:
        name, role = key
        if key not in has:
            s = blif.const(0)
        elif role == "COMB":
            s = comb(name, frozenset({name}))
        elif role == "NEXT":
            s = next_state(name)
        else:
            s = value(has[key][0], frozenset())
        out = "out_%s_%s" % (clean(name), clean(role))
        blif.lines.append(".names %s %s\n1 1" % (s, out))
        names.append(out)
    with open(path, "w") as f:
        f.write(".model %s\n" % clean(os.path.basename(path)))
        f.write(".inputs %s\n" % " ".join(pi[k] for k in inputs))
        f.write(".outputs %s\n" % " ".join(names))
        f.write("\n".join(blif.lines) + "\n.end\n")


def read_design(files, requests, path):
    d = Design(requests, path)
    for f in files:
        d.read(f)
    d.close()
    return d


def input_keys(design):
    keys = set()
    for s in design.inputs[1:]:
        if s is not None and s.type != RETIRED:
            keys.add((lower(s.name), SUFFIX[s.type]))
    return keys


def convert(a_files, b_files, a_requests, b_requests, a_blif, b_blif, path=None):
    """Writes both models; returns the list of output differences."""
    a = read_design(a_files, a_requests, path)
    b = read_design(b_files, b_requests, path)
    ra, rb = set(roles(a)), set(roles(b))
    keys = input_keys(a) | input_keys(b) | {(n, "Q") for n, r in ra | rb if r == "NEXT"}
    inputs = sorted(keys)
    outs = sorted(ra | rb)
    model(a, inputs, outs, a_blif)
    model(b, inputs, outs, b_blif)
    return (["output %s.%s only in the first design" % k for k in sorted(ra - rb)] +
            ["output %s.%s only in the second design" % k for k in sorted(rb - ra)])


def side(words):
    requests = bool(words) and words[0] == "-r"
    return (words[1:] if requests else words), requests


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--a", nargs="+")
    ap.add_argument("--b", nargs="+")
    ap.add_argument("--a-blif")
    ap.add_argument("--b-blif")
    ap.add_argument("--a-requests", action="store_true", help="that side's .phase lines are requests to the minimizer")
    ap.add_argument("--b-requests", action="store_true")
    ap.add_argument("--path", help="the directory of pld.opt (else the current directory, then PATH)")
    ap.add_argument("--batch", help="a file of jobs, one a line: STEM<tab>[-r] A files<tab>[-r] B files; "
                    "writes STEM.a.blif and STEM.b.blif and prints 'STEM ok' or 'STEM differs: ...'")
    args = ap.parse_args()
    if args.batch:
        status = 0
        for line in open(args.batch):
            if not line.strip():
                continue
            stem, a_words, b_words = line.rstrip("\n").split("\t")
            (a_files, a_req), (b_files, b_req) = side(a_words.split()), side(b_words.split())
            try:
                diffs = convert(a_files, b_files, a_req, b_req, stem + ".a.blif", stem + ".b.blif", args.path)
            except (Refused, NotModelled) as e:
                print("%s differs: %s: %s" % (stem, type(e).__name__.lower(), e))
                status = status or 2
                continue
            print("%s %s" % (stem, "differs: " + "; ".join(diffs) if diffs else "ok"))
            status = status or (3 if diffs else 0)
        return status
    if not (args.a and args.b and args.a_blif and args.b_blif):
        ap.error("--a, --b, --a-blif and --b-blif are needed without --batch")
    try:
        diffs = convert(args.a, args.b, args.a_requests, args.b_requests, args.a_blif, args.b_blif, args.path)
    except (Refused, NotModelled) as e:
        sys.stderr.write("pla2blif: %s: %s\n" % (type(e).__name__.lower(), e))
        return 2
    for d in diffs:
        sys.stderr.write("pla2blif: %s\n" % d)
    return 3 if diffs else 0


if __name__ == "__main__":
    sys.exit(main())
