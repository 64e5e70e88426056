#!/usr/bin/env python3
"""fusesim: a JEDEC fuse file of our 82x devices simulated pin by pin.

    fusesim.py [--data DIR] FILE.jed < STIMULUS > VALUES

The device behaves as the macrocell model of tools/k82x/README.md says,
step by step. The fuses are read through the device's fuse layout
(DIR/k82x.phy, DIR/k82x.fit; default: data/ of the source tree), the pin
names from the file's NOTE PINS (labels that are not numbers, as the K820's
grid package has, through the package's pin table in DIR/pld.opt); nothing
of a PLA file is read.

A double input register (IREG2 DBLREG) is two registers in a row on one
input clock: the first takes the pin, the second the first, at the same
edge; the second takes the pin's place in the interconnect (+n), the first
feeds it as the input register (-node).

STIMULUS: a first line naming input pins (names of NOTE PINS), then one
line per step of as many characters 0 and 1. VALUES: a first line naming
every output pin (a pin whose macrocell is in use), then one line per step:
0, 1, Z (not driven) or X (unknown: a row that takes a multiplexer without a
source, logic that does not settle).

Each step applies the new pin values at once, lets the logic settle, clocks
every register and input register whose clock rose (from the values the
logic had settled to), and settles again. Presets and resets act while
their term is 1, the reset winning; one that is 1 when its register's clock
rises holds the register through that edge, though the edge releases it.
Registers and latches start at 0.

Exit status 0; 1 for a damaged JEDEC file or stimulus (with a message); 2 for
a usage error.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
for d in (os.path.join(ROOT, "tools", "jedcheck"), os.path.join(ROOT, "tools", "k82x")):
    sys.path.insert(0, d)

import check_k82x  # noqa: E402
import jedcheck  # noqa: E402

SLOTS = 80
MACROCELLS = 16
X = None  # an unknown value
START = "start"  # a clock before the first step: its first level is no edge
SWITCH_FUSES = {"REG2": 2, "POL": 1, "CLK2": 2, "SELECT": 1, "OE2": 2, "IREG2": 2, "CI2": 2, "CIPOL": 1}


class Broken(Exception):
    pass


_data = {}


def data_file(reader, path):
    """A device data file read once per process (the tests build many
    devices from one set of files)."""
    key = (reader.__name__, path, os.path.getmtime(path))
    if key not in _data:
        _data[key] = reader(path)
    return _data[key]


def v_and(values):
    """Three-valued AND."""
    unknown = False
    for v in values:
        if v == 0:
            return 0
        if v is X:
            unknown = True
    return X if unknown else 1


def v_or(values):
    """Three-valued OR: the complement of the AND of the complements."""
    return v_not(v_and(v_not(v) for v in values))


def v_not(v):
    return X if v is X else 1 - v


def v_xor(a, b):
    return X if a is X or b is X else a ^ b


def choices(words):
    """The bracketed choices of a switch: "[ a | b ]" -> [a, b]; a choice
    "BANK n" stays one choice."""
    inner = words[words.index("[") + 1:words.index("]")]
    out, cur = [], []
    for w in inner:
        if w == "|":
            out.append(" ".join(cur))
            cur = []
        else:
            cur.append(w)
    out.append(" ".join(cur))
    return out


def note_pins(text, data_dir=None):
    """The pin numbers of the names of NOTE PINS (upper case names), and
    the device. A package's labels (NOTE PACKAGE) that are not numbers go
    through the package's pin table of pld.opt."""
    pins, device, package, labels = {}, None, None, []
    for field in text.split("*"):
        f = field.strip(" \t\r\n\x02")
        if f.startswith("NOTE DEVICE "):
            device = f.split()[2]
        elif f.startswith("NOTE PACKAGE "):
            package = f.split()[2]
        elif f.startswith("NOTE PINS"):
            for entry in f.split()[2:]:
                name, _, label = entry.rpartition(":")
                if not name or not label:
                    raise Broken("NOTE PINS entry %r is not NAME:PIN" % entry)
                labels.append((name, label))
    table = None
    if any(not label.isdigit() for _, label in labels):
        table = package_pins(data_dir or os.path.join(ROOT, "data"), device, package)
    for name, label in labels:
        number = table.get(label) if table is not None else int(label)
        if number is None:
            raise Broken("NOTE PINS entry %s:%s: no pin %s in package %s" % (name, label, label, package))
        pins[name.upper()] = number
    return pins, device


