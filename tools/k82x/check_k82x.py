#!/usr/bin/env python3
"""Checks that the four data files of the 82x family fit together.

    check_k82x.py [DATA_DIR]

Reads pld.opt, k82x.fit, k82x.drc, k82x.phy and the 82x sections of
devices.dat from DATA_DIR (default: the data/ folder of the source tree) as
the programs read them, knowing nothing
of the description they were generated from, and tests every rule that ties
them together (README.md beside this script lists the rules). Prints one line
per broken rule and exits 1 when there is any, else 0.
"""

import os
import sys

SEPARATORS = "\x00\t\n\r\x1a "
MACROCELLS = 16
SLOTS = 80
STEERING_FUSES = 12
BANKS = 50

# The delay table of the timing analysis: the devices and speed grades that
# have a row. A package name selects the row of its first seven characters
# and of the number after its first '-'.
DELAY_ROWS = {
    "KV2K826": {66, 83, 110, 143},
    "KV2K827": {66, 83, 100, 125},
    "KV2K828": {66, 83, 100, 125},
    "KV2K829": {66, 83, 100},
    "KV2K820": {66, 83, 100},
}


class Broken(Exception):
    pass


class Words:
    """The words of a text file with their line numbers."""

    def __init__(self, path):
        self.path = path
        self.items = []
        blanks = str.maketrans({c: " " for c in SEPARATORS})
        with open(path, encoding="latin-1") as f:
            for n, line in enumerate(f, 1):
                self.items.extend((word, n) for word in line.translate(blanks).split(" ") if word)
        self.i = 0

    def at_end(self):
        return self.i >= len(self.items)

    def peek(self):
        return self.items[self.i][0] if self.i < len(self.items) else None

    def next(self):
        if self.i >= len(self.items):
            raise Broken("%s: unexpected end of the file" % self.path)
        self.i += 1
        return self.items[self.i - 1][0]

    def line(self):
        return self.items[self.i][1] if self.i < len(self.items) else -1

    def skip_line(self):
        """Drops the words left on the line of the word just read."""
        n = self.items[self.i - 1][1]
        while self.i < len(self.items) and self.items[self.i][1] == n:
            self.i += 1

    def integer(self):
        w = self.next()
        try:
            return int(w)
        except ValueError:
            raise Broken("%s line %d: '%s' is not a number" % (self.path, self.items[self.i - 1][1], w))

    def counted(self, strict=True):
        n = self.integer()
        values = [self.integer() for _ in range(n)]
        if strict:
            w = self.next()
            if w != ";":
                raise Broken("%s line %d: %s before ';'" % (self.path, self.items[self.i - 1][1], w))
        return values

    def word_list(self):
        out = []
        while True:
            w = self.next()
            if w == ";":
                return out
            out.append(w)

    def device_sections(self):
        """The name of every device section, the reader standing after it; the
        end mark "!EOF!" ends them."""
        for k in [k for k, (w, _) in enumerate(self.items) if w.startswith("$")]:
            self.i = k + 1
            name = self.next()
            if name == "!EOF!":
                return
            yield name


def ranges(word):
    out = []
    for part in word.split(","):
        if ".." in part:
            a, b = part.split("..")
            out.extend(range(int(a), int(b) + 1))
        else:
            out.append(int(part))
    return out


# ---------------------------------------------------------------- readers
def read_pld(path):
    """Device heads and the PINXREF, DEFAULT_PACKAGE, SIMPLE_SUM_SPLIT and
    Block_PST_RST options of pld.opt."""
    w = Words(path)
    devices = {}
    for name in w.device_sections():
        dev = {"pins": w.integer(), "nodes": w.integer(), "packages": {}, "default": None}
        devices[name.upper()] = dev
        while not w.at_end() and not w.peek().startswith("$"):
            word = w.next()
            if word.startswith('"'):
                w.skip_line()
                continue
            if word != "!":
                break
            key = w.next()
            values = []
            while w.peek() != ";":
                values.append(w.next())
            w.next()
            if key == "PINXREF":
                dev["packages"][values[0]] = (int(values[1]), values[2], values[3:])
            elif key == "DEFAULT_PACKAGE":
                dev["default"] = values[0]
            elif key in ("SIMPLE_SUM_SPLIT", "Block_PST_RST"):
                dev[key] = [int(v) for v in values]
    return devices


def read_dat(path):
    """The device sections of devices.dat (its source form: "#section NAME" to
    "#end NAME"), each a dict of its nested sections' lines."""
    devices, name, sub = {}, None, None
    with open(path, encoding="latin-1") as f:
        for raw in f:
            line = raw.rstrip("\r\n")
            if line.startswith("#section "):
                name, sub = line.split()[1].lower(), None
                devices[name] = {}
                continue
            if line.startswith("#end "):
                name = None
                continue
            if name is None:
                continue
            words = line.lower().split()
            if words[:1] == ["begin"] and len(words) > 1 and sub is None:
                sub = words[1]
                devices[name][sub] = []
            elif words[:1] == ["end"] and len(words) > 1 and words[1] == sub:
                sub = None
            elif sub is not None:
                devices[name][sub].append(line.lower())
    return devices


def dat_setup(lines):
    """Pin count and per pin (direction, primitive words) of a "setup"
    section: "count" clears, "on"/"from" replace the pins they name."""
    count, pins = 0, {}
    for line in lines:
        words = line.replace(":", " ", 1).split()
        if not words:
            continue
        if words[0] == "count":
            count, pins = int(words[1]), {}
        elif words[0] in ("on", "from"):
            a = int(words[1])
            b = int(words[2]) if words[0] == "from" else a
            rest = words[3:] if words[0] == "from" else words[2:]
            for p in range(a, b + 1):
                pins[p] = (rest[0], {w for w in rest[1:] if not w.startswith("!")})
    return count, pins


