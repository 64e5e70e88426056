#!/usr/bin/env python3
"""jeddecode: the logic of every macrocell of a JEDEC file of our 82x
devices, written back as a PLA file.

    jeddecode.py [--data DIR] [--dev FILE] [--map] FILE.jed > design.pla

The fuse map comes from tools/jedcheck (which checks the file first), the
device from the description tools/k82x/k82x.dev (the generator's model of
pins, macrocells, windows, multiplexers and banks), the place of every
fuse from DIR/k82x.phy (default: data/ of the source tree), the names from
the file's notes (NOTE PINS, NOTE NODES). --map prints the decoded fuse
map only (one line of 0 and 1), to compare the L and K forms.

What the fuses mean is the macrocell model of tools/k82x/README.md; the
PLA it writes says it in the terms of that file. Block by block:
- product-term matrix: 80 rows, one fuse per column of the block's PT list
  (+n the true, -n the complemented output of interconnect multiplexer n);
  0 connects the column, a row without a 0 is the constant 1, a row that
  connects both columns of one multiplexer is the constant 0;
- steering: per macrocell 12 fuses over its window of 16 slots, one fuse
  for each single slot and one for each pair of slots (4k, 4k+1); a 1 adds
  the slot's (or the pair's) rows to the macrocell's sum;
- interconnect: per multiplexer the setting of the input it selects
  (MUX_SETTINGS), the all-1 setting for none; the input is a source of the
  device's PIM_INPUTS list (+n the pin n, -n the feedback of macrocell or
  input register n);
- LAB clock polarity: per clock pin 0 for the true, 1 for the inverted pin;
- banks: preset and reset one row each, output enables two rows, ORed;
- macrocell switches: register type (COMB, D, T, LAT), polarity (AL: the
  name's value is the complement of the sum or of the register, written as
  the phase 0 of its main column; its feedback, taken before the polarity,
  is then read as the complemented name), clock pin, preset and reset from the banks, the output
  enable (GND: the pin is an input and the logic stays inside, under a
  virtual name "mc<n>" unless an alias node names it, or NOTE NODES names
  the node it holds under the pin's number, or NOTE MERGED the node merged
  into the macrocell of an input's pin; VCC: always; or one of the half's
  banks);
- input registers: type, clock pin and its polarity; a double input
  register's second stage (NOTE NODES names it) is a D register of the
  first on the same clock and takes the pin's place in the interconnect.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
for d in (os.path.join(ROOT, "tools", "jedcheck"), os.path.join(ROOT, "tools", "k82x"),
          os.path.join(ROOT, "tools", "fusesim"), HERE):
    sys.path.insert(0, d)

import check_k82x  # noqa: E402
import fusesim  # noqa: E402
import gen_k82x  # noqa: E402
import jedcheck  # noqa: E402

SLOTS = 80
MACROCELLS = 16


class Broken(Exception):
    pass


class Names(dict):
    """number -> name, with the pin numbers whose name NOTE NODES gives and
    the nodes that NOTE MERGED puts in a pin's macrocell (pin name in upper
    case -> node name)."""
    node_pins = frozenset()
    merged = {}

    def copy(self):
        """A copy with its pins and merged nodes (to_pla writes into it)."""
        c = Names(self)
        c.node_pins, c.merged = self.node_pins, self.merged
        return c


def notes(text, data_dir):
    """Names from the notes: number -> name (with the pin numbers that NOTE
    NODES names: a node on an I/O macrocell without an alias node is named
    under its pin's number), and the device. The pins' labels go through
    the package's pin table (fusesim's reading)."""
    names, device, node_pins, merged = {}, None, set(), {}
    for field in text.split("*"):
        f = field.strip(" \t\r\n\x02")
        if f.startswith("NOTE DEVICE "):
            device = f.split()[2]
        elif f.startswith("NOTE MERGED"):
            for entry in f.split()[2:]:
                pin, _, node = entry.partition(":")
                if pin and node:
                    merged[pin.upper()] = node
        elif f.startswith("NOTE NODES"):
            for entry in f.split()[2:]:
                name, _, label = entry.rpartition(":")
                if name and label.isdigit():
                    names[int(label)] = name
                    node_pins.add(int(label))
    try:
        pins, _ = fusesim.note_pins(text, data_dir)
    except fusesim.Broken as e:
        raise Broken(str(e))
    cased = {}
    for field in text.split("*"):
        f = field.strip(" \t\r\n\x02")
        if f.startswith("NOTE PINS"):
            for entry in f.split()[2:]:
                cased[entry.rpartition(":")[0].upper()] = entry.rpartition(":")[0]
    for upper, number in pins.items():
        names[number] = cased.get(upper, upper)
        node_pins.discard(number)
    named = Names(names)
    named.node_pins = frozenset(node_pins)
    named.merged = merged
    return named, device


_cache = {}


def cached(function, *args):
    """The data files and the description read once per process."""
    key = (function.__name__,) + args
    if key not in _cache:
        _cache[key] = function(*args)
    return _cache[key]


def statements(phy_path, device):
    """The device's statements of k82x.phy with the fuse each starts at."""
    phy = cached(check_k82x.read_phy, phy_path)
    section = phy.get(device.upper())
    if section is None:
        raise Broken("k82x.phy has no section %s" % device)
    return section


