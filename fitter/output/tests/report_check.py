"""The placement pages of devplace's report on small fixtures: the
product-term map of each LAB with its totals, the control signals, the
package drawings (PLCC and two-column), the pin table and the macrocell
utilization. The expected texts are written from the report's format, times
masked."""
import os
import re
import subprocess
import sys
import tempfile

import steps
from tally import check, summary

SRC = os.environ["ZYRA_SOURCE_DIR"]
DATA = os.path.join(SRC, "data")

# Two LABs of the K826 in its PLCC package: LAB A one fixed output of one
# term, LAB B a registered output of four terms with a name of 20
# characters, clocked from pin 1.
PLCC = """#$ DEVICE K826
#$ PACKAGE KV2K826-143JC
#$ PINS 6 clk:1 a:2 b:3 c:4 abcdefghijklmnopqrst:30 y:21
.i 4
.o 3
.ilb clk a b c
.ob abcdefghijklmnopqrst.d abcdefghijklmnopqrst.c y
.p 6
-11- 100
-0-1 100
--01 100
-1-0 100
1--- 010
-1-- 001
.e
"""
# Four LABs of the K827 (two-column drawings): LAB C holds only an input.
DIP = """#$ DEVICE K827
#$ PINS 4 a:2 b:3 y:7 d:44
.i 3
.o 1
.ilb a b d
.ob y
.p 1
111 1
.e
"""
# The K820 in its package with a pin grid: pins are named by their labels,
# and the pin table shows them.
GRID = """#$ DEVICE K820
#$ PACKAGE KV2K820-83GC
#$ PINS 3 a:A2 b:A3 y:C6
.i 2
.o 1
.ilb a b
.ob y
.p 1
11 1
.e
"""