def dat_pinout(lines):
    """Package letter -> {pin: label} of a "pinout" section."""
    out, letter = {}, None
    for line in lines:
        words = line.split()
        if words and len(words[0]) == 2 and words[0][1] == ":" and not words[0][0].isdigit():
            letter = words[0][0]
            out[letter] = {}
            words = words[1:]
        elif not words or not words[0][:1].isdigit():
            continue
        for pair in words:
            pin, _, label = pair.partition(":")
            out[letter][int(pin)] = label
    return out


def package_letter(package):
    """The letter after the digits that follow the first '-'."""
    dash = package.find("-")
    rest = package[dash + 1:] if dash >= 0 else ""
    digits = len(rest) - len(rest.lstrip("0123456789"))
    return rest[digits].lower() if digits and digits < len(rest) else None


def check_dat(name, dat, pld, drc, word, pins, bad):
    """devices.dat describes the device as k82x.drc and pld.opt do: the pins
    of each kind, the global clocks, the order codes and the pin labels."""
    section = dat.get(name.lower())
    if section is None:
        bad("devices.dat has no section %s" % name.lower())
        return
    count, setup = dat_setup(section.get("setup", []))
    if count != pins:
        bad("devices.dat setup gives %d pins, k82x.drc %d" % (count, pins))
    ireg = set(drc.get("IREG", []))
    for p in range(1, min(count, pins) + 1):
        direction, types = setup.get(p, ("?", set()))
        want = "none" if word[p] in ("VCC", "GND") else "in" if word[p][0] in "CI" else "in_out"
        if direction != want:
            bad("devices.dat pin %d is %s, k82x.drc's %s pin wants %s" % (p, direction, word[p], want))
        if ("ireg" in types) != (p in ireg):
            only = "devices.dat" if "ireg" in types else "k82x.drc"
            bad("devices.dat pin %d: an input register in %s only" % (p, only))
    clocks = {"c": set(drc.get("OUTPUT_CLK", [])), "ci": set(drc.get("INPUT_CLK", []))}
    targets = []
    for line in section.get("globals", []):
        words = line.replace(":", " ", 1).split()
        if words[:1] in (["global"], ["global_ty"]):
            source, target = int(words[2]), words[3]
            targets.append(target)
            if source not in clocks.get(target, set()):
                bad("devices.dat %s pin %d of %s is no clock pin for it" % (words[0], source, target))
    if sorted(targets) != (["c", "ci"] if ireg else ["c"]):
        bad("devices.dat globals distribute %s" % targets)
    codes = sorted(line.strip() for line in section.get("ordercode", []))
    if codes != sorted(p.lower() for p in pld["packages"]):
        bad("devices.dat order codes %s are not pld.opt's packages" % codes)
    pinout = dat_pinout(section.get("pinout", []))
    letters = set()
    for package, (_, _, entries) in pld["packages"].items():
        letter = package_letter(package)
        letters.add(letter)
        labels = {}
        for e in entries:
            number, _, label = e.rpartition(":")
            if number not in ("-2", ""):
                labels[int(number)] = label.lower()
        # A supply pin's label stands in the VCC or GND list: the pins
        # between the numbered ones take them in order.
        supply = [e.rpartition(":")[2].lower() for e in entries if e.rpartition(":")[0] in ("-1", "0")]
        line = pinout.get(letter, {})
        for p in range(1, pins + 1):
            want = labels.get(p)
            if word[p] in ("VCC", "GND"):
                want = line.get(p) if line.get(p) in supply else "a supply label"
            if line.get(p) != want:
                bad("devices.dat pinout %s: pin %d is '%s', package %s '%s'" % (letter, p, line.get(p), package, want))
    if set(pinout) != letters:
        bad("devices.dat pinout letters %s, the packages' %s" % (sorted(pinout), sorted(letters)))


FIT_INT = {"LAB", "IO_MC#", "BURIED_MC#", "INP_TO_LAB#", "PIM_IN_SRC#"}
FIT_PAIR = {"BANK_AP#", "BANK_AR#"}
FIT_LIST = {"LOGICPT", "IREG_NODES", "PIM_INPUTS", "BANK_OE#", "CLOCKS#", "PIM#", "PINXREF", "PT", "PINOUT",
            "FB2_IO", "NODE_IO", "MCELLPOS"}
FIT_RANGES = {"PIM_OUTPUTS", "NODE_NO_RANGE"}
FIT_NONE = {"ROUTE_MATRIX", "PT_ALLOCATE", "ShowMapPTALLOC", "ShowDbgPTALLOC", "ShowDbgBANKS", "ShowDbgROUTE",
            "ShowDbgTIMING", "ShowDbgFAILPARTITION"}


def read_fit(path):
    w = Words(path)
    devices = {}
    for name in w.device_sections():
        dev = {"labs": w.integer(), "lab": {}, "pt_array": {}, "lab_order": []}
        devices[name.upper()] = dev
        lab = None
        while not w.at_end():
            word = w.next()
            if word.startswith('"'):
                w.skip_line()
                continue
            if word == ";":
                continue
            if word not in ("!", "#"):
                break
            key = w.next()
            where = "k82x.fit %s line %d" % (name, w.line())
            if key in FIT_INT:
                value = w.integer()
            elif key in FIT_PAIR:
                value = (w.integer(), w.integer())
            elif key in FIT_LIST:
                value = w.counted()
            elif key in FIT_RANGES:
                value = ranges(w.next())
            elif key == "CELL":
                value = w.word_list()
            elif key in FIT_NONE:
                value = True
            elif key == "PT_ARRAY":
                index = w.integer()
                if index in dev["pt_array"]:
                    raise Broken("%s: PT_ARRAY %d twice" % (where, index))
                dev["pt_array"][index] = (w.counted(), w.counted(), w.counted())
                continue
            elif key == "MUX_INTERCONNECT":
                value = []
                while w.peek() == "->":
                    w.next()
                    value.append(w.counted(strict=False))
                w.next()
            elif key == "MUX_NC":
                n = w.integer()
                entries = []
                while w.peek() != ";":
                    slot = w.integer()
                    w.next()
                    entries.append((slot, w.counted(strict=False)))
                w.next()
                value = (n, entries)
            else:
                raise Broken("%s: unknown keyword %s" % (where, key))
            if key == "LAB":
                lab = value
                dev["lab_order"].append(value)
                dev["lab"].setdefault(value, {})
            elif key in ("IO_MC#", "BURIED_MC#", "BANK_AP#", "BANK_AR#", "BANK_OE#", "CLOCKS#", "PIM#",
                         "INP_TO_LAB#", "PIM_IN_SRC#", "MUX_INTERCONNECT", "MUX_NC", "PINXREF", "PT", "PINOUT",
                         "CELL", "FB2_IO", "NODE_IO", "MCELLPOS"):
                if lab is None:
                    raise Broken("%s: %s before any LAB" % (where, key))
                dev["lab"][lab][key] = value
            else:
                dev[key] = value
    return devices


