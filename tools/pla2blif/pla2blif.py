#!/usr/bin/env python3
"""pla2blif: turns PLA designs into BLIF so that berkeley-abc can prove that
two designs compute the same functions.

    pla2blif.py --a IN.pla [IN2.pla ...] --b OUT.pla --a-blif a.blif --b-blif b.blif
                [--a-requests] [--b-requests] [--path DIR]
    pla2blif.py --batch JOBS [--path DIR]     (many pairs in one run)

Each side is one design made of all its files, read as eqtune reads them:
the PLA reader with its fix-ups, and what eqtune's record building and
writer keep of the design. The rules (how a file is meant to be read, not
how the reader's code happens to read it) are in README.md beside this file;
what a register's preset, reset and polarity mean is the model of
tools/k82x/README.md.

Both BLIF models get the same primary inputs and one primary output per
(signal, role): the combinational value, the next state of a register, each
control function by itself. Where a side can be read in several ways (the
registers that later-pass nodes took over), each way is a pair of models:
the first at the paths given, the k-th (from 0) with ".k" before the
extension (a.blif, a.1.blif, ...); the pair of
designs is equal when one pair of models is ("readings N" on stdout, "STEM
ok N" in a batch, where there are more than one).

Exit status 0; 3 when the two sides do not have the same outputs (listed on
stderr); 2 for a file that cannot be read, that the reader refuses, or whose
reading this model cannot reproduce exactly.
"""
import argparse
import copy
import itertools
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
# A control function that a later pass folded into a node: signal, slot.
LATER_FOLD_NODE = r".+_(ap|ar|sp|sr|api|ari|spi|sri|ci|c|le|lh|oe|es)(_[0-9]+)?"
# The most ways in which the registers that later-pass nodes took over are
# read (see Design.takeover_readings).
MAX_READINGS = 16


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


def term_literals(t):
    """The literals of a term (of both sides of a fold)."""
    if isinstance(t, tuple):
        return list(t)
    if isinstance(t, Fold):
        return [y for z in t.on + t.off if isinstance(z, tuple) for y in z]
    return []


def cover_constant(terms):
    """0 or 1 when the sum of the terms (tuples or VCC) is that constant as
    a function, else None."""
    support = sorted({abs(x) for t in terms if isinstance(t, tuple) for x in t})
    if len(support) > 12:
        return None
    seen = set()
    for n in range(1 << len(support)):
        values = {x: (n >> k) & 1 for k, x in enumerate(support)}
        seen.add(int(any(t == VCC or (isinstance(t, tuple) and t and
                                      all(values[abs(x)] == (x > 0) for x in t)) for t in terms)))
        if len(seen) > 1:
            return None
    return seen.pop()