def decode(jed_path, data_dir, dev_file):
    with open(jed_path, "rb") as f:
        raw = f.read()
    count, fuses, _ = jedcheck.parse(raw)
    names, device = notes(raw.decode("latin-1"), data_dir)
    if device is None:
        raise Broken("no NOTE DEVICE")
    family, devices = cached(gen_k82x.read_description, dev_file)
    dev = next((d for d in devices if d.name.upper() == device.upper()), None)
    if dev is None:
        raise Broken("device %s is not in %s" % (device, dev_file))
    fit = cached(check_k82x.read_fit, os.path.join(data_dir, "k82x.fit"))[dev.name.upper()]
    section = statements(os.path.join(data_dir, "k82x.phy"), dev.name)
    if section["fuses"] != count:
        raise Broken("QF%d, the description says %d" % (count, section["fuses"]))

    # Where each statement's fuses start.
    placed = []
    pos = None
    for address, key, operands, lab, settings in section["rows"]:
        if address is not None:
            pos = int(address)
        L = fit["lab"][lab]
        width = len(L["PT"])
        if key == "K82N_PTM_PRODUCT_TERMS":
            size = SLOTS * width
        elif key == "K82N_PTM_STEERING":
            size = MACROCELLS * 12
        elif key == "K82N_LAB_INTERCONNECT_MATRIX":
            size = len(fit["lab"][int(operands[0])]["PIM#"]) * len(settings[0])
        elif key == "PT":
            size = int(operands[1]) * width
        else:
            size = check_k82x.SWITCH_FUSES.get(key, 1)
        placed.append((pos, key, operands, lab, settings))
        pos += size

    def bits(at, n):
        return fuses[at:at + n]

    blocks = {}
    for at, key, operands, lab, settings in placed:
        b = blocks.setdefault(lab, {"switch": {}, "banks": {}, "clockpol": {}})
        L = fit["lab"][lab]
        width = len(L["PT"])
        if key == "K82N_PTM_PRODUCT_TERMS":
            b["rows"] = [bits(at + s * width, width) for s in range(SLOTS)]
        elif key == "K82N_PTM_STEERING":
            b["steer"] = [bits(at + m * 12, 12) for m in range(MACROCELLS)]
        elif key == "K82N_LAB_INTERCONNECT_MATRIX":
            w = len(settings[0])
            mux = []
            for i in range(len(L["PIM#"])):
                s = "".join(str(x) for x in bits(at + i * w, w))
                mux.append(settings.index(s) if s in settings else None)
            b["mux"] = mux
        elif key == "LABCLKPOL":
            b["clockpol"][int(operands[1])] = fuses[at]
        elif key == "PT":
            n = int(operands[1])
            b["banks"][int(operands[7])] = [bits(at + r * width, width) for r in range(n)]
        else:
            value = "".join(str(x) for x in bits(at, check_k82x.SWITCH_FUSES[key]))
            words = [w for w in operands[1:] if w not in ("[", "]", "|")]
            b["switch"].setdefault(int(operands[0]), []).append((key, value, words))
    return dev, fit, names, blocks