def report(work, name, text):
    pla = os.path.join(work, name + ".pla")
    open(pla, "w").write(text)
    r = steps.run(["devplace", pla, "-path", DATA, "-silent", "-NoJEDEC", "-rpt", name + ".rpt"], 60, cwd=work,
                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    check(r.returncode == 0, f"{name}: status {r.returncode}")
    text = open(os.path.join(work, name + ".rpt"), errors="replace").read()
    return re.sub(r"\d\d:\d\d:\d\d", "T", text)


def page(text, lab):
    """The page of one LAB, up to the next separator."""
    start = text.find(f"LOGIC BLOCK {lab} PLACEMENT   (T)\n\n")
    check(start >= 0, f"no page of LAB {lab}")
    return text[start:text.find("-" * 76, start)]


def has(text, part, what):
    check(part in text, f"{what}: missing {part!r}")


def map_rows(p):
    """(macrocell head, slot row) of the 16 macrocells of a page's map."""
    lines = p.splitlines()
    rule = "_" * 80
    first = lines.index(rule, lines.index(rule) + 1) + 1
    rows = lines[first:first + 32]
    return list(zip(rows[0::2], rows[1::2]))


def main():
    with tempfile.TemporaryDirectory() as work:
        text = report(work, "plcc", PLCC)
        a, b = page(text, "A"), page(text, "B")
        has(a, "\n" + "_" * 80 + "\n" + " " * 10 + "".join(str(d) * 10 for d in range(1, 8)) + "\n" +
            "0123456789" * 8 + "\n" + "_" * 80 + "\n", "map head")
        rows = map_rows(a)
        fixed = [r for r in rows if r[0].endswith(">|y")]
        check(len(fixed) == 1 and fixed[0][1].count("X") == 1 and set(fixed[0][1]) <= set(".+X"),
              f"LAB A: the fixed output's row {fixed}")
        check(all(h.endswith("|UNUSED") and set(s) <= set(".+") and s.count("+") == 16
                  for h, s in rows if h not in [f[0] for f in fixed]), "LAB A: the other rows")
        has(a, "Total count of outputs placed        =  1 \n"
               "Total count of unique Product Terms  =  1 \n"
               "Total Product Terms to be assigned   =  1 \n"
               "Max Product Terms used / available   =   1 /  80   = 1.25 %\n\n", "LAB A totals")
        has(b, "Max Product Terms used / available   =   4 /  80   = 5.0  %\n\n", "LAB B totals")
        check(sum(s.count("X") for _, s in map_rows(b)) == 4, "LAB B: four placed terms")
        has(b, "\nControl Signals for Logic Block B\n---------------------------------\n"
               "CLK pin   1 : clk\nCLK pin  23 : <not used>\n", "LAB B control signals")
        has(a, "CLK pin   1 : <not used>\nCLK pin  23 : <not used>\nPRESET      : <not used>\n"
               "RESET       : <not used>\nOE 0        : <not used>\nOE 1        : <not used>\n"
               "OE 2        : <not used>\nOE 3        : <not used>\n\n", "LAB A control signals")
        # The PLCC drawing: eleven pins a side, the long name cut to 12 and "..".
        pad = " " * 20
        has(a, pad + "Device:  K826\n" + pad + "Package: KV2K826-143JC\n\n", "PLCC head")
        has(a, pad + "_" * 36 + "\n" + pad + "| 6  5  4  3  2  1  44 43 42 41 40 |\n", "PLCC top")
        has(a, "             unused_|16                              30|_abcdefghijkl..\n", "PLCC long name")
        has(a, "                GND_|17                              29|_unused        \n", "PLCC last row")
        has(a, pad + "| 18 19 20 21 22 23 24 25 26 27 28 |\n", "PLCC bottom")
        check("abcdefghijklm" not in a[a.find("Device:  K826"):], "PLCC: the long name uncut")
        # The bottom names run downwards: pin 21 holds y, pin 28 VCC.
        has(a, " " + pad + " u  u  u  y  u  u  u  u  u  u  V \n", "PLCC bottom names")
        has(a, "\n                 " + "    Description        Used     Max\n", "utilization head")
        # The device page: the pin table, supply pins left out of the
        # package's table.
        device = text[text.rfind("DESIGN SIGNAL PLACEMENT    (T)"):]
        has(device, "\n" + " " * 15 + "  21  :  y\n", "pin table")
        has(device, "\n" + " " * 15 + "  30  :  abcdefghijklmnopqrst\n", "pin table long name")
        check("  :  VCC" not in device and " 6  :" not in device, "pin table: supply pins of the package")

        text = report(work, "dip", DIP)
        c = page(text, "C")
        rows = map_rows(c)
        check(sum(h.endswith("|[i/p]") for h, _ in rows) == 1 and
              sum(h.endswith("|UNUSED") for h, _ in rows) == 15 and
              all(set(s) <= set(".+") for _, s in rows), "LAB C: an input and 15 unused macrocells")
        has(c, "Total count of outputs placed        =  0 \n"
               "Total count of unique Product Terms  =  0 \n"
               "Total Product Terms to be assigned   =  0 \n"
               "Max Product Terms used / available   =   0 /  80   = 0.0  %\n\n", "LAB C totals")
        has(c, "\n\n" + " " * 30 + "Logic Block C\n" + " " * 17 + "_" * 44 + "\n", "DIP title and frame")
        has(c, "              d =| 44|                                  | 50|* not used       \n", "DIP pin row")
        has(c, "                 |   |* not used:77        not used:79 *|   |                 \n", "DIP node row")
        has(c, " " * 17 + "| I/O Macrocells     |    1  |   12  |\n", "LAB C utilization")
        has(c, " " * 17 + "| PIM Input Connects |    0  |   30  |\n", "LAB C interconnect")
        has(c, " " * 41 + "1  /   46   = 2   %\n", "LAB C sum")
        device = text[text.rfind("DESIGN SIGNAL PLACEMENT    (T)"):]
        has(device, "\nDevice:  K827\n\n" + " " * 15 + "   1  :  Not Used\n" + " " * 15 + "   2  :  a\n",
            "pin table without a package")

        text = report(work, "grid", GRID)
        device = text[text.rfind("DESIGN SIGNAL PLACEMENT    (T)"):]
        has(device, "\nDevice:  K820\nPackage: KV2K820-83GC\n\n" + " " * 15 + "  A1  :  Not Used\n" + " " * 15 +
            "  A2  :  a\n" + " " * 15 + "  A3  :  b\n", "pin table of the grid package")
        has(device, "\n" + " " * 15 + "  C6  :  y\n", "pin table: a grid label")
        check("  A6  :" not in device, "pin table: the grid's supply pin")
    return summary()


if __name__ == "__main__":
    sys.exit(main())