def fold_first(f):
    """The first of the reader's cubes of the fold ON OR NOT(OFF) (VCC, the
    empty term (), or None for a term of literals), and whether it is the
    only one. The reader ORs the ON terms with the complement of the OFF
    terms: the ON terms stay as they are where the complement is empty (the
    OFF side is 1) or the first ON term is VCC; the complement stands alone
    (VCC where the OFF side is 0, the empty term where it is 1) where every
    ON term is empty or the OFF side is 0; otherwise the terms of both are
    copied, and a VCC term among them makes the whole VCC. An OFF side of
    more inputs than cover_constant reads counts as neither 0 nor 1."""
    off = cover_constant(f.off)
    on_zero = all(t == () for t in f.on)
    if not on_zero and (off == 1 or f.on[0] == VCC):
        first = f.on[0]
        return (first if first in (VCC, ()) else None), len(f.on) == 1
    if on_zero or off == 0:
        return (VCC if off == 0 else () if off == 1 else None), off is not None
    return (VCC if VCC in f.on else None), VCC in f.on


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
        self.options = set()     # option keywords of the device (upper case) that the passes read
        self.inverted = set()    # names whose logic shows its complement (see remove_invert_pin_node)
        # The polarity a name's preset and reset refer to where a wire merge
        # has set it (see reference).
        self.saved = {}
        self.commands = []       # COMMAND texts
        self.substituted = set() # eliminated virtual names: read through their logic, not compared
        self.uncompared = set()  # names the other side substituted: not compared either
        self.unfixed = {}        # constant nodes made virtual: name -> (number, signal)
        self.latched = {}        # latches read as combinational logic: name -> type of the feedback input
        self.taken = set()       # later-pass nodes that hold a register they took over (see later_registers)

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
        first = i
        while i + 1 < len(words) and words[i][0] == "!":
            keyword, line = words[i + 1]
            if keyword.upper() == "SWAP_APAR_ON_AL":
                self.swap_apar = True
            i += 2
            while i < len(words) and words[i][1] == line:
                i += 1
        # The option readers of the passes pass over comment lines ('"').
        i = first
        while i + 1 < len(words) and (words[i][0] == "!" or words[i][0][0] == '"'):
            line = words[i][1]
            if words[i][0] == "!":
                self.options.add(words[i + 1][0].upper())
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
        elif key == "COMMAND":
            text = []
            while self.pos < len(self.words) and self.words[self.pos][1] == line:
                text.append(self.next()[0])
            self.commands.append(" ".join(text))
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
        """Every active-low pin or node is made active high: the pin keeps
        showing what it showed, so its logic now gives the complement of its
        old value (for a register: the complement of the old next state,
        over a state that is the complement of the old one), and every input
        of its name is read inverted, so that its users see what they saw.
        The name goes to `inverted`; the model applies it to the name's
        combinational value and next state. With SWAP_APAR_ON_AL its AP and
        AR outputs exchange their types."""
        signals = [self.fixed[n] for n in sorted(self.fixed) if n <= self.max_pin_node]
        signals += list(self.float_pins.values()) + list(self.float_nodes.values())
        for s in signals:
            if s.pol != 0:
                continue
            for i in range(1, len(self.inputs)):
                if lower(self.inputs[i].name) == lower(s.name):
                    self.inputs[i].pol ^= 1
            if self.out_slots(s.name):
                self.inverted ^= {lower(s.name)}
            s.pol = 1
            if self.swap_apar:
                for j in self.out_slots(s.name):
                    t = self.outputs[j].type
                    self.outputs[j].type = {13: 14, 14: 13}.get(t, t)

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

    def constant_value(self, i):
        """0 or 1 when output i is a constant (one constant term), else None."""
        terms = self.equations[i].terms
        f = terms[0][0] if len(terms) == 1 and isinstance(terms[0][0], Fold) else None
        if f is not None:
            # The fold ON + NOT(OFF) is one constant term when a side
            # decides it: a VCC term on, an OFF side that is 0 (1), or an
            # OFF side that is 1 and only empty terms on (0).
            off = cover_constant(f.off)
            if VCC in f.on or off == 0:
                v = 1
            elif off == 1 and all(t == () for t in f.on):
                v = 0
            else:
                return None
        elif len(terms) != 1 or not (terms[0][0] == () or terms[0][0] == VCC):
            return None
        else:
            v = 1 if terms[0][0] == VCC else 0
        if terms[0][1] == 0:
            v ^= 1
        return v ^ 1 if self.outputs[i].pol == 0 else v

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


    # ------------------------------------------------------------ what the first pass changes
    def reference(self, name):
        """The polarity of the register that a name's preset and reset act
        on (tools/k82x/README.md): the one a wire merge gave it, else its
        GROUP SAVE_POL_AL (0) or SAVE_POL_AH (1) membership, else its own:
        the polarity of its main function (COMB, D, T, J, R in this order)
        as the record building sets it (see own_polarity), inverted for a
        name in `inverted` where the reader turns it."""
        if name in self.saved:
            return self.saved[name]
        for kind, value in (("SAVE_POL_AL", 0), ("SAVE_POL_AH", 1)):
            if any(g == kind and members is not None and name in members for g, members in self.groups):
                return value
        return self.polarity(name)

    def polarity(self, name):
        """The polarity of a name's main function as the record building
        sets it (see own_polarity), inverted for a name in `inverted` where
        the reader turns it: the polarity that devplace gives the
        macrocell, whose register a name of polarity 0 shows complemented
        (so as 1 at power-up, when every register holds 0)."""
        own, plain = self.own_polarity(name)
        # The reader turns an active-low name active high by turning the
        # polarity of its main function: combinational, D (an XOR pair's
        # first operand), T, J-K and R-S alike, where the preset and reset
        # keep acting on the register the written functions act on; a T
        # function written as an XOR pair it leaves as it is.
        turned = plain in (COMB, 6, 8, 10) or \
            (plain == 7 and any(self.outputs[i].type == 7 for i in self.out_slots(name)))
        return own ^ 1 if name in self.inverted and turned else own

    def own_polarity(self, name):
        """The record building's polarity of a name's main function, and
        the function's plain type: its
        output entry's polarity, inverted for an equation of OFF terms; of
        an XOR pair, 1 when its two entries' polarities (so read) agree,
        inverted where a constant operand 1 is folded into it (see
        xor_operands; a T function's equation takes the complement)."""
        kept = [i for i in self.kept() if lower(self.outputs[i].name) == name]
        for plain, pair in ((COMB, (27, 28)), (6, (29, 30)), (7, (31, 32)), (8, ()), (10, ())):
            entries = [i for i in kept if self.outputs[i].type == plain or self.outputs[i].type in pair]
            if not entries:
                continue
            pol = 1
            operands = 0
            for i in entries:
                entry = self.outputs[i].pol ^ (1 - self.equations[i].pol)
                if self.outputs[i].type == plain:
                    pol = entry
                    continue
                pol = int(pol == entry) if operands else entry
                operands += 1
            # A constant operand 1 complements: a T function's equation, the
            # polarity of any other.
            if pair and plain != 7 and self.xor_operands(name, pair)[2] == 1:
                pol ^= 1
            return pol, plain
        return 1, None

    def xor_operands(self, name, pair):
        """The record building's reading of an XOR pair of the name: (the
        operand read first, the one read second, the value of the constant
        operand it folds into the polarity or None); the operands are None
        where missing."""
        entries = [i for i in self.kept() if lower(self.outputs[i].name) == name and self.outputs[i].type in pair]
        first = entries[0] if entries else None
        second = entries[1] if len(entries) > 1 else None
        if first is None or second is None:
            return first, second, None
        # Two sums stay an XOR, unless one begins with VCC: that is the
        # constant 1 all the same.
        if len(self.equations[first].terms) > 1 and len(self.equations[second].terms) > 1 and \
                1 not in (self.constant_term(first), self.constant_term(second)):
            return first, second, None
        c = self.constant_term(second)
        if c is not None:
            return first, None, c
        c = self.constant_term(first)
        return (second, None, c) if c is not None else (first, second, None)

    def constant_term(self, i):
        """1 or 0 when the first term of output i's equation has no literals
        (VCC, or the empty term), else None. A fold is read as the reader's
        cubes of ON OR NOT(OFF) (fold_first). The empty term counts only
        alone: terms that a later row or file adds behind it are the
        function."""
        terms = self.equations[i].terms
        if not terms:
            return 0
        t = terms[0][0]
        alone = len(terms) == 1
        if isinstance(t, Fold):
            t, only = fold_first(t)
            alone = alone and only
        return 1 if t == VCC else 0 if t == () and alone else None

    def comb_slots(self, name):
        """The kept outputs that make a name's combinational value."""
        kept = [i for i in self.kept() if lower(self.outputs[i].name) == name]
        return [i for i in kept if self.outputs[i].type == COMB] or \
            [i for i in kept if self.outputs[i].type in (27, 28)]

    def literal_of(self, slots):
        """The literal that the XOR of outputs `slots` (each read with its
        polarity) equals: +x when it is input x as x's literals read it, -x
        for its complement; None when it is no single literal. The function
        counts, not how it is written: the minimizer may turn an equation
        into one literal, and a pass may fold an XOR. An input of a
        substituted virtual name stands for that name's logic."""
        walk = term_literals

        def through(x, stack):
            """The substituted name that input x reads, or None."""
            n = lower(self.inputs[abs(x)].name)
            return n if n in self.substituted and n not in stack else None

        support = set()

        def collect(outs, stack):
            for i in outs:
                for t, _ in self.equations[i].terms:
                    for x in walk(t):
                        # Past 10 inputs the answer is None already: a wide
                        # function read through a chain of virtual names
                        # would be walked once per path otherwise.
                        if len(support) > 10:
                            return
                        n = through(x, stack)
                        if n:
                            collect(self.comb_slots(n), stack | {n})
                        else:
                            support.add(abs(x))
        collect(slots, frozenset())
        support = sorted(support)
        if not 0 < len(support) <= 10:
            return None

        def literal_value(x, values, stack):
            n = through(x, stack)
            if n is None:
                v = values[abs(x)]
            else:
                v = value_of(self.comb_slots(n), values, stack | {n}) ^ int(n in self.inverted)
                v ^= int(self.inputs[abs(x)].pol == 0)
            return v if x > 0 else 1 - v

        def term_value(t, values, stack):
            if t == VCC:
                return 1
            if isinstance(t, Fold):
                on = any(term_value(x, values, stack) for x in t.on)
                off = any(term_value(x, values, stack) for x in t.off)
                return 1 if on or not off else 0
            return 1 if t and all(literal_value(x, values, stack) for x in t) else 0

        def value_of(outs, values, stack):
            f = 0
            for i in outs:
                terms = self.equations[i].terms
                v = 1 if any(term_value(t, values, stack) for t, _ in terms) else 0
                if all(c == 0 for _, c in terms):
                    v ^= 1
                f ^= v ^ (1 if self.outputs[i].pol == 0 else 0)
            return f

        table = []
        for n in range(1 << len(support)):
            values = {x: (n >> k) & 1 for k, x in enumerate(support)}
            table.append(value_of(slots, values, frozenset()))
        for k, x in enumerate(support):
            column = [(n >> k) & 1 for n in range(1 << len(support))]
            if table == column:
                return x
            if table == [1 - c for c in column]:
                return -x
        return None

    def inputs_named(self, name, t):
        return [j for j in range(1, len(self.inputs))
                if self.inputs[j] is not None and lower(self.inputs[j].name) == name and self.inputs[j].type == t]

    def in_group(self, name, kind):
        return any(k == kind and (m is None or name in m) for k, m in self.groups)

    def rename_literal(self, j, m):
        """Every literal of input j becomes input |m|, negated when m < 0."""
        def term(t):
            if not isinstance(t, tuple):
                if isinstance(t, Fold):
                    t.on, t.off = [term(x) for x in t.on], [term(x) for x in t.off]
                return t
            return tuple((abs(m) if x > 0 else -abs(m)) * (1 if m > 0 else -1) if abs(x) == j else x for x in t)
        for eq in self.equations[1:]:
            eq.terms = [[term(t), c] for t, c in eq.terms]

    def chain_order(self):
        """The order in which eqtune's first pass visits the signals: pins
        and nodes by number, then the floating signals, newest first, as the
        record building put them into the float list."""
        fixed = [lower(self.fixed[n].name) for n in sorted(self.fixed) if n <= self.max_pin_node]
        created = []
        for i in range(1, len(self.inputs)):
            x = self.inputs[i]
            if x is None or x.type in (Q, CMB, RETIRED) or (x.type == QI and not self.use.get(i)):
                continue
            if lower(x.name) not in fixed and lower(x.name) not in created:
                created.append(lower(x.name))
        for i in self.kept():
            n = lower(self.outputs[i].name)
            if n not in fixed and n not in created:
                created.append(n)
        return fixed + created[::-1]

    def virtual_step(self, other=None):
        """The first part of the first pass: outputs of floating nodes
        without logic go; virtual signals (and nodes of constant logic) are
        kept where the other design declares them, else substituted, merged
        or deleted (see eliminate_virtual)."""
        self.drop_outputs_without_logic()
        self.later_pass_nodes_virtual(other)
        self.constant_nodes_virtual()
        self.eliminate_virtual(other)

    def soft_cells(self, other):
        """Soft cells: expander nodes "EXPRS_n" (2), "EXPLAT_n" (3) and
        "EXPDFF_n" (6), each the NAND of one product term read back through
        its .CMB input, that stand for a register or latch of the other
        design which this design no longer has. Each cell is checked to have
        the shape of its kind and is read back as that register (see
        README.md, "Soft cells"); its expanders are not compared."""
        if other is None:
            return
        there = other.declared()
        cells = {"rs": [], "lat": [], "dff": []}
        for n in sorted(self.float_nodes):
            m = re.fullmatch(r"exp(rs|lat|dff)_([0-9]+)", n)
            if m and n not in there:
                cells[m.group(1)].append((int(m.group(2)), n))
        if not any(cells.values()):
            return
        # The registers they replace: the other design's SOFT signals that
        # this design has no output of, by kind, in the other's output order.
        mine = {lower(self.outputs[i].name) for i in self.kept()}
        wanted = {"rs": [], "lat": [], "dff": []}
        seen = set()
        for i in other.kept():
            x = lower(other.outputs[i].name)
            if x in mine or x in self.declared() or not other.in_group(x, "SOFT") or x in seen:
                continue
            seen.add(x)
            types = {other.outputs[k].type for k in other.kept() if lower(other.outputs[k].name) == x}
            kind = "lat" if types & {23, 24} else "dff" if 22 in types else "rs"
            wanted[kind].append((x, 6 in types))
        size = {"rs": 2, "lat": 3, "dff": 6}
        for kind, found in cells.items():
            found.sort()
            names = [n for _, n in found]
            if names and len(names) != size[kind] * len(wanted[kind]):
                raise NotModelled("%d %s expanders for %d soft signals" % (len(names), kind, len(wanted[kind])))
            for k, (x, has_d) in enumerate(wanted[kind]):
                self.soft_cell(kind, names[k * size[kind]:(k + 1) * size[kind]], x, has_d)

    def soft_cell(self, kind, nodes, x, has_d):
        """One cell read back as the register x (see soft_cells)."""
        kept = self.kept()
        terms, cmb = [], []
        for n in nodes:
            outs = [i for i in kept if lower(self.outputs[i].name) == n]
            eq = self.equations[outs[0]] if len(outs) == 1 else None
            # value = NOT(term): one term, ON in an active-low output or OFF
            # in an active-high one.
            if eq is None or self.outputs[outs[0]].type != COMB or len(eq.terms) != 1 or \
                    isinstance(eq.terms[0][0], Fold) or (eq.terms[0][1] == 1) != (self.outputs[outs[0]].pol == 0):
                raise NotModelled("soft cell %s: %s is not the NAND of one term" % (x, n))
            t = eq.terms[0][0]
            terms.append(None if t == () else set() if t == VCC else set(t))
            cmb.append(self.inputs_named(n, CMB))
        lit = [{j for j in c if self.inputs[j].pol == 1} for c in cmb]

        def has(k, *others):
            return terms[k] is not None and all(terms[k] & lit[o] for o in others)

        def minus(k, *others):
            return terms[k] - set().union(*(lit[o] for o in others))

        wrong = NotModelled("soft cell %s: the expanders are not coupled as a %s cell" % (x, kind))
        outputs = []  # (type, term or None for the constant 0, polarity)
        if kind == "rs":
            if not (has(0, 1) and has(1, 0)):
                raise wrong
            outputs = [(13, minus(0, 1), 0), (14, minus(1, 0), 0)]
            if has_d:
                outputs.append((6, None, 1))
            q, qbar = cmb[0], cmb[1]
        elif kind == "lat":
            if not (has(2, 0, 1) and has(0, 2)) or not terms[2] <= lit[0] | lit[1]:
                raise wrong
            hold = minus(0, 2)
            if len(hold) != 1 or terms[1] is None or -next(iter(hold)) not in terms[1]:
                raise wrong
            outputs = [(6, terms[1] - {-next(iter(hold))}, 1), (23, hold, 1)]
            q, qbar = cmb[2], []
        else:
            if not (has(0, 1, 3) and has(1, 0) and has(2, 1, 3) and has(3, 2) and has(4, 1, 5) and has(5, 2, 4)):
                raise wrong
            preset, reset = minus(4, 1, 5), minus(5, 2, 4)
            if minus(0, 1, 3) != preset:
                raise wrong
            clock = (minus(2, 1, 3) - preset) | (minus(1, 0) - reset)
            outputs = [(6, minus(3, 2) - reset, 1), (22, clock, 1), (13, preset, 0), (14, reset, 0)]
            q, qbar = cmb[4], cmb[5]
        for n in nodes:
            for i in kept:
                if lower(self.outputs[i].name) == n:
                    self.outputs[i].type = RETIRED
            self.float_nodes.pop(n, None)
        for j in q:
            self.inputs[j] = Signal(x, Q, 1)
        for j in qbar:
            self.inputs[j] = Signal(x, Q, 0)
        for t, term, pol in outputs:
            self.outputs.append(Signal(x, t, pol))
            eq = Equation()
            eq.terms.append([() if term is None else tuple(sorted(term)) if term else VCC, 1])
            self.equations.append(eq)
        self.float_nodes[x] = Signal(x, 0, 1)

    def later_pass_nodes_virtual(self, other):
        """A floating node that a later pass adds (sum-split "S_n",
        expander "E_n", factor "F_n", a control function folded into a node
        named after its signal and slot, "X_AR" or "X_AR_n") and the other
        design does not declare is buried logic that only this design shows:
        it becomes virtual, so that its combinational logic is substituted
        into its readers."""
        if other is None:
            return
        for n in self.later_pass_nodes(other):
            if n not in self.taken:
                self.float_nodes.pop(n)
                self.virtual.add(n)

    def later_pass_nodes(self, other):
        """The floating nodes that a later pass added and the other design
        does not declare."""
        there = other.declared()
        return sorted(n for n in self.float_nodes
                      if (re.fullmatch(r"[sef]_[0-9]+", n) or re.fullmatch(LATER_FOLD_NODE, n)) and
                      n not in there and n not in other.virtual)

    def later_registers(self, other):
        """The later-pass nodes that hold a register. Such a node's
        combinational function was one literal of a floating register node
        W, and a later pass's wire merge moved W's register and inputs into
        it, so that it shows what it showed: W's value or its complement.
        The file names neither W nor which (see takeover_readings)."""
        if other is None:
            return set()
        kept = self.kept()
        return {n for n in self.later_pass_nodes(other)
                if any(lower(self.outputs[i].name) == n and self.outputs[i].type in NEXT_TYPES for i in kept)}

    def takeover_readings(self, other):
        """The ways to read the nodes of `taken` as the registers they took
        over: each node a register of the other design that this design
        neither declares nor has outputs of (a floating node or a virtual
        signal there), showing its value or its complement. A list of
        {node: (register, complement)}, one per way ([{}] for none)."""
        nodes = sorted(self.taken)
        mine = {lower(self.outputs[i].name) for i in self.kept()} | set(self.declared())
        registers = sorted(n for n, r in roles(other) if r == "NEXT" and n not in mine and
                           (n in other.float_nodes or n in other.virtual))
        ways = []
        for chosen in itertools.permutations(registers, min(len(nodes), len(registers))):
            for signs in itertools.product((0, 1), repeat=len(chosen)):
                ways.append(dict(zip(nodes, zip(chosen, signs))))
        return ways or [{}]

    def take_over_reading(self, way):
        """Reads each node of the way as its register W: the node's outputs
        and inputs become W's; for the complement W shows the complement of
        the node's value (the name is in `inverted` and every input entry
        reads inverted, as for an active-low name), and its preset and
        reset refer to the complement of the node's reference."""
        for s, (w, complement) in sorted(way.items()):
            reference = self.reference(s)
            for x in self.outputs[1:]:
                if x is not None and lower(x.name) == s:
                    x.name = w
            for x in self.inputs[1:]:
                if x is not None and lower(x.name) == s:
                    x.name = w
                    x.pol ^= complement
            self.float_nodes[w] = Signal(w, 0, 1)
            self.float_nodes.pop(s, None)
            inverted = (s in self.inverted) != bool(complement)
            self.inverted.discard(s)
            if inverted:
                self.inverted.add(w)
            self.saved.pop(s, None)
            self.saved[w] = reference ^ complement
            self.taken.discard(s)

    def latch_step(self, other):
        """A later pass turns a latch into combinational logic that feeds
        its own value back (a device without latches): where the other side
        has a name's latch (D with LE or LH) as combinational logic, the
        latch is read that way here too. Its value is /AR.(AP + /GATE.D +
        GATE.F), F its own value fed back (the `.CMB` input under
        INTERNAL_CMB_FB, else the plain input, a loop and so a primary
        input); its `.Q` inputs read that value."""
        kept = self.kept()
        for name in sorted({lower(self.outputs[i].name) for i in kept}):
            types = {self.outputs[i].type for i in kept if lower(self.outputs[i].name) == name}
            if 6 not in types or not types & {23, 24}:
                continue
            theirs = {other.outputs[i].type for i in other.kept() if lower(other.outputs[i].name) == name}
            if COMB not in theirs or theirs & {6, 23, 24}:
                continue
            if name in self.inverted:
                raise NotModelled("latch %s of an active-low name read as combinational logic" % name)
            feedback = CMB if "INTERNAL_CMB_FB" in self.options else PIN
            self.latched[name] = feedback
            for j in self.inputs_named(name, Q):
                self.inputs[j].type = feedback

    def first_pass(self, pairs):
        """What the rest of eqtune's first pass changes in what is kept, as
        a renaming: a pin or node whose logic is only a wire of a floating node
        takes that node's logic; a buried register that samples a pin
        becomes the pin's input register (the pairs named by IREG_PinNode
        commands, or a node named after a pin with "_QI"), and so do
        registers that only sample such a pin."""
        for name in self.chain_order():
            self.wire_merge(name)
            for p, n in pairs:
                if n == name:
                    self.to_input_register(p, n)
        for p, n in pairs:
            self.registers_to_wires(p)

    def declared(self):
        """Every name the design places: lower name -> "pin" or "node"."""
        names = {}
        for number, x in self.fixed.items():
            if number <= self.max_pin_node:
                names[lower(x.name)] = "pin" if number <= self.pin_count else "node"
        names.update({n: "pin" for n in self.float_pins})
        names.update({n: "node" for n in self.float_nodes})
        return names

    def drop_outputs_without_logic(self):
        """A floating node or virtual signal without main logic (COMB, D,
        T, J, R or an XOR operand) and without an input register in use
        loses its outputs."""
        main = {5, 6, 7, 8, 10} | set(range(27, 33))
        kept = self.kept()
        for n in set(self.float_nodes) | self.virtual:
            mine = [i for i in kept if lower(self.outputs[i].name) == n]
            if not mine or any(self.outputs[i].type in main for i in mine) or \
                    any(self.use.get(j) for j in self.inputs_named(n, QI)):
                continue
            for i in mine:
                self.outputs[i].type = RETIRED

    def constant_nodes_virtual(self):
        """A node (fixed or floating) whose combinational output is a
        constant (for an XOR: the operand that the record building keeps
        after folding the other one, or the one written alone), without an
        input register in use, becomes virtual."""
        nodes = [n for n, kind in self.declared().items() if kind == "node"]
        for n in nodes:
            comb = self.comb_slots(n)
            if comb and self.outputs[comb[0]].type != COMB:
                kept, other, _ = self.xor_operands(n, (27, 28))
                comb = [kept] if other is None and kept is not None else [None]
            if not comb or any(i is None or self.constant_value(i) is None for i in comb) or \
                    any(self.use.get(j) for j in self.inputs_named(n, QI)):
                continue
            for number in [k for k, x in self.fixed.items() if lower(x.name) == n]:
                self.unfixed[n] = (number, self.fixed.pop(number))
            self.float_nodes.pop(n, None)
            self.virtual.add(n)

    def eliminate_virtual(self, other):
        """Which virtual signals eqtune keeps is its fitting choice, not a
        function: a virtual name the other design declares is a floating
        pin or node of that kind. Any other one was eliminated: combinational
        logic is substituted into its users (the name is read through its
        logic and not compared), a register becomes the input register of
        the pin it samples (a ".QI" input, a D output of one literal of an
        input pin) or moves into a pin or node that is only a wire of it
        (one the other design gives a register or, failing that, the first)
        with preset and reset exchanged when that wire inverts and the
        device allows it (SWOP_PST_RST or SWAP_APAR_ON_AL, without
        +/-QFB&PolarityAfterReg)."""
        there = other.declared() if other is not None else {}
        other_next = set()
        if other is not None:
            other_next = {n for n, r in roles(other) if r == "NEXT"}
        # What no other signal reads is deleted (also once its readers are).
        unused = True
        while unused:
            unused = [v for v in sorted(self.virtual - set(there))
                      if any(lower(self.outputs[i].name) == v for i in self.kept()) and not self.readers(v)]
            for v in unused:
                for i in self.kept():
                    if lower(self.outputs[i].name) == v:
                        self.outputs[i].type = RETIRED
                self.virtual.discard(v)

        def combinational(v):
            return all(self.outputs[i].type in (COMB, 27, 28) for i in self.kept()
                       if lower(self.outputs[i].name) == v)
        # The registers first: one that moves into a virtual name that only
        # wires it (an array element indexed by a condition that copies
        # it) makes that name its node, which substitution would lose.
        for v in sorted(self.virtual, key=lambda v: (combinational(v), v)):
            if v in there and v in self.unfixed:
                # A constant node that the other side keeps (eqtune's later
                # passes leave them) keeps its number.
                number, signal = self.unfixed.pop(v)
                self.fixed[number] = signal
                self.virtual.discard(v)
                continue
            if v in there:
                (self.float_pins if there[v] == "pin" else self.float_nodes)[v] = Signal(v, 0, 1)
                self.virtual.discard(v)
                continue
            kept = self.kept()
            mine = [i for i in kept if lower(self.outputs[i].name) == v]
            if not mine:
                continue
            if all(self.outputs[i].type in (COMB, 27, 28) for i in mine):
                if self.reads_itself(v):
                    # A loop through the name (a latch written as logic)
                    # cannot be substituted away: eqtune keeps it as a node.
                    self.float_nodes[v] = Signal(v, 0, 1)
                    self.virtual.discard(v)
                    continue
                self.substituted.add(v)
                continue
            d = [i for i in mine if self.outputs[i].type == 6]
            lit = self.literal_of(d) if d and self.inputs_named(v, QI) else None
            if lit is not None and self.inputs[abs(lit)].type == PIN and self.is_pin(self.inputs[abs(lit)].name):
                self.to_input_register(lower(self.inputs[abs(lit)].name), v)
                continue
            mine_inputs = {j for j in range(1, len(self.inputs))
                           if self.inputs[j] is not None and lower(self.inputs[j].name) == v}
            wires = []
            for name in sorted({lower(self.outputs[i].name) for i in kept} - {v}):
                comb = self.comb_slots(name)  # an XOR with a constant operand reads as one
                wl = self.literal_of(comb) if comb else None
                if wl is not None and abs(wl) in mine_inputs:
                    wires.append((name not in other_next, name, comb, wl))
            if wires:
                _, name, comb, wl = min(wires)
                qfb = bool({"+QFB&POLARITYAFTERREG", "-QFB&POLARITYAFTERREG"} & self.options)
                swop = not qfb and ("SWOP_PST_RST" in self.options or "SWAP_APAR_ON_AL" in self.options)
                self.take_over(name, v, comb, wl, swop)
                self.virtual.discard(v)
            elif other is not None and not any(lower(other.outputs[i].name) == v for i in other.kept()) and \
                    not other.taken:
                # Deleted: eqtune found no use that needs it (a term that
                # another covers, say); what still reads it here reads a
                # free input, which the proof then shows to be irrelevant.
                # (Where the other design has later-pass nodes that took
                # registers over, it may be one of them.)
                for i in mine:
                    self.outputs[i].type = RETIRED
                self.virtual.discard(v)

    def reads_itself(self, name):
        """Whether a kept output of `name` reads an input of `name`."""
        mine = {j for j in range(1, len(self.inputs))
                if self.inputs[j] is not None and self.inputs[j].type != RETIRED and lower(self.inputs[j].name) == name}
        return any(lower(self.outputs[i].name) == name and
                   any(abs(x) in mine for t, _ in self.equations[i].terms for x in term_literals(t))
                   for i in self.kept())

    def readers(self, name):
        """The other names whose kept outputs read an input of `name`."""
        mine = {j for j in range(1, len(self.inputs))
                if self.inputs[j] is not None and self.inputs[j].type != RETIRED and lower(self.inputs[j].name) == name}
        found = set()
        for i in self.kept():
            o = lower(self.outputs[i].name)
            if o != name and any(abs(x) in mine for t, _ in self.equations[i].terms for x in term_literals(t)):
                found.add(o)
        return found

    def registers_to_wires(self, p):
        """D registers that each only sample pin p, all on one clock, are
        wires of one input register of p (what a device without input
        registers makes of an input register that only feeds wires)."""
        if self.inputs_named(p, QI):
            return
        kept = self.kept()
        users, others = [], []
        for i in kept:
            lit = self.literal_of([i]) if self.outputs[i].type == 6 else None
            if lit is None or lower(self.inputs[abs(lit)].name) != p or self.inputs[abs(lit)].type != PIN:
                continue
            name = lower(self.outputs[i].name)
            mine = [k for k in kept if lower(self.outputs[k].name) == name]
            clocks = [k for k in mine if self.outputs[k].type == 22]
            forms = (6, 7, 12, 29, 30, 31, 32)
            if len(clocks) != 1 or any(self.outputs[k].type not in forms + (22, 13, 14, 15, 16) for k in mine) or \
                    name in self.inverted:
                return
            users.append((i, clocks[0], name, lit))
            others += [k for k in mine if k != i and self.outputs[k].type in forms]
        clocks = {(repr(self.equations[c].terms), self.outputs[c].pol) for _, c, _, _ in users}
        if len(clocks) != 1:
            return
        for k in others:
            self.outputs[k].type = RETIRED
        a = abs(users[0][3])
        self.inputs.append(Signal(self.inputs[a].name, QI, self.inputs[a].pol))
        qi = len(self.inputs) - 1
        self.use[qi] = "1"
        for k, (i, c, name, lit) in enumerate(users):
            self.equations[i].terms = [[(qi if lit > 0 else -qi,), 1]]
            self.outputs[i] = Signal(self.outputs[i].name, COMB, 1)
            self.outputs[c] = Signal(self.inputs[a].name, 21, self.outputs[c].pol) if k == 0 else \
                Signal(name, RETIRED, 1)
            for j in self.inputs_named(name, Q):
                self.inputs[j].type = PIN
            # Presets and resets: the input register's, exchanged for a wire
            # that holds the complement of the register, and for one whose
            # preset and reset act on a register of polarity 0 (see roles).
            inverted = ((lit < 0) != (self.inputs[a].pol == 0)) != (self.reference(name) == 0)
            for j in [j for j in kept if lower(self.outputs[j].name) == name and 13 <= self.outputs[j].type <= 16]:
                t = self.outputs[j].type
                if inverted:
                    t = {13: 14, 14: 13, 15: 16, 16: 15}[t]
                self.outputs[j] = Signal(self.inputs[a].name, t + 4, self.outputs[j].pol) if k == 0 else \
                    Signal(name, RETIRED, 1)

    def wire_merge(self, s_name):
        # A substituted virtual name is gone: it merges nothing.
        if "PROM_DEVICE" in self.options or self.in_group(s_name, "NOMIN") or s_name in self.substituted:
            return
        kept = self.kept()
        mine = [i for i in kept if lower(self.outputs[i].name) == s_name]
        comb = [i for i in mine if self.outputs[i].type == COMB] or [i for i in mine if self.outputs[i].type in (27, 28)]
        if not comb or ("NO_PINNODEWIRE" in self.options and self.is_pin(s_name)):
            return
        lit = self.literal_of(comb)
        if lit is None:
            return
        a = abs(lit)
        w = lower(self.inputs[a].name)
        if w == s_name or w in self.substituted or any(lower(x.name) == w for x in self.fixed.values()) or \
                self.is_pin(w):
            return
        theirs = [i for i in kept if lower(self.outputs[i].name) == w]
        if not theirs:
            return
        if self.inputs_named(s_name, CMB) and self.inputs_named(w, CMB):
            return
        control = lambda outs: any(13 <= self.outputs[i].type <= 26 for i in outs)
        if control(mine) and control(theirs):
            return
        w_oe = any(self.outputs[i].type == 25 for i in theirs)
        s_oe = [i for i in mine if self.outputs[i].type == 25]
        # W's own value must stay readable: behind an output enable of S only
        # from inside the macrocell.
        if s_oe and self.constant_value(s_oe[0]) != 1 and not ("INTERNAL_CMB_FB" in self.options and not w_oe) \
                and any(self.use.get(j) for j in self.inputs_named(w, PIN)):
            return
        swop = "SWOP_PST_RST" in self.options
        qfb = bool({"+QFB&POLARITYAFTERREG", "-QFB&POLARITYAFTERREG"} & self.options)
        self.take_over(s_name, w, comb, lit, swop)

    def take_over(self, s_name, w, comb, lit, swop):
        """S, whose combinational function `comb` is the literal `lit` of an
        input of W, takes W's outputs and inputs over; swop: preset and
        reset exchange where S reads W inverted. S's register is W's: its
        preset and reset refer to W's reference, turned where S reads W
        inverted and turned back where they exchange."""
        w_reference = self.reference(w)
        kept = self.kept()
        mine = [i for i in kept if lower(self.outputs[i].name) == s_name]
        theirs = [i for i in kept if lower(self.outputs[i].name) == w]
        w_oe = any(self.outputs[i].type == 25 for i in theirs)
        a = abs(lit)
        s_display = self.outputs[comb[0]].name
        # S reads W's shown value (its logic, complemented for W in
        # `inverted`); eqtune, which has turned W already, inverts S's new
        # logic when that read is inverted (swap).
        swap = ((lit < 0) != (self.inputs[a].pol == 0)) != (s_name in self.inverted)
        s_inverted = swap != (w in self.inverted)
        flip = s_inverted != (w in self.inverted)
        if not any(self.outputs[i].type == COMB for i in theirs):
            for j in self.inputs_named(s_name, CMB):
                self.inputs[j].type = Q
        for i in comb:
            self.outputs[i].type = RETIRED
        taken = {self.outputs[i].type for i in mine if i not in comb}
        for i in theirs:
            if self.outputs[i].type not in taken:
                self.outputs[i].name = s_display
        for j in range(1, len(self.inputs)):
            x = self.inputs[j]
            if x is None or lower(x.name) != w or x.type == RETIRED:
                continue
            e = CMB if x.type == PIN and "INTERNAL_CMB_FB" in self.options and not w_oe else x.type
            pol = x.pol ^ 1 if flip else x.pol
            there = self.inputs_named(s_name, e)
            if there:
                x.type = RETIRED
                self.rename_literal(j, there[0] if self.inputs[there[0]].pol == pol else -there[0])
            else:
                self.inputs[j] = Signal(s_display, e, pol)
        self.inverted.discard(w)
        self.inverted.discard(s_name)
        if s_inverted:
            self.inverted.add(s_name)
        self.float_nodes.pop(w, None)
        self.virtual.discard(w)
        if not self.is_pin(s_name) and self.inputs_named(s_name, Q) and self.inputs_named(s_name, CMB):
            if s_name in self.float_nodes:
                self.float_pins[s_name] = self.float_nodes.pop(s_name)
            for j in self.inputs_named(s_name, CMB):
                self.inputs[j].type = PIN
        self.saved[s_name] = w_reference ^ int(swap) ^ int(swop and swap)
        if swop and swap:
            for i in self.out_slots(s_display):
                t = self.outputs[i].type
                self.outputs[i].type = {13: 14, 14: 13, 15: 16, 16: 15}.get(t, t)

    def to_input_register(self, p, n):
        kept = self.kept()
        mine = [i for i in kept if lower(self.outputs[i].name) == n]
        d = [i for i in mine if self.outputs[i].type == 6]
        if not d or any(self.outputs[i].type == 25 for i in mine):
            return
        lit = self.literal_of(d)
        if lit is None:
            return
        a = abs(lit)
        if lower(self.inputs[a].name) != p or self.inputs[a].type != PIN:
            return
        pin = self.inputs[a].name
        # The node held the pin's value, or its complement (k).
        k = ((self.inputs[a].pol == 0) != (lit < 0)) != (n in self.inverted)
        for j in self.inputs_named(n, Q) + self.inputs_named(n, QI):
            self.inputs[j] = Signal(pin, QI, self.inputs[j].pol ^ int(k))
        # The register's other forms (a pass may prepare T and Tbar beside D)
        # go with it.
        renames = {6: RETIRED, 7: RETIRED, 12: RETIRED, 29: RETIRED, 30: RETIRED, 31: RETIRED, 32: RETIRED,
                   22: 21, 13: 17, 14: 18, 15: 19, 16: 20}
        # Preset and reset acting on a register of polarity 0 (see roles)
        # set and clear the value the other way round.
        if self.reference(n) == 0:
            renames.update({13: 18, 14: 17, 15: 20, 16: 19})
        for i in mine:
            t = self.outputs[i].type
            if t in renames or t in (23, 24):
                self.outputs[i] = Signal(pin, renames.get(t, t), self.outputs[i].pol)
        self.float_nodes.pop(n, None)
        self.virtual.discard(n)
        self.inverted.discard(n)