def package_pins(data_dir, device, package):
    """Label -> pin number of a package of the device (its PINXREF table
    in pld.opt: entries NUMBER:LABEL, numbers from 1 the device's pins)."""
    if not device or not package:
        raise Broken("pin labels that are not numbers without NOTE DEVICE and NOTE PACKAGE")
    try:
        pld = data_file(check_k82x.read_pld, os.path.join(data_dir, "pld.opt")).get(device.upper())
    except (OSError, check_k82x.Broken, ValueError, IndexError) as e:
        raise Broken("pld.opt: %s" % e)
    tables = {k.upper(): v for k, v in (pld or {}).get("packages", {}).items()}
    if package.upper() not in tables:
        raise Broken("package %s of %s is not in pld.opt" % (package, device))
    out = {}
    for entry in tables[package.upper()][2]:
        number, _, label = entry.rpartition(":")
        if number.lstrip("-").isdigit() and int(number) >= 1 and label:
            out[label] = int(number)
    return out


class Macrocell:
    __slots__ = ("pos", "lab", "rows", "slots", "kind", "pol", "clock", "preset", "reset", "oe", "bit", "sum",
                 "clk_was")

    def __init__(self, pos, lab):
        self.pos, self.lab = pos, lab
        self.rows = []          # the product-term rows steered to it
        self.slots = []         # their slots in the block
        self.kind = "COMB"
        self.pol = 0            # 1: the value is complemented (AL)
        self.clock = None       # clock pin
        self.preset = self.reset = False
        self.oe = "GND"         # GND, VCC or a bank number
        self.bit = 0            # the register or latch: 0 at power-up
        self.sum = X
        self.clk_was = START


class InputRegister:
    __slots__ = ("pin", "node", "kind", "clock", "pol", "bit", "second", "clk_was")

    def __init__(self, pin, node):
        self.pin, self.node = pin, node
        self.kind, self.clock, self.pol, self.bit, self.clk_was = "COMB", None, 0, 0, START
        self.second = 0  # the second stage of a double input register