DRC_LISTS = {"LOGICPT", "RESERVED", "OUTPUT_CLK", "INPUT_CLK", "DEDICATED_OE", "DEDICATED_INIT", "IREG",
             "IDBLREG", "FB2_IO", "CHAIN_FB", "PINOUT", "PLCC_TOP", "PLCC_BOTTOM", "PLCC_LEFT", "PLCC_RIGHT",
             "PROM_IN", "PROM_OUT", "PT"}
DRC_SWITCHES = {"CombOP&RegFB", "+QFB&PolarityAfterReg", "-QFB&PolarityAfterReg", "XOR&InverterBeforePin",
                "ASYNCH_CLK"}
DRC_NUMBER_LISTS = {"NODE_FIT_ORDER", "INPUT_FIT_ORDER", "OUTPUT_FIT_ORDER"}
DRC_INTS = {"EXPANDER_MUX_COUNT", "EXPANDER_NODE_START"}
DRC_RULES = {"PIN", "NODE", "FLOAT"}


def read_drc(path):
    w = Words(path)
    devices = {}
    for name in w.device_sections():
        dev = {"pins": w.integer(), "nodes": w.integer(), "rules": []}
        devices[name.upper()] = dev
        if w.peek() == "InputLatches":
            w.next()
            dev["InputLatches"] = True
        while not w.at_end() and (w.peek().startswith('"') or w.peek().startswith("$")) and \
                w.peek() != "$":
            if w.peek().startswith("$"):
                break
            w.next()
            w.skip_line()
        while not w.at_end() and w.peek() == "!":
            w.next()
            key = w.next()
            where = "k82x.drc %s line %d" % (name, w.line())
            if key in DRC_LISTS:
                dev[key] = w.counted()
            elif key in ("CELL", "DEDICATED_OE_INVALID_SIGTYPE"):
                dev[key] = w.word_list()
            elif key in DRC_SWITCHES:
                dev[key] = True
            elif key in DRC_NUMBER_LISTS:
                dev[key] = ranges(w.next())
            elif key in DRC_INTS:
                dev[key] = w.integer()
            elif key in DRC_RULES:
                if w.next() != "[":
                    raise Broken("%s: %s without '['" % (where, key))
                numbers = ranges(w.next())
                if w.next() != "]":
                    raise Broken("%s: %s without ']'" % (where, key))
                body = []
                while w.peek() != ";":
                    body.append(w.next())
                dev["rules"].append((key, numbers, body))
            else:
                raise Broken("%s: unknown keyword %s" % (where, key))
            if w.peek() == ";":
                w.next()
    return devices


def read_phy(path):
    """Each section's fuse count and its rows: (address, keyword, operands, LAB
    selected by K82N_LAB, MUX_SETTINGS in force)."""
    w = Words(path)
    devices = {}
    k = 0
    while k < len(w.items):
        word = w.items[k][0]
        if not word.startswith("$"):
            k += 1
            continue
        w.i = k
        w.next()
        heads = []
        while True:
            name = w.next()
            if name == "!EOF!":
                return devices
            heads.append((name.upper(), w.integer()))
            if w.peek() is not None and w.peek().startswith("$"):
                w.next()
                continue
            break
        rows, settings, lab = [], None, None
        while w.peek() is not None and (w.peek().startswith('"') or w.peek().startswith("$")):
            w.next()
            w.skip_line()
        while True:
            word = w.next()
            if word == "$":
                break
            if word.startswith('"'):
                w.skip_line()
                continue
            if word == "MUX_SETTINGS":
                n = w.integer()
                settings = [w.next() for _ in range(n)]
                word = w.next()
            if word == "K82N_LAB":
                lab = w.integer()
                word = w.next()
            address = None
            if word != ":":
                address = word
                word = w.next()
            if word != ":":
                raise Broken("k82x.phy %s: '%s' where ':' belongs" % (heads[0][0], word))
            key = w.next()
            if key in ("K82N_PTM_PRODUCT_TERMS", "K82N_PTM_STEERING"):
                operands = []
            elif key == "K82N_LAB_INTERCONNECT_MATRIX":
                operands = [w.next()]
            elif key == "LABCLKPOL":
                operands = [w.next() for _ in range(7)]
            elif key == "PT":  # * count -> qualifier [ index ] bank
                operands = [w.next() for _ in range(8)]
            elif key in SWITCH_FUSES:  # position [ choices ]
                operands = [w.next()]
                while operands[-1] != "]":
                    operands.append(w.next())
            else:
                raise Broken("k82x.phy %s: keyword %s is unknown to this checker" % (heads[0][0], key))
            rows.append((address, key, operands, lab, settings))
        for name, count in heads:
            devices[name] = {"fuses": count, "rows": rows}
        k = w.i - 1
    return devices


