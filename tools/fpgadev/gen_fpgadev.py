#!/usr/bin/env python3
"""Writes the FPGA device sections of devices.dat from their one description.

    gen_fpgadev.py [--check] [--data DIR] [DESCRIPTION]

DESCRIPTION defaults to fpga.dev beside this script, DIR to the data/ folder
of the source tree. The generator replaces the generated FPGA block of
DIR/devices.dat (the rest of the file is written by hand or by
tools/k82x/gen_k82x.py). With --check nothing is written and the status is 1
when the block differs from what the description gives. README.md beside
this script describes the description and what the generator derives.
"""

import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "k82x"))

from gen_k82x import DescriptionError as BlockError  # noqa: E402
from gen_k82x import description_lines, generator_args, replace_block, wrap  # noqa: E402

BLOCK_START = "# The FPGA devices of vhsyn's netlist back end."
BLOCK_END = "# End of the generated FPGA block."
SKIPPED_ROWS = "IOQSXZ"
MAX_SPECIAL_PINS = 6  # vhsyn keeps the first six of a list


class DescriptionError(Exception):
    pass


class Package:
    def __init__(self, name, pins, grid=None):
        self.name, self.pins = name, pins
        self.labels = self.lay_out(grid)

    def lay_out(self, grid):
        """Pin number -> label: the pin number itself, or on a grid the
        positions within the rings, row by row."""
        if grid is None:
            return {p: str(p) for p in range(1, self.pins + 1)}
        (first, last), (c0, c1), rings = grid
        rows = [chr(r) for r in range(ord(first), ord(last) + 1) if chr(r) not in SKIPPED_ROWS]
        cols = list(range(c0, c1 + 1))
        positions = []
        for i, row in enumerate(rows):
            for j, col in enumerate(cols):
                edge = min(i, j, len(rows) - 1 - i, len(cols) - 1 - j)
                if rings is None or edge < rings:
                    positions.append("%s%d" % (row, col))
        if len(positions) < self.pins:
            raise DescriptionError("package %s: %d positions for %d pins" % (self.name, len(positions), self.pins))
        return {p: positions[p - 1] for p in range(1, self.pins + 1)}


class Family:
    def __init__(self, token, group):
        self.token, self.group = token.lower(), group
        self.speeds, self.temperatures = [], []
        self.names = []  # (name, stem)
        self.letters = []  # (letter, [package names])


def pair_values(words, keys, where):
    """key value... pairs of a line, each key once, the values up to the next key."""
    out, key = {}, None
    for w in words:
        if w in keys:
            key = w
            if key in out:
                raise DescriptionError("%s: %s twice" % (where, key))
            out[key] = []
        elif key is None:
            raise DescriptionError("%s: %s before a keyword" % (where, w))
        else:
            out[key].append(w)
    return out


def span(text, where, letters=False):
    """A range a..b of numbers, or of capital letters."""
    parts = text.split("..")
    if len(parts) != 2 or not all(re.fullmatch("[A-Z]" if letters else "[0-9]+", p) for p in parts) or \
            (parts[0] > parts[1] if letters else int(parts[0]) > int(parts[1])):
        raise DescriptionError("%s: not a range: %s" % (where, text))
    return tuple(parts) if letters else (int(parts[0]), int(parts[1]))