def ireg_pairs(design):
    """The (pin, node) pairs of input registers a design names: IREG_PinNode
    commands, and pin + "_QI" for every input register in use."""
    pairs = set()
    for text in design.commands:
        words = text.split()
        if len(words) >= 4 and words[0] == "IREG_PinNode":
            pairs.add((lower(words[2]), lower(words[3])))
    for i, x in enumerate(design.inputs):
        if x is not None and x.type == QI and design.use.get(i):
            pairs.add((lower(x.name), lower(x.name) + "_qi"))
    return pairs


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
    (a register's next state), GATE (a latch's LE, or its LH complemented)
    or the control's own suffix."""
    result = {}
    references = {}
    for i in design.kept():
        s = design.outputs[i]
        if lower(s.name) in design.substituted or lower(s.name) in design.uncompared:
            continue
        if s.type in (COMB, 27, 28) or (lower(s.name) in design.latched and s.type in (6, 13, 14, 23, 24)):
            role = "COMB"
        elif s.type in NEXT_TYPES:
            role = "NEXT"
        elif s.type in (23, 24):
            role = "GATE"  # LE, or LH complemented
        else:
            role = SUFFIX[s.type]
            n = lower(s.name)
            if 13 <= s.type <= 16 and references.setdefault(n, design.reference(n)) == 0:
                # Preset and reset act on a register of polarity 0: what
                # resets it sets the value the name shows, and the other
                # way round. The roles are the value's.
                role = {"AP": "AR", "AR": "AP", "SP": "SR", "SR": "SP"}[role]
        result.setdefault((lower(s.name), role), []).append(i)
    return result