class Device:
    """The fuse map of one JEDEC file as a circuit of pins."""

    what = "fuse map"  # as a proof's verdict names it

    def __init__(self, jed_path, data_dir):
        try:
            with open(jed_path, "rb") as f:
                raw = f.read()
        except OSError as e:
            raise Broken("%s" % e.strerror)
        try:
            count, fuses, _ = jedcheck.parse(raw)
        except jedcheck.Bad as e:
            raise Broken("not a sound JEDEC file: %s" % e)
        self.names, device = note_pins(raw.decode("latin-1"), data_dir)
        # The buried nodes' names (NOTE NODES NAME:NUMBER) name registers
        # (registers()); the simulation itself reads only the fuses.
        self.nodes = {}
        for field in raw.decode("latin-1").split("*"):
            if field.strip(" \t\r\n\x02").startswith("NOTE NODES"):
                for entry in field.split()[2:]:
                    name, _, number = entry.rpartition(":")
                    if name and number.isdigit():
                        self.nodes[name.upper()] = int(number)
        if not device:
            raise Broken("no NOTE DEVICE")
        try:
            fit = data_file(check_k82x.read_fit, os.path.join(data_dir, "k82x.fit")).get(device.upper())
            drc = data_file(check_k82x.read_drc, os.path.join(data_dir, "k82x.drc")).get(device.upper())
            phy = data_file(check_k82x.read_phy, os.path.join(data_dir, "k82x.phy")).get(device.upper())
        except (OSError, check_k82x.Broken) as e:
            raise Broken("device data: %s" % e)
        if fit is None or phy is None or drc is None:
            raise Broken("device %s is not in %s" % (device, data_dir))
        if phy["fuses"] != count:
            raise Broken("QF%d, but %s has %d fuses" % (count, device, phy["fuses"]))
        self.device = device
        # The alias node of an I/O macrocell that holds buried logic
        # (NODE_IO: the first macrocells of each block) names that macrocell.
        self.node_cells = {n: L["MCELLPOS"][k] for L in fit["lab"].values()
                           for k, n in enumerate(L.get("NODE_IO", [])) if k < len(L["MCELLPOS"])}
        self.pim_inputs = fit["PIM_INPUTS"]
        self.labs = {}
        self.cells = {}      # position -> Macrocell
        self.iregs = {}      # pin -> InputRegister
        self.fuses = fuses
        # Where each switch and clock-polarity fuse starts: (keyword, pin) or
        # ("LABCLKPOL", block, pin) -> fuse number (for tests that change one).
        self.fuse_at = {}
        self._layout(fit, phy)
        # The k-th input register pin's register feeds the interconnect as
        # the k-th input-register node.
        self.ireg_of_node = {}
        for p, n in zip(drc.get("IREG", []), fit.get("IREG_NODES", [])):
            if p in self.iregs:
                self.ireg_of_node[n] = self.iregs[p]
        self.pin_value = {}   # pin -> what the outside drives
        self._pins_open = set()  # pins whose value is being worked out

    # ------------------------------------------------------------ the fuse layout
    def _layout(self, fit, phy):
        fuses = self.fuses
        pos = None
        switches = {}  # position -> list of (keyword, value, choices)
        for address, key, operands, lab, settings in phy["rows"]:
            if address is not None:
                pos = int(address)
            if pos is None:
                raise Broken("k82x.phy: a row without an address")
            L = fit["lab"].get(lab)
            if L is None:
                raise Broken("k82x.phy: block %s is not in k82x.fit" % lab)
            block = self.labs.setdefault(lab, {"banks": {}, "clockpol": {}})
            width = len(L["PT"])
            take = lambda n: fuses[pos:pos + n]
            if key == "K82N_PTM_PRODUCT_TERMS":
                size = SLOTS * width
                block["rows_at"], block["width"] = pos, width
                block["rows"] = [take(size)[s * width:(s + 1) * width] for s in range(SLOTS)]
            elif key == "K82N_PTM_STEERING":
                size = MACROCELLS * 12
                block["steer"] = [take(size)[m * 12:(m + 1) * 12] for m in range(MACROCELLS)]
            elif key == "K82N_LAB_INTERCONNECT_MATRIX":
                target = fit["lab"][int(operands[0])]
                w = len(settings[0])
                size = len(target["PIM#"]) * w
                bits = take(size)
                sel = []
                for i in range(len(target["PIM#"])):
                    s = "".join(str(b) for b in bits[i * w:(i + 1) * w])
                    sel.append(settings.index(s) if s in settings else None)
                self.labs.setdefault(int(operands[0]), {"banks": {}, "clockpol": {}})["mux"] = sel
            elif key == "LABCLKPOL":
                size = 1
                block["clockpol"][int(operands[1])] = take(1)[0]
                self.fuse_at[(key, lab, int(operands[1]))] = pos
            elif key == "PT":
                size = int(operands[1]) * width
                bits = take(size)
                block["banks"][int(operands[7])] = [bits[r * width:(r + 1) * width] for r in range(int(operands[1]))]
                block.setdefault("bank_at", {})[int(operands[7])] = pos
            elif key in SWITCH_FUSES:
                size = SWITCH_FUSES[key]
                value = int("".join(str(b) for b in take(size)), 2)
                switches.setdefault(int(operands[0]), []).append((key, value, choices(operands)))
                self.fuse_at.setdefault((key, int(operands[0])), pos)
            else:
                raise Broken("k82x.phy: keyword %s" % key)
            if len(take(size)) != size:
                raise Broken("k82x.phy: row %s runs past the fuse map" % address)
            pos += size

        for lab, L in fit["lab"].items():
            block = self.labs.get(lab)
            if not block or "rows" not in block or "steer" not in block or "mux" not in block:
                raise Broken("block %d has no fuses" % lab)
            block["pt"] = L["PT"]
            block["pim"] = L["PIM#"]
            block["ap"], block["ar"] = L["BANK_AP#"][0], L["BANK_AR#"][0]
            block["oe"] = L["BANK_OE#"]
            block["mux_inputs"] = self._mux_inputs(L)
            for m, p in enumerate(L["MCELLPOS"]):
                cell = Macrocell(p, lab)
                window = fit["pt_array"][m][0]
                steer = block["steer"][m]
                f = -1
                for s in window:
                    if s % 4 == 1:
                        continue  # the second of a pair: its first's fuse
                    f += 1
                    if f >= 12:
                        raise Broken("macrocell %d: more than 12 steering places" % p)
                    if steer[f]:
                        cell.slots += [s] + ([s + 1] if s % 4 == 0 else [])
                cell.rows = [block["rows"][s] for s in cell.slots]
                for key, value, ch in switches.get(p, []):
                    word = ch[value] if value < len(ch) else None
                    if key == "REG2":
                        cell.kind = word
                    elif key == "POL":
                        cell.pol = value
                    elif key == "CLK2":
                        cell.clock = int(word) if word and word != "0" else None
                    elif key == "SELECT":
                        if word == "AP":
                            cell.preset = True
                        elif word == "AR":
                            cell.reset = True
                    elif key == "OE2":
                        cell.oe = int(word.split()[1]) if word and word.startswith("BANK") else word
                self.cells[p] = cell
        for p, sw in switches.items():
            keys = {k for k, _, _ in sw}
            if "IREG2" not in keys:
                continue
            reg = InputRegister(p, None)
            for key, value, ch in sw:
                word = ch[value] if value < len(ch) else None
                if key == "IREG2":
                    reg.kind = word
                elif key == "CI2":
                    reg.clock = int(word) if word and word != "0" else None
                elif key == "CIPOL":
                    reg.pol = value
            self.iregs[p] = reg

    def _mux_inputs(self, L):
        """Per interconnect multiplexer of the block, its inputs: the
        signed PIM input each selects (None where unconnected)."""
        pim = L["PIM#"]
        inputs = {d: [] for d in pim}
        for s, dests in enumerate(L.get("MUX_INTERCONNECT", [])):
            for d in dests:
                if d not in inputs:
                    raise Broken("MUX_INTERCONNECT names %d, not a multiplexer of the block" % d)
                inputs[d].append(self.pim_inputs[s])
        nc = L.get("MUX_NC")
        if nc:
            for k, dests in sorted(nc[1]):
                for d in dests:
                    if d in inputs:
                        inputs[d].insert(k, None)
        return [inputs[d] for d in pim]

    # ------------------------------------------------------------ simulation
    def cell_output(self, cell):
        """The macrocell's value before the polarity, as it feeds back."""
        return cell.sum if cell.kind == "COMB" else cell.bit

    def driven(self, cell):
        """1 when the macrocell drives its pin, 0 when not, X unknown."""
        if cell.oe == "GND" or cell.oe is None:
            return 0
        if cell.oe == "VCC":
            return 1
        # The rows of a bank are ORed, as for any sum of product terms.
        return self.bank(cell.lab, cell.oe)

    def pin_shows(self, p):
        # An enable that reads its own pin is a loop the simulator cannot
        # order: the pin is unknown while it is being worked out.
        if p in self._pins_open:
            return X
        self._pins_open.add(p)
        try:
            return self._pin_shows(p)
        finally:
            self._pins_open.discard(p)

    def _pin_shows(self, p):
        cell = self.cells.get(p)
        if cell is not None and self.driven(cell) == 1:
            return v_xor(self.cell_output(cell), cell.pol)
        if cell is not None and self.driven(cell) is X:
            return X
        return self.pin_value.get(p, X)

    def source(self, s):
        """The value of a PIM input: +n the pin n, -n the feedback of
        macrocell or input register n."""
        if s > 0:
            reg = self.iregs.get(s)
            if reg is not None and reg.kind == "DBLREG":
                return reg.second  # the second stage takes the pin's place
            return self.pin_shows(s)
        n = -s
        if n in self.ireg_of_node:
            reg = self.ireg_of_node[n]
            return self.pin_value.get(reg.pin, X) if reg.kind == "COMB" else reg.bit
        cell = self.cells.get(n)
        return self.cell_output(cell) if cell else X

    def column(self, lab, col):
        block = self.labs[lab]
        pim = block["pim"]
        i = pim.index(abs(col))
        sel = block["mux"][i]
        if sel is None or sel >= len(block["mux_inputs"][i]) or block["mux_inputs"][i][sel] is None:
            return X  # a multiplexer without a source drives nothing
        v = self.source(block["mux_inputs"][i][sel])
        return v if col > 0 else v_not(v)

    def term(self, row, lab):
        cols = self.labs[lab]["pt"]
        used = [cols[j] for j, f in enumerate(row) if f == 0]
        # A row that takes a column both ways is 0 whatever the column
        # holds: the unused term of an empty bank is written so, and reading
        # its columns could walk back into the pin that the bank controls.
        if any(-c in used for c in used):
            return 0
        return v_and(self.column(lab, c) for c in used)

    def bank(self, lab, number):
        rows = self.labs[lab]["banks"].get(number)
        return v_or(self.term(r, lab) for r in rows) if rows else 0

    def clock_of(self, cell_lab, pin):
        v = self.pin_value.get(pin, X)
        pol = self.labs[cell_lab]["clockpol"].get(pin, 0)
        return v_xor(v, pol)

    def controls(self, cell):
        """The cell's reset and preset as the logic gives them now."""
        reset = self.bank(cell.lab, self.labs[cell.lab]["ar"]) if cell.reset else 0
        preset = self.bank(cell.lab, self.labs[cell.lab]["ap"]) if cell.preset else 0
        return reset, preset

    def force(self, cell, held=None):
        """Preset and reset: the reset wins. held: the controls as they
        were at a clock edge, which still hold the register through it."""
        reset, preset = held if held else self.controls(cell)
        if reset == 1:
            cell.bit = 0
        elif preset == 1 and reset == 0:
            cell.bit = 1
        elif reset is X or preset is X:
            if not (reset is X and cell.bit == 0) and not (preset is X and reset == 0 and cell.bit == 1):
                cell.bit = X

    def settle(self):
        for _ in range(200):
            changed = False
            for cell in self.cells.values():
                before = (cell.sum, cell.bit)
                cell.sum = v_or(self.term(r, cell.lab) for r in cell.rows)
                if cell.kind == "LAT":
                    gate = self.clock_of(cell.lab, cell.clock) if cell.clock else X
                    if gate == 1:
                        cell.bit = cell.sum
                    elif gate is X and cell.bit != cell.sum:
                        cell.bit = X
                if cell.kind != "COMB":
                    self.force(cell)
                changed = changed or (cell.sum, cell.bit) != before
            for reg in self.iregs.values():
                if reg.kind == "LAT":
                    gate = v_xor(self.pin_value.get(reg.clock, X), reg.pol) if reg.clock else X
                    value = self.pin_value.get(reg.pin, X)
                    before = reg.bit
                    if gate == 1:
                        reg.bit = value
                    elif gate is X and reg.bit != value:
                        reg.bit = X
                    changed = changed or reg.bit != before
            if not changed:
                return
        # The logic does not settle (a loop that oscillates): unknown.
        for cell in self.cells.values():
            cell.sum = X
            if cell.kind != "COMB":
                cell.bit = X

    def step(self, values):
        """values: pin -> 0 or 1. Returns pin -> '0', '1', 'Z' or 'X' for
        every output pin."""
        self.pin_value.update(values)
        self.settle()
        clocked = []
        for cell in self.cells.values():
            if cell.kind in ("D", "T"):
                c = self.clock_of(cell.lab, cell.clock) if cell.clock else X
                if cell.clk_was == 0 and c == 1:
                    clocked.append((cell, self.next_bit(cell), self.controls(cell)))
                elif cell.clk_was is not START and cell.clk_was is not c and (cell.clk_was is X or c is X):
                    clocked.append((cell, X, self.controls(cell)))
                cell.clk_was = c
        regs = []
        for reg in self.iregs.values():
            if reg.kind in ("REG", "DBLREG"):
                c = v_xor(self.pin_value.get(reg.clock, X), reg.pol) if reg.clock else X
                if reg.clk_was == 0 and c == 1:
                    regs.append((reg, self.pin_value.get(reg.pin, X)))
                reg.clk_was = c
        # A preset or reset that holds at the edge keeps the register forced
        # through it, though what the edge clocks (an input register) may
        # release it at once: the control changes only after the edge.
        for cell, value, held in clocked:
            cell.bit = value
            self.force(cell, held)
        for reg, value in regs:
            reg.second = reg.bit
            reg.bit = value
        self.settle()
        return {p: self.shown(p) for p in self.output_pins()}

    def next_bit(self, cell):
        """What a D or T register takes at its clock edge. An unknown bit is
        tried both ways: where both give one value (a synchronous reset of
        a T register, say) that is the next bit."""
        def taken():
            return cell.sum if cell.kind == "D" else v_xor(cell.bit, cell.sum)
        if cell.bit is not X:
            return taken()
        results = set()
        for b in (0, 1):
            cell.bit = b
            cell.sum = v_or(self.term(r, cell.lab) for r in cell.rows)
            results.add(taken())
        cell.bit = X
        cell.sum = v_or(self.term(r, cell.lab) for r in cell.rows)
        return results.pop() if len(results) == 1 else X

    def snapshot(self):
        """What the simulation holds, for restore()."""
        return ([(c.sum, c.bit, c.clk_was) for c in self.cells.values()],
                [(r.bit, r.second, r.clk_was) for r in self.iregs.values()], dict(self.pin_value))

    def restore(self, held):
        for cell, (s, b, was) in zip(self.cells.values(), held[0]):
            cell.sum, cell.bit, cell.clk_was = s, b, was
        for reg, (b, second, was) in zip(self.iregs.values(), held[1]):
            reg.bit, reg.second, reg.clk_was = b, second, was
        self.pin_value = dict(held[2])

    def registers(self):
        """{NAME: its bit} of the registers and latches that NOTE PINS or
        NOTE NODES name."""
        named = dict(self.names, **{n: self.node_cells.get(p, p) for n, p in self.nodes.items()})
        return {n: self.cells[p].bit for n, p in named.items() if p in self.cells and self.cells[p].kind != "COMB"}

    def output_pins(self):
        return sorted(p for p, cell in self.cells.items() if p in self.names.values() and
                      (cell.oe != "GND" and cell.oe is not None))

    def shown(self, p):
        cell = self.cells[p]
        d = self.driven(cell)
        if d == 0:
            return "Z"
        if d is X:
            return "X"
        v = v_xor(self.cell_output(cell), cell.pol)
        return "X" if v is X else str(v)