def to_pla(dev, fit, names, blocks):
    node_pins = getattr(names, "node_pins", frozenset())
    merged = getattr(names, "merged", {})
    merged_at = {}  # a pin whose macrocell holds a merged node -> the node
    k_of = {}
    alias = {}  # an FB2_IO pin -> its alias node
    for k in range(dev.labs):
        for p in dev.mcellpos[k]:
            k_of[p] = k
        alias.update(zip(dev.lab_fb2io[k], dev.lab_alias[k]))
    ireg_pin = dict(zip(dev.ireg_nodes, dev.ireg))
    virtual = set()

    def switches(p):
        k = k_of.get(p)
        return {key: value for key, value, _ in blocks[k + 1]["switch"].get(p, [])} if k is not None else {}

    def logic_name(p):
        """The name of the logic in the macrocell at p: its alias node's when
        the pin serves as an input and the macrocell as buried logic; a
        name of our own (virtual) for logic that the notes do not name, or
        whose pin serves as an input of another name."""
        # A pin that NOTE PINS names and its macrocell drives holds the
        # pin's logic, also where NOTE NODES names the alias node: a node
        # merged into that pin (NOTE MERGED) is named there.
        if p in names and p not in node_pins and p <= dev.pins and switches(p).get("OE2", "01") != "00":
            return names[p]
        if p in alias and alias[p] in names:
            return names[alias[p]]
        if p in node_pins:
            return names[p]
        # A node merged into the macrocell of a pin that serves as an input
        # (NOTE MERGED pin:node), where no alias node names it.
        if p in names and p <= dev.pins and switches(p).get("OE2") == "00" and names[p].upper() in merged:
            merged_at[p] = merged[names[p].upper()]
            return merged_at[p]
        if p <= dev.pins and switches(p).get("OE2") == "00":
            return "mc%d" % p
        return names.get(p)

    def register_kind(p):
        k = k_of.get(p)
        if k is None:
            return None
        for key, value, _ in blocks[k + 1]["switch"].get(p, []):
            if key == "REG2":
                return ["COMB", "D", "T", "LAT"][int(value, 2)]
        return None

    def ireg_switches(p):
        """The switches of the input register at pin p (key -> (value, words))."""
        for k in range(dev.labs):
            sw = blocks.get(k + 1, {}).get("switch", {}).get(p)
            if sw and any(key == "IREG2" for key, _, _ in sw):
                return {key: (value, words) for key, value, words in sw}
        return {}

    # A double input register's second stage takes its pin's place in the
    # interconnect: +p reads that register (NOTE NODES names it).
    second = {}
    for p, n in zip(dev.dblreg, dev.dbl_nodes):
        if ireg_switches(p).get("IREG2", ("00",))[0] == "11":
            second[p] = n
            if n not in names:
                names[n] = "mc%d" % n
                virtual.add(names[n])

    def inverted_feedback(s):
        """1 where the feedback -n is the complement of the name's value:
        a macrocell of polarity AL feeds back its sum or register, while
        its name (written with phase 0) has the complemented value."""
        return s < 0 and register_kind(-s) is not None and switches(-s).get("POL") == "1"

    def source_name(s):
        if s in second:
            return names[second[s]] + ".q"
        if s > 0:
            return names.get(s)
        n = -s
        if n in ireg_pin:
            pin = names.get(ireg_pin[n])
            return pin + ".qi" if pin else None
        name = logic_name(n)
        if name is None and n in k_of:
            # Logic that the notes do not name (a node placed on a pin
            # without an alias): a virtual name of our own.
            name = names[n] = "mc%d" % n
            virtual.add(name)
        if name is None:
            return None
        if name == "mc%d" % n:
            virtual.add(name)
        if register_kind(n) not in ("COMB", None):
            return name + ".q"
        # The combinational feedback of a node is its plain input, as a
        # design reads it; a pin's plain input would be the pin.
        return name if n > dev.pins and name not in virtual else name + ".cmb"

    inputs = []
    outputs = []  # (column, terms as lists of (input, positive) or None for constant 1, phase)

    def literal_terms(rows, lab):
        """The terms of rows over the block's columns: None for a constant 1
        term, and nothing for a constant 0."""
        L = fit["lab"][lab]
        pim = L["PIM#"]
        mux = blocks[lab]["mux"]
        terms = []
        for row in rows:
            lits = {}
            zero = False
            for j, f in enumerate(row):
                if f:
                    continue
                col = L["PT"][j]
                i = pim.index(abs(col))
                sel = mux[i]
                if sel is None:
                    zero = True  # a multiplexer without a source is never driven here
                    break
                src = dev.mux_inputs[lab - 1][i][sel]
                if src is None:
                    zero = True
                    break
                name = source_name(dev.pim_inputs[src])
                if name is None:
                    raise Broken("block %d column %d selects %d, which has no name" % (lab, j, dev.pim_inputs[src]))
                positive = (col > 0) != inverted_feedback(dev.pim_inputs[src])
                if lits.get(name, positive) != positive:
                    zero = True
                    break
                lits[name] = positive
            if zero:
                continue
            terms.append(sorted(lits.items()))
        return terms

    def add_output(column, terms, phase):
        for t in terms:
            for name, _ in t:
                if name not in inputs:
                    inputs.append(name)
        outputs.append((column, terms, phase))

    used_pins, used_nodes = set(), set()
    for k in range(dev.labs):
        lab = k + 1
        b = blocks[lab]
        L = fit["lab"][lab]
        ap, ar, oe = dev.banks(k)
        for m, p in enumerate(dev.mcellpos[k]):
            sw = {key: (value, words) for key, value, words in b["switch"].get(p, [])}
            selects = [(v, w) for key, v, w in b["switch"].get(p, []) if key == "SELECT"]
            name = logic_name(p)
            buried = p in alias and alias[p] in names
            window = gen_k82x.pt_array(m)[0]
            steer = b["steer"][m]
            rows = []
            f = -1
            j = 0
            while j < len(window):
                s = window[j]
                if s % 4 == 0:
                    f += 1
                    if steer[f]:
                        rows += [b["rows"][s], b["rows"][window[j + 1]]]
                    j += 2
                elif s % 4 == 1:
                    j += 1
                else:
                    f += 1
                    if steer[f]:
                        rows.append(b["rows"][s])
                    j += 1
            kind = ["COMB", "D", "T", "LAT"][int(sw["REG2"][0], 2)]
            oe_value = sw.get("OE2", ("01", None))[0]
            if not rows and kind == "COMB" and sw["POL"][0] == "0" and (oe_value == "00" or name is None):
                continue  # an unused macrocell (or a pin that is an input only)
            if oe_value == "00":
                oe_value = "01"  # the pin is an input; the logic stays inside
            if name == "mc%d" % p:
                virtual.add(name)
            if name is None:
                # Logic that the notes do not name (a node placed on a pin
                # without an alias): a virtual name of our own.
                name = "mc%d" % p
                names[p] = name
                virtual.add(name)
            (used_pins if p <= dev.pins else used_nodes).add(p)
            terms = literal_terms(rows, lab)
            # The polarity fuse inverts the sum or the register into the
            # name's value: the main column's phase 0 (for a T register too,
            # which toggles where its rows as written are 1).
            phase = "1" if sw["POL"][0] == "0" else "0"
            column = {"COMB": name, "D": name + ".d", "T": name + ".t", "LAT": name + ".d"}[kind]
            add_output(column, terms, phase)
            if kind != "COMB":
                clocks = sw["CLK2"][1]
                c = int(clocks[int(sw["CLK2"][0], 2)])
                cname = names.get(c)
                if cname is None:
                    raise Broken("%s: clock pin %d has no name" % (name, c))
                positive = b["clockpol"].get(c, 0) == 0
                add_output(name + (".lh" if kind == "LAT" else ".c"), [[(cname, positive)]], "1")
            for (value, words), bank in zip(selects, (ap, ar)):
                terms = literal_terms(b["banks"][bank], lab)
                if value == "1" and terms:  # a preset or reset of constant 0 is none
                    add_output(name + (".ap" if bank == ap else ".ar"), literal_terms(b["banks"][bank], lab), "1")
            if oe_value in ("10", "11"):
                # The rows of a bank are ORed, as for any sum (a row of all
                # 1 is the constant 1).
                bank = (oe[2:] if m >= 8 else oe[:2])[int(oe_value, 2) - 2]
                add_output(name + ".oe", literal_terms(b["banks"][bank], lab), "1")
    # The input registers: their clock (or latch enable) from the switches.
    for p in dev.ireg:
        k = next((k for k in range(dev.labs) if p in blocks.get(k + 1, {}).get("switch", {})), None)
        if k is None:
            continue
        sw = {key: (value, words) for key, value, words in blocks[k + 1]["switch"][p]}
        if "IREG2" not in sw:
            continue
        kind = ["COMB", "REG", "LAT", "DBLREG"][int(sw["IREG2"][0], 2)]
        name = names.get(p)
        if kind == "COMB" or name is None:
            continue
        c = int(sw["CI2"][1][int(sw["CI2"][0], 2)])
        cname = names.get(c)
        if cname is None:
            raise Broken("%s: input clock pin %d has no name" % (name, c))
        add_output(name + (".lh" if kind == "LAT" else ".ci"), [[(cname, sw["CIPOL"][0] == "0")]], "1")
        if p in second:
            # The second stage: a D register of the first on the same clock.
            stage = names[second[p]]
            add_output(stage + ".d", [[(name + ".qi", True)]], "1")
            add_output(stage + ".c", [[(cname, sw["CIPOL"][0] == "0")]], "1")
    # Pins and nodes of every name that appears.
    listed = set(inputs) | {o[0] for o in outputs}
    bases = {n.split(".")[0] for n in listed}
    pins = sorted((p, n) for p, n in names.items()
                  if n in bases and p <= dev.pins and p not in node_pins and n not in virtual)
    nodes = sorted((p, n) for p, n in names.items()
                   if n in bases and (p > dev.pins or p in node_pins) and n not in virtual)
    floating = sorted(n for n in merged_at.values() if n in bases)
    out = ["#$ DEVICE %s" % dev.name,
           "#$ PINS %d %s" % (len(pins), " ".join("%s:%d" % (n, p) for p, n in pins)),
           # A node merged into an input pin's macrocell shares the pin's
           # number: it is listed without one.
           "#$ NODES %d %s" % (len(nodes) + len(floating),
                               " ".join(["%s:%d" % (n, p) for p, n in nodes] + floating))]
    if virtual:
        out.append("#$ VIRTUAL %d %s" % (len(virtual), " ".join(sorted(virtual))))
    ilb = [n if "." in n else n for n in inputs]
    out.append(".i %d" % max(1, len(ilb)))
    out.append(".o %d" % len(outputs))
    # A PLA names one input at least: without any (every output constant),
    # the first output's pin, which no term reads, as eqtune writes it.
    out.append(".ilb " + " ".join(ilb or [outputs[0][0].split(".")[0] if outputs else "unused_input"]))
    out.append(".ob " + " ".join(o[0] for o in outputs))
    out.append(".phase " + "".join(o[2] for o in outputs))
    rows = []
    for n, (column, terms, phase) in enumerate(outputs):
        for t in terms:
            cube = ["-"] * max(1, len(ilb))
            for name, positive in (t or []):
                cube[inputs.index(name)] = "1" if positive else "0"
            rows.append("".join(cube) + " " + "".join("1" if c == n else "0" for c in range(len(outputs))))
    out.append(".p %d" % len(rows))
    out += rows
    out.append(".e")
    return "\n".join(out) + "\n"


DEV_FILE = os.path.join(ROOT, "tools", "k82x", "k82x.dev")


def main(argv):
    data = os.path.join(ROOT, "data")
    dev_file = DEV_FILE
    args = argv[1:]
    only_map = False
    while args and args[0].startswith("--"):
        a = args.pop(0)
        if a == "--data" and args:
            data = args.pop(0)
        elif a == "--dev" and args:
            dev_file = args.pop(0)
        elif a == "--map":
            only_map = True
        else:
            print(__doc__, file=sys.stderr)
            return 2
    if len(args) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        if only_map:
            with open(args[0], "rb") as f:
                _, fuses, _ = jedcheck.parse(f.read())
            print("".join(str(b) for b in fuses))
            return 0
        dev, fit, names, blocks = decode(args[0], data, dev_file)
        sys.stdout.write(to_pla(dev, fit, names, blocks))
    except (OSError, Broken, jedcheck.Bad, check_k82x.Broken, KeyError, ValueError, IndexError) as e:
        print("jeddecode: %s: %s" % (args[0], e), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