# ---------------------------------------------------------------- rules
def check_device(name, pld, fit, drc, phy, report, dat=None):
    def bad(text):
        report.append("%s: %s" % (name, text))

    pins, nodes = drc["pins"], drc["nodes"]
    top = pins + nodes
    if (pld["pins"], pld["nodes"]) != (pins, nodes):
        bad("pld.opt gives %d pins and %d nodes, k82x.drc %d and %d" % (pld["pins"], pld["nodes"], pins, nodes))
    cell = drc.get("CELL", [])
    if len(cell) != top:
        bad("k82x.drc CELL has %d words for %d pins and nodes" % (len(cell), top))
        return
    kind = {p: cell[p - 1][0] for p in range(1, top + 1)}
    word = {p: cell[p - 1] for p in range(1, top + 1)}
    logicpt = drc.get("LOGICPT", [])
    if len(logicpt) != top:
        bad("k82x.drc LOGICPT has %d entries for %d pins and nodes" % (len(logicpt), top))
    if fit.get("LOGICPT") != logicpt:
        bad("LOGICPT differs between k82x.fit and k82x.drc")
    for p in range(1, min(top, len(logicpt)) + 1):
        if (logicpt[p - 1] > 0) != (kind[p] in "BN"):
            bad("LOGICPT %d of %s %d: only macrocells offer product terms" % (logicpt[p - 1], word[p], p))
    for p in range(1, top + 1):
        if (p <= pins) != (kind[p] in "CIB" or word[p] in ("VCC", "GND")):
            bad("CELL word %s at %d: pins are C, I, B, VCC or GND, nodes none of them" % (word[p], p))

    # What eqtune is told of a macrocell and a block: the sum one macrocell
    # takes, and the registers and pins that share a block's preset/reset.
    if pld.get("SIMPLE_SUM_SPLIT") != [max(logicpt or [0])]:
        bad("pld.opt SIMPLE_SUM_SPLIT %s, a macrocell takes %d product terms" % (pld.get("SIMPLE_SUM_SPLIT"),
                                                                                max(logicpt or [0])))
    io_counts = {L.get("IO_MC#") for L in fit["lab"].values()}
    if len(io_counts) != 1 or pld.get("Block_PST_RST") != [1, MACROCELLS] + list(io_counts):
        bad("pld.opt Block_PST_RST %s, the blocks have %d registers and %s pins" % (pld.get("Block_PST_RST"),
                                                                                   MACROCELLS, sorted(io_counts)))

    # Logic blocks.
    labs = fit["labs"]
    if fit["lab_order"] != list(range(1, labs + 1)):
        bad("k82x.fit has LAB statements %s for %d blocks" % (fit["lab_order"], labs))
        return
    member_of = {}
    banks, bank_nodes = [], []
    macro_nodes, pim_nodes, alias_nodes = [], [], []
    clocks = set(drc.get("OUTPUT_CLK", [])) | set(drc.get("INPUT_CLK", []))
    pim_inputs = fit.get("PIM_INPUTS", [])
    fb2_all = []
    for lab in range(1, labs + 1):
        L = fit["lab"][lab]
        where = "block %d" % lab

        def need(key):
            if key not in L:
                bad("%s has no %s" % (where, key))
                return None
            return L[key]

        members = need("PINXREF") or []
        for p in members:
            if not 1 <= p <= top:
                bad("%s PINXREF names %d" % (where, p))
                continue
            member_of.setdefault(p, []).append(lab)
        words = need("CELL") or []
        if len(words) != len(members):
            bad("%s CELL has %d words for %d PINXREF entries" % (where, len(words), len(members)))
        for p, w in zip(members, words):
            if 1 <= p <= top and w != word[p]:
                bad("%s CELL says %s for %d, k82x.drc %s" % (where, w, p, word[p]))
        mcells = need("MCELLPOS") or []
        if len(mcells) != MACROCELLS or len(set(mcells)) != MACROCELLS:
            bad("%s MCELLPOS has %d distinct entries" % (where, len(set(mcells))))
        io = [p for p in mcells if p <= pins]
        buried = [p for p in mcells if p > pins]
        if need("IO_MC#") != len(io) or need("BURIED_MC#") != len(buried):
            bad("%s IO_MC# %s and BURIED_MC# %s do not match MCELLPOS (%d and %d)" %
                (where, L.get("IO_MC#"), L.get("BURIED_MC#"), len(io), len(buried)))
        for p in mcells:
            if 1 <= p <= top and kind[p] != ("B" if p <= pins else "N"):
                bad("%s macrocell at %d is of type %s" % (where, p, word[p]))
            if p not in members:
                bad("%s macrocell at %d is not in its PINXREF" % (where, p))
        macro_nodes += buried
        ap, ar = need("BANK_AP#") or (0, 0), need("BANK_AR#") or (0, 0)
        oe = need("BANK_OE#") or []
        if len(oe) != 4:
            bad("%s BANK_OE# has %d banks" % (where, len(oe)))
        for b in [ap[0], ar[0]] + oe:
            if not 0 <= b < BANKS:
                bad("%s bank number %d" % (where, b))
        banks += [ap[0], ar[0]] + oe
        for node, t in ((ap[1], "AP"), (ar[1], "AR")):
            bank_nodes.append(node)
            if not pins < node <= top or word[node] != t or node not in members:
                bad("%s bank node %d is not an %s node of the block" % (where, node, t))
        block_clocks = set(need("CLOCKS#") or [])
        if not clocks <= block_clocks:
            bad("%s CLOCKS# lacks %s" % (where, sorted(clocks - block_clocks)))
        for c in block_clocks:
            if not 1 <= c <= pins or kind[c] != "C":
                bad("%s clock %d is no clock pin" % (where, c))
        pim = need("PIM#") or []
        pim_nodes += pim
        for p in pim:
            if not pins < p <= top or kind[p] != "P" or p not in members:
                bad("%s PIM# names %d, no interconnect output of the block" % (where, p))
        if need("INP_TO_LAB#") is not None and L["INP_TO_LAB#"] > len(pim):
            bad("%s INP_TO_LAB# %d above its %d interconnect outputs" % (where, L["INP_TO_LAB#"], len(pim)))
        pt = need("PT") or []
        if pt != [v for p in pim for v in (p, -p)]:
            bad("%s PT is not the true and complemented column of each PIM# output" % where)
        sources = need("PIM_IN_SRC#") or 0
        table = need("MUX_INTERCONNECT") or []
        if len(table) > len(pim_inputs):
            bad("%s MUX_INTERCONNECT has %d entries for %d interconnect inputs" % (where, len(table), len(pim_inputs)))
        load = {p: 0 for p in pim}
        for i, targets in enumerate(table):
            if not targets:
                bad("%s interconnect input %d reaches no multiplexer" % (where, pim_inputs[i]))
            if len(set(targets)) != len(targets):
                bad("%s interconnect input %d names a multiplexer twice" % (where, pim_inputs[i]))
            for t in targets:
                if t not in load:
                    bad("%s interconnect input %d reaches %d, outside PIM#" % (where, pim_inputs[i], t))
                else:
                    load[t] += 1
        if len(table) < len(pim_inputs):
            bad("%s MUX_INTERCONNECT leaves interconnect inputs unreached" % where)
        if "MUX_NC" in L:
            n, entries = L["MUX_NC"]
            if n > sources - 1:
                bad("%s MUX_NC has inputs 0..%d, its multiplexers %d" % (where, n, sources))
            nc_at = {}
            for slot, targets in entries:
                if not 0 <= slot <= n:
                    bad("%s MUX_NC input %d outside 0..%d" % (where, slot, n))
                for t in targets:
                    if t not in load:
                        bad("%s MUX_NC names %d, outside PIM#" % (where, t))
                    else:
                        load[t] += 1
                        nc_at.setdefault(t, []).append(slot)
            for t, slots in nc_at.items():
                if len(set(slots)) != len(slots) or max(slots) >= load[t]:
                    bad("%s MUX_NC inputs %s of multiplexer %d lie beyond its %d inputs" % (where, slots, t, load[t]))
        for t, used in load.items():
            if used > sources:
                bad("%s multiplexer %d has %d inputs, PIM_IN_SRC# %d" % (where, t, used, sources))
        fb2, nio = L.get("FB2_IO", []), L.get("NODE_IO", [])
        if len(fb2) != len(nio):
            bad("%s FB2_IO and NODE_IO differ in length" % where)
        for p in fb2:
            if p not in io:
                bad("%s FB2_IO pin %d is no I/O macrocell of the block" % (where, p))
        for p in nio:
            if not pins < p <= top or kind[p] != "F" or p not in members:
                bad("%s NODE_IO node %d is no alias node of the block" % (where, p))
        alias_nodes += nio
        fb2_all += fb2

    # Every macrocell in exactly one block; dedicated and supply pins in none.
    for p in range(1, top + 1):
        blocks = member_of.get(p, [])
        if kind[p] in "BN" or kind[p] in "PF" or word[p] in ("AP", "AR"):
            if len(blocks) != 1:
                bad("%s %d belongs to blocks %s" % (word[p], p, blocks))
        elif blocks:
            bad("%s %d belongs to blocks %s" % (word[p], p, blocks))

    if len(set(banks)) != len(banks):
        bad("two blocks share a bank number")
    if sorted(drc.get("FB2_IO", [])) != sorted(fb2_all):
        bad("k82x.drc FB2_IO differs from the blocks' FB2_IO lists")

    # Nodes: macrocells, interconnect, banks, input registers apart.
    ireg, ireg_nodes = drc.get("IREG", []), fit.get("IREG_NODES", [])
    if len(ireg) != len(ireg_nodes):
        bad("IREG has %d pins, IREG_NODES %d nodes" % (len(ireg), len(ireg_nodes)))
    for p in ireg:
        if not 1 <= p <= pins or kind[p] not in "CIB":
            bad("IREG pin %d cannot take an input" % p)
    for p in ireg_nodes:
        if not pins < p <= top or kind[p] != "Q":
            bad("IREG_NODES names %d, no input-register node" % p)
    # Double input registers: IDBLREG beside IREG, 0 or the node of the
    # second stage for each pin; every such node serves one pin.
    dbl = drc.get("IDBLREG")
    dbl_nodes = [p for p in (dbl or []) if p != 0]
    if dbl is not None and len(dbl) != len(ireg):
        bad("IDBLREG has %d entries for %d IREG pins" % (len(dbl), len(ireg)))
    for p in dbl_nodes:
        if not pins < p <= top or word[p] != "DQ":
            bad("IDBLREG names %d, no double-register node" % p)
    for p in range(pins + 1, top + 1):
        if word[p] == "DQ" and p not in dbl_nodes:
            bad("DQ %d is named by no IDBLREG entry" % p)
    groups = [("macrocell", macro_nodes), ("interconnect", pim_nodes), ("bank", bank_nodes),
              ("input-register", ireg_nodes), ("alias", alias_nodes), ("double-register", dbl_nodes)]
    seen = {}
    for label, numbers in groups:
        for p in numbers:
            if p in seen and seen[p] != label or numbers.count(p) > 1:
                bad("node %d is both %s and %s" % (p, seen.get(p, label), label))
            seen[p] = label
    if sorted(fit.get("PIM_OUTPUTS", [])) != sorted(pim_nodes):
        bad("PIM_OUTPUTS is not the union of the blocks' PIM#")
    for p in fit.get("NODE_NO_RANGE", []):
        if not pins < p <= top or (kind[p] != "N" and word[p] != "DQ"):
            bad("NODE_NO_RANGE names %d, no buried macrocell or second stage" % p)

    # Interconnect inputs that exist: every pin that takes a signal, every
    # macrocell's and input register's feedback, each once.
    expected = {p for p in range(1, pins + 1) if kind[p] in "CIB"}
    expected |= {-p for p in range(1, top + 1) if kind[p] in "BNQ"}
    if len(set(pim_inputs)) != len(pim_inputs):
        bad("PIM_INPUTS names an input twice")
    if set(pim_inputs) != expected:
        extra, missing = sorted(set(pim_inputs) - expected), sorted(expected - set(pim_inputs))
        bad("PIM_INPUTS has %s that do not exist and lacks %s" % (extra, missing))

    check_rules(drc, fit, kind, word, pins, top, logicpt, member_of, bad)
    check_windows(name, fit, bad)
    for c in drc.get("OUTPUT_CLK", []) + drc.get("INPUT_CLK", []):
        if not 1 <= c <= pins or kind[c] != "C":
            bad("clock list names %d, no clock pin" % c)
    check_fuses(name, fit, phy, bad, drc)
    check_packages(name, pld, kind, word, pins, bad)
    if dat is not None:
        check_dat(name, dat, pld, drc, word, pins, bad)
    check_drawings(pld, fit, drc, pins, top, bad)