def main(argv):
    data = os.path.join(ROOT, "data")
    args = argv[1:]
    if len(args) >= 2 and args[0] == "--data":
        data = args[1]
        args = args[2:]
    if len(args) != 1 or args[0].startswith("-"):
        sys.stderr.write(__doc__)
        return 2
    try:
        dev = Device(args[0], data)
        lines = sys.stdin.read().split("\n")
        names = lines[0].split() if lines else []
        pins = []
        for n in names:
            if n.upper() not in dev.names:
                raise Broken("stimulus: %s is not a pin of the design" % n)
            pins.append(dev.names[n.upper()])
        by_pin = {p: n for n, p in dev.names.items()}
        outs = dev.output_pins()
        print(" ".join(by_pin[p].lower() for p in outs))
        for k, line in enumerate(lines[1:], 2):
            line = line.strip()
            if not line:
                continue
            if len(line) != len(pins) or set(line) - set("01"):
                raise Broken("stimulus line %d: %d characters 0 or 1 expected" % (k, len(pins)))
            shown = dev.step({p: int(c) for p, c in zip(pins, line)})
            print("".join(shown[p] for p in outs))
    except (Broken, KeyError, ValueError, IndexError) as e:
        sys.stderr.write("fusesim: %s: %s\n" % (args[0], e))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