def model(design, inputs, out_keys, path, read_both=frozenset(), same=None):
    """SAME: duplicate -> kept register: the duplicate's state is the kept
    one's, and a design without the duplicate shows the kept one's
    functions in its place (see compare)."""
    same = same or {}
    blif = Blif()
    pi = {k: "in_%s_%s" % (clean(k[0]), clean(k[1] or "PIN")) for k in inputs}
    for dup, kept in same.items():
        pi[(dup, "Q")] = pi[(kept, "Q")]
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
        """The combinational value; complemented for a name in `inverted`."""
        if name in design.latched:
            v = lambda t: value(by_type[(name, t)], stack) if (name, t) in by_type else blif.const(0)
            gate = v(23) if (name, 23) in by_type else blif.inv(v(24))
            held = pi[(name, SUFFIX[design.latched[name]])]
            f = blif.gate([v(14), v(13), gate, v(6), held], ["01--- 1", "0-01- 1", "0-1-1 1"], "latch")
            return f
        if (name, COMB) in by_type:
            f = value(by_type[(name, COMB)], stack)
        elif (name, 27) in by_type or (name, 28) in by_type:
            x = [value(by_type[(name, t)], stack) if (name, t) in by_type else blif.const(0) for t in (27, 28)]
            f = blif.xor(*x)
        else:
            return None
        return blif.inv(f) if name in design.inverted else f

    def base(name, t, stack):
        """An input. A .CMB input is the signal's combinational value, or,
        for a signal that has a register and no combinational logic, its
        register state. A pin input is that value while the pin's output
        enable (if any) drives the pin, and the outside world otherwise.
        Everything else (and a value that would close a loop) is a primary
        input."""
        if name in design.substituted and name not in stack:
            if name not in cache:
                cache[name] = comb(name, stack | {name})
            if cache[name] is not None:
                return cache[name]
        if t not in (PIN, CMB):
            return pi[(name, SUFFIX[t])]
        own = None
        if name not in stack:
            if name not in cache:
                cache[name] = comb(name, stack | {name})
            own = cache[name]
        if own is None and (name, COMB) not in by_type and (name, 27) not in by_type and \
                (name, 28) not in by_type and (name, "NEXT") in has:
            own = pi[(name, "Q")]
        if own is None and t == CMB and name in stack and (name, 25) not in by_type and name in read_both:
            # A loop through the name's own value: read through its .CMB
            # input and its plain one (a node's, or a pin's without an
            # output enable: the same value) on either side, it is one
            # primary input. Read through .CMB alone it stays the .CMB
            # input, as a latch's model holds it.
            return pi[(name, SUFFIX[PIN])]
        if own is None:
            return pi[(name, SUFFIX[t])]
        if t == CMB or (name, 25) not in by_type or name in stack:
            return own
        enable = value(by_type[(name, 25)], stack | {name})
        return blif.gate([enable, own, pi[(name, SUFFIX[t])]], ["11- 1", "0-1 1"], "pin")

    after_register = bool({"+QFB&POLARITYAFTERREG", "-QFB&POLARITYAFTERREG"} & design.options)

    def forms(name, q):
        """The next state by each register form the name has, over the
        state q as its functions see it. Where the polarity acts after the
        register (QFB&PolarityAfterReg, tools/k82x/README.md) a T register
        toggles where its equation as written is 1, whatever its polarity."""
        v = lambda t: value(by_type[(name, t)], frozenset()) if (name, t) in by_type else blif.const(0)
        present = lambda *ts: any((name, t) in by_type for t in ts)
        result = []
        if present(6):
            result.append(v(6))
        if present(29, 30):
            result.append(blif.xor(v(29), v(30)))
        # A function as written: the sum of its terms, before the output's
        # polarity and the complement of an equation of OFF terms (which the
        # record building holds as the ON terms of a function of the other
        # polarity).
        written = lambda t: blif.sum([term(x, frozenset()) for x, _ in design.equations[by_type[(name, t)]].terms],
                                     "or") if (name, t) in by_type else blif.const(0)
        if present(7):
            result.append(blif.xor(q, written(7) if after_register else v(7)))
        if present(31, 32):
            if after_register:
                # The toggle as the record building holds it: the operands'
                # equations as written, a constant one folded into the other.
                first, second, constant = design.xor_operands(name, (31, 32))
                rows = lambda i: blif.sum([term(x, frozenset()) for x, _ in design.equations[i].terms], "or")
                toggle = blif.xor(rows(first), rows(second)) if second is not None else \
                    blif.inv(rows(first)) if constant == 1 else rows(first)
            else:
                toggle = blif.xor(v(31), v(32))
            result.append(blif.xor(q, toggle))
        if present(12):
            result.append(blif.xor(q, v(12)))
        if present(8, 9):
            result.append(blif.gate([v(8), v(9), q], ["1-0 1", "-01 1"], "jk"))
        if present(10, 11):
            result.append(blif.gate([v(11), v(10), q], ["1-- 1", "-01 1"], "rs"))
        return result

    def next_state(name, check):
        """The next state (check: 1 where two forms of the register
        disagree). For a name in `inverted` the functions see the
        complement of the state and the next state is complemented."""
        inverted = name in design.inverted
        q = pi[(name, "Q")]
        f = forms(name, blif.inv(q) if inverted else q)
        if not f:
            return blif.const(0)
        if check:
            return blif.sum([blif.xor(f[0], x) for x in f[1:]], "forms")
        return blif.inv(f[0]) if inverted else f[0]

    names = []
    for key in out_keys:
        name, role = key
        out = "out_%s_%s" % (clean(name), clean(role))
        if key not in has and name in same and not any(n == name for n, _ in has):
            name = same[name]
            key = (name, role)
        if role == "FORMS":
            s = next_state(name, True) if (name, "NEXT") in has else blif.const(0)
        elif key not in has:
            s = blif.const(0)
        elif role == "COMB":
            s = comb(name, frozenset({name}))
        elif role == "NEXT":
            s = next_state(name, False)
        elif role == "GATE":
            i = has[key][0]
            s = value(i, frozenset())
            if design.outputs[i].type == 24:
                s = blif.inv(s)
        else:
            s = value(has[key][0], frozenset())
        blif.lines.append(".names %s %s\n1 1" % (s, out))
        names.append(out)
    with open(path, "w") as f:
        f.write(".model %s\n" % clean(os.path.basename(path)))
        f.write(".inputs %s\n" % " ".join(pi[k] for k in inputs if not (k[1] == "Q" and k[0] in same)))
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