def check_drawings(pld, fit, drc, pins, top, bad):
    """The report's drawings: the PLCC sides name every pin once and stand
    exactly beside a PLCC package; each block's PINOUT rows hold its
    macrocells, pins outside and nodes inside."""
    sides = [drc.get("PLCC_" + s) for s in ("TOP", "BOTTOM", "LEFT", "RIGHT")]
    plcc = any(rtype == "PLCC" for _, rtype, _ in pld["packages"].values())
    if any(s is not None for s in sides) or plcc:
        if any(s is None for s in sides) or not plcc:
            bad("PLCC_TOP, PLCC_BOTTOM, PLCC_LEFT and PLCC_RIGHT stand exactly beside a PLCC package")
        else:
            drawn = sorted(abs(p) for s in sides for p in s)
            if drawn != list(range(1, pins + 1)):
                bad("the PLCC sides do not name every pin once")
    for lab in range(1, fit["labs"] + 1):
        L = fit["lab"][lab]
        rows = L.get("PINOUT")
        if rows is None:
            bad("block %d has no PINOUT" % lab)
            continue
        if len(rows) % 4:
            bad("block %d PINOUT has %d entries, not rows of four" % (lab, len(rows)))
            continue
        places = [abs(v) for v in rows if v]
        for k, v in enumerate(rows):
            outer = k % 4 in (0, 3)
            if v and ((abs(v) <= pins) != outer or not 1 <= abs(v) <= top):
                bad("block %d PINOUT puts %d %s" % (lab, v, "outside" if outer else "inside"))
        if sorted(places) != sorted(L.get("MCELLPOS", [])):
            bad("block %d PINOUT does not hold its macrocells once each" % lab)