def read_description(path):
    packages, pins, families = {}, {}, []
    family = None
    for where, key, values in description_lines(path):
        try:
            if key == "package":
                grid = None
                if len(values) > 2:
                    if values[2] != "grid" or len(values) not in (5, 7) or \
                            (len(values) == 7 and values[5] != "rings"):
                        raise DescriptionError("%s: package NAME PINS [grid A..B 1..N [rings R]]" % where)
                    grid = (span(values[3], where, True), span(values[4], where),
                            int(values[6]) if len(values) == 7 else None)
                packages[values[0]] = Package(values[0], int(values[1]), grid)
            elif key == "pins":
                group, package = values[0], values[1]
                kv = pair_values(values[2:], ("clock", "drive"), where)
                if set(kv) != {"clock", "drive"} or not kv["clock"] or not kv["drive"]:
                    raise DescriptionError("%s: pins GROUP PACKAGE clock PIN... drive PIN..." % where)
                if (group, package) in pins:
                    raise DescriptionError("%s: pins of %s in %s twice" % (where, group, package))
                pins[(group, package)] = ([p.lower() for p in kv["clock"]], [p.lower() for p in kv["drive"]])
            elif key == "family":
                kv = pair_values(values[1:], ("group", "speeds", "temperatures"), where)
                if set(kv) != {"group", "speeds", "temperatures"} or len(kv["group"]) != 1:
                    raise DescriptionError("%s: family TOKEN group G speeds S... temperatures T..." % where)
                family = Family(values[0], kv["group"][0])
                family.speeds, family.temperatures = kv["speeds"], kv["temperatures"]
                families.append(family)
            elif key in ("name", "letter"):
                if family is None:
                    raise DescriptionError("%s: %s outside a family" % (where, key))
                if key == "name":
                    if len(values) != 3 or values[1] != "stem":
                        raise DescriptionError("%s: name NAME stem STEM" % where)
                    family.names.append((values[0], values[2]))
                else:
                    if len(values) < 2 or len(values[0]) != 1:
                        raise DescriptionError("%s: letter L PACKAGE..." % where)
                    family.letters.append((values[0].upper(), values[1:]))
            else:
                raise DescriptionError("%s: unknown line %s" % (where, key))
        except (IndexError, ValueError):
            raise DescriptionError("%s: malformed line" % where)
    sections = []
    for family in families:
        check_family(family, packages, pins)
        sections += {family.token} | {name.lower() for name, _ in family.names}
    twice = sorted({s for s in sections if sections.count(s) > 1})
    if twice:
        raise DescriptionError("sections named twice: %s" % " ".join(twice))
    return packages, pins, families


def check_family(family, packages, pins):
    where = "family " + family.token
    if not family.names or not family.letters or not family.speeds or not family.temperatures:
        raise DescriptionError("%s: names, letters, speeds and temperatures" % where)
    if any(not re.fullmatch(r"[0-9]", s) for s in family.speeds):
        raise DescriptionError("%s: a speed grade is one digit" % where)
    if any(not re.fullmatch(r"[A-Z]", t) for t in family.temperatures):
        raise DescriptionError("%s: a temperature is one letter" % where)
    seen = set()
    for letter, names in family.letters:
        if letter in seen:
            raise DescriptionError("%s: letter %s twice" % (where, letter))
        seen.add(letter)
        for package in names:
            if package not in packages:
                raise DescriptionError("%s: no package %s" % (where, package))
            if (family.group, package) not in pins:
                raise DescriptionError("%s: no pins of %s in %s" % (where, family.group, package))
        special = {tuple(map(tuple, pins[(family.group, p)])) for p in names}
        if len(special) != 1:
            raise DescriptionError("%s: letter %s: its packages have other dedicated pins" % (where, letter))
        for package in names:
            labels = set(packages[package].labels.values())
            clock, drive = pins[(family.group, package)]
            if len(clock) > MAX_SPECIAL_PINS or len(drive) > MAX_SPECIAL_PINS:
                raise DescriptionError("%s: at most %d clock and %d high-drive pins" %
                                       (where, MAX_SPECIAL_PINS, MAX_SPECIAL_PINS))
            missing = [p for p in clock + drive if p not in {l.lower() for l in labels}]
            if missing:
                raise DescriptionError("%s: %s has no pins %s" % (where, package, " ".join(missing)))
    for name, stem in family.names:
        for letter, names in family.letters:
            for package in names:
                code = order_stem(stem, packages[package]) + "-0" + letter + "C"
                if not re.fullmatch(r"[A-Za-z0-9]+-[0-9][A-Z][A-Z]", code):
                    raise DescriptionError("%s: %s gives order codes like %s" % (where, stem, code))