def convert(a_files, b_files, a_requests, b_requests, a_blif, b_blif, path=None, same=None):
    """Writes both models; returns the list of output differences (see
    convert_readings: where there are several readings, the models of the
    others are written beside, and the differences are those of the first
    when no reading is without)."""
    return convert_readings(a_files, b_files, a_requests, b_requests, a_blif, b_blif, path, same)[1]


def reading_path(path, k):
    """The model file of reading k: PATH for the first, for the others
    PATH with ".k" before its extension (abc reads a file by it)."""
    root, ext = os.path.splitext(path)
    return path if k == 0 else "%s.%d%s" % (root, k, ext)


def convert_readings(a_files, b_files, a_requests, b_requests, a_blif, b_blif, path=None, same=None):
    """Writes the models of every reading without output differences, the
    first at a_blif and b_blif, the others at reading_path(a_blif, k) and
    reading_path(b_blif, k) (k = 1, 2, ...); returns (their number, the
    differences of the first reading where there is none)."""
    a = read_design(a_files, a_requests, path)
    b = read_design(b_files, b_requests, path)
    # Virtual registers may become input registers: pairs after that.
    a.soft_cells(b)
    b.soft_cells(a)
    a.taken, b.taken = a.later_registers(b), b.later_registers(a)
    a.virtual_step(b)
    b.virtual_step(a)
    ways = [(wa, wb) for wa in a.takeover_readings(b) for wb in b.takeover_readings(a)]
    if len(ways) > MAX_READINGS:
        raise NotModelled("%d ways to read the registers that later-pass nodes took over (at most %d)" %
                          (len(ways), MAX_READINGS))
    written, first = 0, None
    for wa, wb in ways:
        x, y = (a, b) if len(ways) == 1 else (copy.deepcopy(a), copy.deepcopy(b))
        x.take_over_reading(wa)
        y.take_over_reading(wb)
        diffs = compare(x, y, reading_path(a_blif, written), reading_path(b_blif, written), same)
        if first is None:
            first = diffs
        if not diffs:
            written += 1
    return written, ([] if written else first)