def split_top(words, separator):
    """Words split at the separators that stand outside brackets and braces."""
    parts, part, depth = [], [], 0
    for w in words:
        if w in ("[", "{"):
            depth += 1
        elif w in ("]", "}"):
            depth -= 1
        if w == separator and depth == 0:
            parts.append(part)
            part = []
        else:
            part.append(w)
    parts.append(part)
    return parts


def function_list(words):
    """OUT or IREG [ slot : attribute : ... , ... ]: per slot name its
    attributes, each a name and the words inside its brackets."""
    if len(words) < 2 or words[0] != "[" or words[-1] != "]":
        raise ValueError("function list %s" % " ".join(words))
    slots = {}
    for entry in split_top(words[1:-1], ","):
        pieces = split_top(entry, ":")
        attributes = []
        for attribute in pieces[1:]:
            inner = attribute[2:-1] if len(attribute) > 2 and attribute[1] == "[" else []
            attributes.append((attribute[0].upper(), inner))
        slots[pieces[0][0].upper()] = attributes
    return slots


def signed_list(word):
    return [v for v in ranges(word) if v != 0] if word not in ("0", "") else []


def check_rules(drc, fit, kind, word, pins, top, logicpt, member_of, bad):
    """PIN and NODE rules name every position once, each what its type
    allows; the banks and clocks of the function lists are the block's."""
    named = {}
    floats = 0
    clocks = set(drc.get("OUTPUT_CLK", []))
    input_clocks = set(drc.get("INPUT_CLK", []))
    ireg_pins = set(drc.get("IREG", []))
    for key, numbers, body in drc["rules"]:
        numbers = [n for n in numbers if n != 0]
        clauses = split_top(body, "&&")
        heads = [c[0] if c else "" for c in clauses]
        if key == "FLOAT":
            floats += 1
        for p in numbers:
            if not 1 <= p <= top:
                bad("%s rule names %d" % (key, p))
                continue
            named.setdefault(p, []).append(key)
            if (key == "PIN") != (p <= pins):
                bad("%s rule names %s %d" % (key, "pin" if p <= pins else "node", p))
            supply = word[p] if word[p] in ("VCC", "GND") else None
            if supply and heads != [supply]:
                bad("%s pin %d has the rule %s" % (supply, p, " && ".join(heads)))
            if not supply and ("VCC" in heads or "GND" in heads):
                bad("%s %d has a supply rule" % (word[p], p))
            takes_none = word[p] in ("F", "P", "AP", "AR", "Q", "DQ")
            if takes_none != (heads == ["INTERNAL_ONLY"]):
                bad("%s %d: %s" % (word[p], p, "not INTERNAL_ONLY" if takes_none else "INTERNAL_ONLY"))
            if ("OUT" in heads) != (p <= len(logicpt) and logicpt[p - 1] > 0):
                bad("%s %d with %d product terms %s an OUT clause" %
                    (word[p], p, logicpt[p - 1] if p <= len(logicpt) else 0, "has" if "OUT" in heads else "lacks"))
            if "IREG" in heads and p not in ireg_pins:
                bad("%s %d has an IREG clause but no input register" % (word[p], p))
        for clause in clauses:
            if not clause or clause[0] not in ("OUT", "IREG"):
                continue
            slots = function_list(clause[1:])
            allowed = clocks if clause[0] == "OUT" else input_clocks
            for slot, attributes in slots.items():
                for attribute, inner in attributes:
                    if attribute == "PT" and inner:
                        limit = int(inner[0]) if inner[0] != "VCC" else 1
                        for p in numbers:
                            if 1 <= p <= len(logicpt) and limit > logicpt[p - 1]:
                                bad("%s %d: PT [ %d ] above its %d product terms" % (word[p], p, limit, logicpt[p - 1]))
                    if attribute == "PIN" and slot in ("CLK", "CI", "LE", "LH") and inner:
                        outside = [v for v in signed_list(inner[0]) if abs(v) not in allowed]
                        if outside:
                            bad("%s rule %s %s: PIN names %s, no %s clock" %
                                (key, clause[0], slot, outside, "output" if clause[0] == "OUT" else "input"))
                    if attribute == "BANK" and inner:
                        check_banks(key, numbers, slot, signed_list(inner[0]), fit, member_of, bad)
    for p in range(1, top + 1):
        if len(named.get(p, [])) != 1:
            bad("%s %d is named by %d rules" % (word[p], p, len(named.get(p, []))))
    if floats != 1:
        bad("k82x.drc has %d FLOAT rules" % floats)


