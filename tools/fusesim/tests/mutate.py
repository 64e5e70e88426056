#!/usr/bin/env python3
"""mutate.py: a JEDEC file of an 82x device changed in one place, for the
tests of the simulation proof.

    mutate.py row DATA IN.jed OUT.jed NAME    one literal less (the first) in the
                                              first row of the macrocell of pin NAME
    mutate.py banks DATA IN.jed OUT.jed NAME  the preset and reset rows of the
                                              block of pin NAME's macrocell
                                              exchanged (it must select both)
    mutate.py latch DATA IN.jed OUT.jed NAME  the D register of pin NAME's
                                              macrocell made a latch (its
                                              clock its gate)
    mutate.py register DATA IN.jed OUT.jed NAME  the latch of pin NAME's
                                              macrocell made a D register
    mutate.py narrow DATA IN.jed OUT.jed NAME the reset row of the block of
                                              pin NAME's macrocell (which
                                              must select it) with one input
                                              pin's literal more

OUT.jed is a sound JEDEC file (L fields, both checksums) with the notes of
IN.jed. Prints what it changed; exit 1 when there is nothing to change.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
import fusesim  # noqa: E402


def write_jedec(path, count, fuses, notes):
    body = "\x02*\r\nQF%d*\r\nF0*\r\n" % count
    body += "".join("N%s*\r\n" % n for n in notes)
    for at in range(0, count, 64):
        body += "L%05d %s*\r\n" % (at, "".join(str(b) for b in fuses[at:at + 64]))
    words = [sum(fuses[k + b] << b for b in range(8) if k + b < count) for k in range(0, count, 8)]
    body += "C%04X*\r\n\x03" % (sum(words) % 65536)
    data = body.encode("latin-1")
    with open(path, "wb") as f:
        f.write(data + b"%04X\r\n" % (sum(data) % 65536))


def main(argv):
    if len(argv) != 6 or argv[1] not in ("row", "banks", "latch", "register", "narrow"):
        sys.stderr.write(__doc__)
        return 2
    kind, data, src, dst, name = argv[1:]
    dev = fusesim.Device(src, data)
    fuses = list(dev.fuses)
    text = open(src, "rb").read().decode("latin-1")
    notes = [f.strip(" \t\r\n\x02")[1:] for f in text.split("*") if f.strip(" \t\r\n\x02").startswith("NOTE")]
    for p in dev.output_pins():
        if p != dev.names.get(name.upper()):
            continue
        cell = dev.cells[p]
        block = dev.labs[cell.lab]
        if kind == "row":
            for slot in cell.slots:
                at = block["rows_at"] + slot * block["width"]
                row = fuses[at:at + block["width"]]
                if 0 in row and 1 in row:
                    j = row.index(0)
                    fuses[at + j] = 1
                    print("pin %d: row of slot %d without column %d" % (p, slot, j))
                    write_jedec(dst, len(fuses), fuses, notes)
                    return 0
        elif kind in ("latch", "register"):
            was, to = ("D", "LAT") if kind == "latch" else ("LAT", "D")
            if cell.kind != was:
                continue
            at = dev.fuse_at[("REG2", p)]
            code = format(["COMB", "D", "T", "LAT"].index(to), "02b")
            fuses[at:at + 2] = [int(c) for c in code]
            print("pin %d: %s made %s" % (p, was, to))
            write_jedec(dst, len(fuses), fuses, notes)
            return 0
        elif kind == "narrow":
            if not cell.reset:
                continue
            at, w = block["bank_at"][block["ar"]], block["width"]
            row, cols = fuses[at:at + w], block["pt"]
            used = {cols[j] for j in range(w) if row[j] == 0}
            for j in range(w):
                i = block["pim"].index(abs(cols[j]))
                sel, inputs = block["mux"][i], block["mux_inputs"][i]
                source = inputs[sel] if sel is not None and sel < len(inputs) else None
                # A literal of an input pin that the row does not take
                # either way (not the pin of the macrocell itself).
                if row[j] == 1 and source is not None and source > 0 and source != p and \
                        source in dev.names.values() and cols[j] not in used and -cols[j] not in used:
                    fuses[at + j] = 0
                    pin = next(n for n, v in dev.names.items() if v == source)
                    print("pin %d: block %d's reset row and %s%s" % (p, cell.lab, "" if cols[j] > 0 else "not ", pin))
                    write_jedec(dst, len(fuses), fuses, notes)
                    return 0
        elif cell.preset and cell.reset:
            ap, ar = block["bank_at"][block["ap"]], block["bank_at"][block["ar"]]
            w = block["width"]
            fuses[ap:ap + w], fuses[ar:ar + w] = fuses[ar:ar + w], fuses[ap:ap + w]
            print("pin %d: block %d's preset and reset rows exchanged" % (p, cell.lab))
            write_jedec(dst, len(fuses), fuses, notes)
            return 0
    print("nothing to change")
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