def order_stem(stem, package):
    return stem.replace("{pins}", str(package.pins))


def letter_labels(family, packages, letter_packages):
    """The labels of a letter's line: those of its largest package (the
    smaller ones of the letter label the same pins alike)."""
    biggest = max((packages[p] for p in letter_packages), key=lambda p: p.pins)
    for p in letter_packages:
        small = packages[p].labels
        if any(biggest.labels[n] != small[n] for n in small):
            raise DescriptionError("family %s: packages %s label pins apart" %
                                   (family.token, " ".join(letter_packages)))
    return biggest.labels


# ---------------------------------------------------------------- writing
def order_codes(family, stem, packages):
    out = []
    for letter, names in family.letters:
        for package in names:
            for speed in family.speeds:
                for temperature in family.temperatures:
                    code = "%s-%s%s%s" % (order_stem(stem, packages[package]), speed, letter, temperature)
                    out.append(code.lower())
    return out


def name_blocks(family, stem, packages):
    out = ["begin ordercode"] + order_codes(family, stem, packages) + ["end ordercode", "begin pinout"]
    for letter, names in family.letters:
        labels = letter_labels(family, packages, names)
        words = ["%d:%s" % (p, labels[p].lower()) for p in sorted(labels)]
        wrapped = wrap(words, "   ")
        out += ["%s: %s" % (letter.lower(), wrapped[0].strip())] + wrapped[1:]
    return out + ["end pinout"]


def family_sections(family, packages, pins):
    out = []
    names = {name.lower(): stem for name, stem in family.names}
    order = [family.token] + [n for n in names if n != family.token]
    for section in order:
        what = ", ".join("%s %s" % (l, "/".join(p)) for l, p in family.letters)
        if section == family.token:
            out.append("# %s: dedicated pins of the %s dies by package letter (%s)%s" %
                       (section.upper(), family.group, what, "," if section in names else "."))
            if section in names:
                out.append("# its order codes and pin labels.")
        else:
            out.append("# %s: order codes and pin labels (dedicated pins: %s)." % (section.upper(), family.token))
        out.append("#section %s" % section)
        if section == family.token:
            for block, index in (("clock_pins", 0), ("high_drive_pins", 1)):
                out.append("begin %s" % block)
                for letter, names_of_letter in family.letters:
                    out.append("%s: %s" % (letter.lower(), " ".join(pins[(family.group, names_of_letter[0])][index])))
                out.append("end %s" % block)
        if section in names:
            out += name_blocks(family, names[section], packages)
        out += ["#end %s" % section, ""]
    return out


def fpga_block(packages, pins, families):
    out = [BLOCK_START + " Written by",
           "# tools/fpgadev/gen_fpgadev.py from tools/fpgadev/fpga.dev: change the",
           "# description and run the generator instead of editing the lines from",
           "# here to the end of the block.",
           "#   clock_pins, high_drive_pins: per package letter the dedicated pins,",
           "#   in the family's section (the family token of the device).",
           "#   ordercode: the parts of the name; pinout: per package letter, pin",
           "#   number:label pairs of the package.",
           ""]
    for family in families:
        out += family_sections(family, packages, pins)
    return out + [BLOCK_END]


def main(argv):
    parsed = generator_args(argv, HERE, os.path.join(HERE, "fpga.dev"), __doc__)
    if parsed is None:
        return 2
    check, data, description = parsed
    path = os.path.join(data, "devices.dat")
    try:
        block = fpga_block(*read_description(description))
        with open(path) as f:
            old = f.read()
        new = replace_block(old, block, BLOCK_START, BLOCK_END, "devices.dat")
    except (DescriptionError, BlockError, OSError) as e:
        print("gen_fpgadev: %s" % e, file=sys.stderr)
        return 1
    if new == old:
        return 0
    if check:
        print("gen_fpgadev: devices.dat is not what the description gives", file=sys.stderr)
        return 1
    with open(path, "w") as f:
        f.write(new)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