def check_banks(key, numbers, slot, banks, fit, member_of, bad):
    """AP and AR take the block's preset and reset bank, OE the two output
    enable banks of the macrocell's half; a floating signal takes none."""
    if key == "FLOAT":
        if banks:
            bad("FLOAT rule %s takes banks %s" % (slot, banks))
        return
    for p in numbers:
        labs = member_of.get(p, [])
        if len(labs) != 1:
            continue
        L = fit["lab"][labs[0]]
        if slot == "AP":
            expected = [L.get("BANK_AP#", (0, 0))[0]]
        elif slot == "AR":
            expected = [L.get("BANK_AR#", (0, 0))[0]]
        elif slot == "OE":
            mcells = L.get("MCELLPOS", [])
            half = 1 if p in mcells and mcells.index(p) >= 8 else 0
            expected = L.get("BANK_OE#", [])[2 * half:2 * half + 2]
        else:
            expected = banks
        if banks != expected:
            bad("%s %d %s BANK %s, its block's %s" % (key, p, slot, banks, expected))


def check_windows(name, fit, bad):
    arrays = fit["pt_array"]
    if sorted(arrays) != list(range(MACROCELLS)):
        bad("PT_ARRAY for macrocells %s" % sorted(arrays))
        return
    windows = {}
    for m in range(MACROCELLS):
        use, up, down = arrays[m]
        if len(use) != 16 or len(up) != 16 or len(down) != 16:
            bad("PT_ARRAY %d lists are not of 16 entries" % m)
            return
        groups = sorted({s // 4 for s in use})
        if use != [s for g in groups for s in range(4 * g, 4 * g + 4)] or any(not 0 <= s < SLOTS for s in use):
            bad("PT_ARRAY %d window is not four whole aligned groups of slots 0..79" % m)
            return
        windows[m] = set(use)
    covered = set()
    for m in range(MACROCELLS):
        use, up, down = arrays[m]
        covered |= windows[m]
        for j, s in enumerate(use):
            reach = [k for k in range(MACROCELLS) if s in windows[k]]
            if reach != list(range(reach[0], reach[-1] + 1)):
                bad("slot %d is reached by macrocells %s, not neighbours" % (s, reach))
            lower = sum(1 for k in reach if k < m)
            higher = sum(1 for k in reach if k > m)
            if (up[j], down[j]) != (lower, higher):
                bad("PT_ARRAY %d slot %d shares %d up %d down, the windows say %d and %d" %
                    (m, s, up[j], down[j], lower, higher))
    if covered != set(range(SLOTS)):
        bad("slots %s lie in no window" % sorted(set(range(SLOTS)) - covered))


# The switches of a macrocell row and the fuses each takes.
SWITCH_FUSES = {"REG2": 2, "POL": 1, "CLK2": 2, "SELECT": 1, "OE2": 2, "IREG2": 2, "CI2": 2, "CIPOL": 1}
SWITCH_CHOICES = {"REG2": ["COMB", "D", "T", "LAT"], "POL": ["AH", "AL"], "SELECT": None, "CLK2": None,
                  "OE2": None, "IREG2": ["COMB", "REG", "LAT", "DBLREG"], "CI2": None, "CIPOL": ["AH", "AL"]}
INPUT_REGISTER_SWITCHES = {"IREG2", "CI2", "CIPOL"}


def check_switch(key, operands, L, clocks, bad, ireg=(), input_clocks=()):
    """A macrocell switch: its position is a macrocell of the block, its
    choices are the keyword's (CLK2 the clock pins, OE2 the output-enable
    banks of the macrocell's half); an input-register switch stands on an
    IREG pin (CI2: the input clock pins)."""
    where = "k82x.phy %s %s" % (key, operands[0])
    mcells = L.get("MCELLPOS", [])
    position = int(operands[0])
    if key in INPUT_REGISTER_SWITCHES:
        if position not in ireg:
            bad("%s: no input-register pin" % where)
            return
        clocks = input_clocks
    elif position not in mcells:
        bad("%s: no macrocell of its block" % where)
        return
    words = operands[1:]
    groups = [[]]
    for w in words[1:-1]:
        if w == "|":
            groups.append([])
        else:
            groups[-1].append(w)
    if words[0] != "[" or words[-1] != "]" or \
            any(len(g) != 1 and not (key == "OE2" and len(g) == 2 and g[0] == "BANK") for g in groups):
        bad("%s: choices are not [ a | b ... ]" % where)
        return
    choices = [w for g in groups for w in g]
    if key == "OE2":
        oe = L.get("BANK_OE#", [])
        half = oe[2:4] if mcells.index(position) >= 8 else oe[0:2]
        banks = [int(choices[k + 1]) for k in range(len(choices) - 1) if choices[k] == "BANK"]
        if banks != half:
            bad("%s: banks %s, its half's %s" % (where, banks, half))
    elif key in ("CLK2", "CI2"):
        if any(int(c) not in clocks and c != "0" for c in choices) or len(choices) != 4:
            bad("%s: choices %s are not four clock pins" % (where, choices))
    elif key == "SELECT":
        if choices != ["ES", "AP"] and choices != ["ES", "AR"]:
            bad("%s: choices %s" % (where, choices))
    elif choices != SWITCH_CHOICES[key]:
        bad("%s: choices %s" % (where, choices))


def check_fuses(name, fit, phy, bad, drc=None):
    expected = 0
    settings_seen = None
    for address, key, operands, lab, settings in phy["rows"]:
        if address is None and key not in SWITCH_FUSES:
            bad("k82x.phy row %s continues a row" % key)
            continue
        if address is not None and int(address) != expected:
            bad("k82x.phy row %s at %s, the rows before end at %d" % (key, address, expected))
        L = fit["lab"].get(lab)
        if L is None:
            bad("k82x.phy %s without a valid K82N_LAB" % key)
            return
        if settings is None:
            bad("k82x.phy %s before MUX_SETTINGS" % key)
            return
        settings_seen = settings
        if key == "K82N_PTM_PRODUCT_TERMS":
            size = SLOTS * len(L.get("PT", []))
        elif key == "K82N_PTM_STEERING":
            size = MACROCELLS * STEERING_FUSES
        elif key == "K82N_LAB_INTERCONNECT_MATRIX":
            block = fit["lab"].get(int(operands[0]))
            if block is None:
                bad("k82x.phy interconnect of block %s" % operands[0])
                return
            size = len(block.get("PIM#", [])) * len(settings[0])
        elif key == "PT":  # * count -> BANK [ 0 ] bank: the block's banks
            ap, ar = L.get("BANK_AP#", (0, 0))[0], L.get("BANK_AR#", (0, 0))[0]
            bank = int(operands[7])
            if operands[3] != "BANK" or bank not in [ap, ar] + list(L.get("BANK_OE#", [])):
                bad("k82x.phy PT %s: no bank of its block" % " ".join(operands))
            size = int(operands[1]) * len(L.get("PT", []))
        elif key in SWITCH_FUSES:
            ireg = (drc or {}).get("IREG", [])
            input_clocks = (drc or {}).get("INPUT_CLK", [])
            check_switch(key, operands, L, L.get("CLOCKS#", []), bad, ireg, input_clocks)
            size = SWITCH_FUSES[key]
        else:  # LABCLKPOL lab pin [ a | b ]
            block = fit["lab"].get(int(operands[0]))
            if block is None or int(operands[1]) not in block.get("CLOCKS#", []) or \
                    operands[2::2] != ["[", "|", "]"]:
                bad("k82x.phy LABCLKPOL %s is no clock of its block" % " ".join(operands))
            size = 1
        expected += size
    if expected != phy["fuses"]:
        bad("k82x.phy rows hold %d fuses, the section says %d" % (expected, phy["fuses"]))
    if settings_seen is not None:
        width = len(settings_seen[0])
        none = "1111" if width == 4 else "11110"
        if width not in (4, 5) or any(len(s) != width for s in settings_seen) or none in settings_seen:
            bad("MUX_SETTINGS are not distinct words of four or five fuses")
        for lab, L in fit["lab"].items():
            if L.get("PIM_IN_SRC#", 0) > len(settings_seen):
                bad("block %d has multiplexers of %d inputs, MUX_SETTINGS %d" %
                    (lab, L["PIM_IN_SRC#"], len(settings_seen)))


def check_packages(name, pld, kind, word, pins, bad):
    if not pld["packages"]:
        bad("pld.opt has no package table")
    if pld["default"] not in pld["packages"]:
        bad("DEFAULT_PACKAGE %s has no table" % pld["default"])
    for package, (count, rtype, entries) in pld["packages"].items():
        head = package[:7]
        dash = package.find("-")
        digits = ""
        if dash >= 0:
            for c in package[dash + 1:]:
                if not c.isdigit():
                    break
                digits += c
        speed = int(digits) if digits else 0
        if head != "KV2" + name or speed not in DELAY_ROWS.get(head, set()):
            bad("package %s selects no delay row of %s" % (package, name))
        numbered = {}
        power = {"-1": [], "0": [], "-2": []}
        for e in entries:
            number, _, label = e.rpartition(":")
            if number in power:
                power[number].append(label)
            else:
                numbered[int(number)] = label
        vcc = [p for p in range(1, pins + 1) if word[p] == "VCC"]
        gnd = [p for p in range(1, pins + 1) if word[p] == "GND"]
        if count == 0:
            if sorted(int(l) for l in power["-1"]) != vcc or sorted(int(l) for l in power["0"]) != gnd:
                bad("package %s: its supply pins are not k82x.drc's" % package)
            unlabelled = [p for p in range(1, pins + 1) if p not in numbered and word[p] not in ("VCC", "GND")]
            if unlabelled:
                bad("package %s: pins %s have no label" % (package, unlabelled))
        else:
            unlabelled = [p for p in range(1, pins + 1) if p not in numbered]
            if count != pins or unlabelled != sorted(vcc + gnd) or \
                    (len(power["-1"]), len(power["0"])) != (len(vcc), len(gnd)):
                bad("package %s: pins without a label %s are not the supply pins" % (package, unlabelled))


def main(argv):
    data = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data")
    report = []
    try:
        pld = read_pld(os.path.join(data, "pld.opt"))
        fit = read_fit(os.path.join(data, "k82x.fit"))
        drc = read_drc(os.path.join(data, "k82x.drc"))
        phy = read_phy(os.path.join(data, "k82x.phy"))
        dat = read_dat(os.path.join(data, "devices.dat"))
    except (Broken, OSError, ValueError, IndexError) as e:
        print("check_k82x: %s" % e)
        return 1
    names = set(fit)
    for label, table in (("k82x.drc", drc), ("k82x.phy", phy)):
        if set(table) != names:
            report.append("%s names devices %s, k82x.fit %s" % (label, sorted(table), sorted(names)))
    for name in sorted(names):
        if name not in pld:
            report.append("%s: no section in pld.opt" % name)
            continue
        if name not in drc or name not in phy:
            continue
        try:
            check_device(name, pld[name], fit[name], drc[name], phy[name], report, dat)
        except (KeyError, IndexError, ValueError, TypeError) as e:
            report.append("%s: cannot check (%s: %s)" % (name, type(e).__name__, e))
    for line in report:
        print(line)
    if report:
        print("check_k82x: %d rule(s) broken" % len(report))
        return 1
    print("check_k82x: %d devices, every rule holds" % len(names))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