def compare(a, b, a_blif, b_blif, same=None):
    """The rest of the first pass on both sides, then both models; the list
    of output differences.

    SAME (duplicate -> kept): registers that devplace merged as duplicates
    ("Duplicate Node Logic" in its report), so that the fuse map holds only
    the kept one. Where one side has the duplicate and the other has not,
    both sides read the duplicate's state as the kept one's and the side
    without it shows the kept one's functions in its place: the proof then
    holds only where the duplicate's next state, clock, preset and reset
    are the kept one's (and both start alike, which equal polarities give),
    so that the two hold the same value in every state."""
    # A node one side substituted (a constant node that the minimizer made
    # after pass 1, say) is buried logic the other side cannot show.
    a.uncompared, b.uncompared = set(b.substituted), set(a.substituted)
    pairs = ireg_pairs(a) | ireg_pairs(b)
    a.first_pass(pairs)
    b.first_pass(pairs)
    a.latch_step(b)
    b.latch_step(a)
    ra, rb = set(roles(a)), set(roles(b))
    tied = {}
    for dup, kept in (same or {}).items():
        dup, kept = lower(dup), lower(kept)
        with_dup = [d for d, r in ((a, ra), (b, rb)) if (dup, "NEXT") in r]
        without = [r for r in (ra, rb) if not any(n == dup for n, _ in r)]
        if len(with_dup) != 1 or len(without) != 1 or not all((kept, "NEXT") in r for r in (ra, rb)):
            continue
        if with_dup[0].polarity(dup) != with_dup[0].polarity(kept):
            raise NotModelled("the duplicate %s and %s have other polarities" % (dup, kept))
        tied[dup] = kept
        without[0] |= {(dup, role) for n, role in without[0] if n == kept}
    keys = input_keys(a) | input_keys(b) | {(n, "Q") for n, r in ra | rb if r == "NEXT"}
    read_both = {n for n, t in keys if t == SUFFIX[CMB] and (n, SUFFIX[PIN]) in keys}
    keys |= {(n, SUFFIX[PIN]) for n, t in keys if t == SUFFIX[CMB]}
    inputs = sorted(keys)
    # FORMS: 1 where two register forms of one design disagree (pass 1
    # may prepare D and T forms side by side).
    outs = sorted(ra | rb | {(n, "FORMS") for n, r in ra | rb if r == "NEXT"})
    # A preset or reset that one design does not have is the constant 0.
    optional = {SUFFIX[t] for t in range(13, 21)}
    diffs = (["output %s.%s only in the first design" % k for k in sorted(ra - rb) if k[1] not in optional] +
             ["output %s.%s only in the second design" % k for k in sorted(rb - ra) if k[1] not in optional])
    model(a, inputs, outs, a_blif, read_both, tied)
    model(b, inputs, outs, b_blif, read_both, tied)
    return diffs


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
    ap.add_argument("--same", action="append", default=[], metavar="DUP=KEPT",
                    help="a register that devplace merged into another as its duplicate (see compare)")
    ap.add_argument("--batch", help="a file of jobs, one a line: STEM<tab>[-r] A files<tab>[-r] B files; "
                    "writes STEM.a.blif and STEM.b.blif and prints 'STEM ok' (or 'STEM ok N' for N readings, "
                    "the others in STEM.a.K.blif and STEM.b.K.blif) or 'STEM differs: ...'")
    args = ap.parse_args()
    if args.batch:
        status = 0
        for line in open(args.batch):
            if not line.strip():
                continue
            stem, a_words, b_words = line.rstrip("\n").split("\t")
            (a_files, a_req), (b_files, b_req) = side(a_words.split()), side(b_words.split())
            try:
                n, diffs = convert_readings(a_files, b_files, a_req, b_req, stem + ".a.blif", stem + ".b.blif",
                                            args.path)
            except (Refused, NotModelled) as e:
                print("%s %s: %s" % (stem, "refused" if isinstance(e, Refused) else "not modelled", e))
                status = status or 2
                continue
            # "ok N": N readings, the k-th (from 0) in reading_path(STEM.a.blif, k).
            print("%s %s" % (stem, "differs: " + "; ".join(diffs) if diffs else "ok" if n == 1 else "ok %d" % n))
            status = status or (3 if diffs else 0)
        return status
    if not (args.a and args.b and args.a_blif and args.b_blif):
        ap.error("--a, --b, --a-blif and --b-blif are needed without --batch")
    try:
        same = dict(w.split("=", 1) for w in args.same)
        n, diffs = convert_readings(args.a, args.b, args.a_requests, args.b_requests, args.a_blif, args.b_blif,
                                    args.path, same)
    except (Refused, NotModelled) as e:
        sys.stderr.write("pla2blif: %s: %s\n" % (type(e).__name__.lower(), e))
        return 2
    for d in diffs:
        sys.stderr.write("pla2blif: %s\n" % d)
    if n > 1:
        print("readings %d" % n)
    return 3 if diffs else 0


if __name__ == "__main__":
    sys.exit(main())
