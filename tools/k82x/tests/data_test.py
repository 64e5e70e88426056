#!/usr/bin/env python3
"""The 82x data files: the generator reproduces them from the description,
the checker accepts them, and each damaged copy below breaks the rule it
names (the checker is only as good as the faults it catches)."""

import contextlib
import io
import os
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TOOL = os.path.dirname(HERE)
DATA = os.path.join(os.environ.get("ZYRA_SOURCE_DIR", os.path.join(TOOL, "..", "..")), "data")
FILES = ("pld.opt", "k82x.fit", "k82x.drc", "k82x.phy", "devices.dat")

# (file, text, replacement, what the checker must say)
DAMAGE = [
    ("k82x.drc", "$DEVICE K826 44 70", "$DEVICE K826 44 71", "pld.opt gives 44 pins and 70 nodes, k82x.drc 44 and 71"),
    ("k82x.fit", "! MCELLPOS 16 7 8 9", "! MCELLPOS 15 8 9", "MCELLPOS has 15 distinct entries"),
    ("k82x.fit", "! IO_MC# 15", "! IO_MC# 14", "IO_MC# 14 and BURIED_MC# 1 do not match MCELLPOS"),
    ("k82x.fit", "! BANK_OE# 4 3 4 5 6 ;", "! BANK_OE# 3 3 4 5 ;", "BANK_OE# has 3 banks"),
    ("k82x.fit", "! BANK_OE# 4 3 4 5 6 ;", "! BANK_OE# 4 3 4 5 50 ;", "bank number 50"),
    ("k82x.fit", "! BANK_OE# 4 9 10 11 12 ;", "! BANK_OE# 4 9 10 11 6 ;", "two blocks share a bank number"),
    ("k82x.fit", "   46 29 30 31", "   46 7 30 31", "B 7 belongs to blocks [1, 2]"),
    ("k82x.fit", "   B B B B B B B B B B B B B B B N F F F F", "   I B B B B B B B B B B B B B B N F F F F",
     "CELL says I for 7, k82x.drc B"),
    ("k82x.drc", "   114 0 0 0 0 0 0 16", "   114 0 0 0 0 0 0 15", "LOGICPT differs between k82x.fit and k82x.drc"),
    ("k82x.fit", "! CLOCKS# 2 1 23 ;", "! CLOCKS# 1 1 ;", "CLOCKS# lacks [23]"),
    ("k82x.fit", "   16 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 ;",
     "   16 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 ;", "PT_ARRAY 1 window is not four whole aligned groups"),
    ("k82x.fit", "   16 0 0 0 0 1 1 1 1 2 2 2 2 3 3 3 3 ;", "   16 0 0 0 0 1 1 1 1 2 2 2 2 3 3 3 2 ;",
     "PT_ARRAY 0 slot 15 shares 0 up 2 down, the windows say 0 and 3"),
    ("k82x.fit", "-> 2 55 63 ", "-> 2 55 103 ", "interconnect input 1 reaches 103, outside PIM#"),
    ("k82x.fit", "   0 -> 4 63 67 71 75", "   4 -> 4 63 67 71 75", "MUX_NC input 4 outside 0..3"),
    ("k82x.fit", "   80 1 2 3 4 5 23", "   80 1 2 3 4 6 23", "PIM_INPUTS has [6] that do not exist and lacks [5]"),
    ("k82x.fit", "! IREG_NODES 8 107 108 109 110 111 112 113 114 ;", "! IREG_NODES 7 107 108 109 110 111 112 113 ;",
     "IREG has 8 pins, IREG_NODES 7 nodes"),
    ("k82x.fit", "! BANK_AP# 1 103", "! BANK_AP# 1 78", "node 78 is both interconnect and bank"),
    ("k82x.drc", "! IDBLREG 10 231 0 0 0 0 232 0 0 0 0 ;", "! IDBLREG 9 231 0 0 0 232 0 0 0 0 ;",
     "IDBLREG has 9 entries for 10 IREG pins"),
    ("k82x.drc", "! IDBLREG 10 231 0 0 0 0 232 0 0 0 0 ;", "! IDBLREG 10 231 0 0 0 0 230 0 0 0 0 ;",
     "IDBLREG names 230, no double-register node"),
    ("k82x.drc", "! IDBLREG 10 231 0 0 0 0 232 0 0 0 0 ;", "! IDBLREG 10 231 0 0 0 0 231 0 0 0 0 ;",
     "DQ 232 is named by no IDBLREG entry"),
    ("k82x.fit", "! NODE_IO 4 47 48 49 50 ;", "! NODE_IO 3 47 48 49 ;", "block 1 FB2_IO and NODE_IO differ in length"),
    ("k82x.phy", "$ K826 9544", "$ K826 9545", "k82x.phy rows hold 9544 fuses, the section says 9545"),
    ("k82x.phy", "09504 : IREG2 2 [", "09504 : IREG2 7 [", "k82x.phy IREG2 7: no input-register pin"),
    ("k82x.phy", "04130 : PT * 1 -> BANK [ 0 ] 1", "04130 : PT * 1 -> BANK [ 0 ] 7",
     "k82x.phy PT * 1 -> BANK [ 0 ] 7: no bank of its block"),
    ("k82x.phy", "04610 : REG2 7 [ COMB | D | T | LAT ]", "04610 : REG2 29 [ COMB | D | T | LAT ]",
     "k82x.phy REG2 29: no macrocell of its block"),
    ("k82x.phy", "OE2 7 [ GND\n   | VCC | BANK 3 | BANK 4 ]", "OE2 7 [ GND\n   | VCC | BANK 5 | BANK 4 ]",
     "k82x.phy OE2 7: banks [5, 4], its half's [3, 4]"),
    ("k82x.phy", "CLK2 7 [ 1 |\n   23 | 0 | 0 ]", "CLK2 7 [ 1 |\n   2 | 0 | 0 ]",
     "k82x.phy CLK2 7: choices ['1', '2', '0', '0'] are not four clock pins"),
    ("k82x.phy", "03840 : K82N_PTM_STEERING", "03841 : K82N_PTM_STEERING", "at 03841, the rows before end at 3840"),
    ("k82x.phy", "MUX_SETTINGS 8 0000 0001 0010 0011 0100 0101 0110 0111",
     "MUX_SETTINGS 7 0000 0001 0010 0011 0100 0101 0110", "multiplexers of 8 inputs, MUX_SETTINGS 7"),
    ("k82x.drc", "! PIN [ 6,28 ] VCC ;", "! PIN [ 6 ] VCC ;", "VCC 28 is named by 0 rules"),
    ("k82x.drc", "! PIN [ 1,23 ] INP [ IP [ PIN ] ] ;", "! PIN [ 1,23,45 ] INP [ IP [ PIN ] ] ;",
     "PIN rule names node 45"),
    ("k82x.drc", "! PIN [ 17,39 ] GND ;", "! PIN [ 17,39 ] INP ;", "GND pin 17 has the rule INP"),
    ("k82x.drc", "! NODE [ 47..114 ] INTERNAL_ONLY ;", "! NODE [ 48..114 ] INTERNAL_ONLY ;",
     "F 47 is named by 0 rules"),
    ("k82x.drc", "AP : BANK [ 1 : VCC", "AP : BANK [ 7 : VCC", "PIN 15 AP BANK [7], its block's [1]"),
    ("k82x.drc", "OE : BANK [ 3,4 :", "OE : BANK [ 5,6 :", "PIN 7 OE BANK [5, 6], its block's [3, 4]"),
    ("k82x.drc", "COMB : PT [ 16 : PRG ]", "COMB : PT [ 17 : PRG ]", "B 7: PT [ 17 ] above its 16 product terms"),
    ("k82x.drc", "CLK : PIN [ 1,-1,23,-23 ]", "CLK : PIN [ 1,-1,2,-2 ]",
     "PIN rule OUT CLK: PIN names [2, -2], no output clock"),
    ("k82x.drc", "AR : BANK [ 0 : VCC", "AR : BANK [ 2 : VCC", "FLOAT rule AR takes banks [2]"),
    ("pld.opt", "PINXREF KV2K826-66JC", "PINXREF KV2K826-67JC", "package KV2K826-67JC selects no delay row of K826"),
    ("pld.opt", "! SIMPLE_SUM_SPLIT 16 ;", "! SIMPLE_SUM_SPLIT 8 ;",
     "pld.opt SIMPLE_SUM_SPLIT [8], a macrocell takes 16 product terms"),
    ("pld.opt", "! Block_PST_RST 1 16 15 ;", "! Block_PST_RST 1 16 0 ;",
     "pld.opt Block_PST_RST [1, 16, 0], the blocks have 16 registers and [15] pins"),
    ("pld.opt", "PINXREF KV2K826-143JC 0 PLCC\n      1:1 2:2 3:3 4:4 5:5 -1:6 7:7",
     "PINXREF KV2K826-143JC 0 PLCC\n      1:1 2:2 3:3 4:4 5:5 -1:7 7:7",
     "package KV2K826-143JC: its supply pins are not k82x.drc's"),
    ("pld.opt", "PINXREF KV2K826-143JC 0 PLCC\n      1:1 2:2 3:3", "PINXREF KV2K826-143JC 0 PLCC\n      1:1 3:3",
     "package KV2K826-143JC: pins [2] have no label"),
    ("k82x.drc", "! PLCC_LEFT 11 7 8 9 10 11 12 13 14 15 16 17 ;", "",
     "PLCC_TOP, PLCC_BOTTOM, PLCC_LEFT and PLCC_RIGHT stand exactly beside a PLCC package"),
    ("k82x.drc", "! PLCC_LEFT 11 7 8 9 10 11 12 13 14 15 16 17 ;", "! PLCC_LEFT 11 7 8 9 10 11 12 13 14 15 16 16 ;",
     "the PLCC sides do not name every pin once"),
    ("k82x.fit", "   32 7 0 0 15 8 0 0 16", "   32 0 7 0 15 8 0 0 16", "block 1 PINOUT puts 7 inside"),
    ("k82x.fit", "   32 7 0 0 15 8 0 0 16", "   32 7 0 0 15 8 0 0 15", "block 1 PINOUT does not hold its macrocells once each"),
    # devices.dat, vhsyn's view of the same devices (the K826 section comes first).
    ("devices.dat", "#section k828", "#section k828x", "K828: devices.dat has no section k828"),
    ("devices.dat", "count: 44", "count: 43", "K826: devices.dat setup gives 43 pins, k82x.drc 44"),
    ("devices.dat", "on: 39 none", "on: 39 in !q buf", "K826: devices.dat pin 39 is in, k82x.drc's GND pin wants none"),
    ("devices.dat", "from: 24 27 in !q !cmi buf ireg", "from: 24 26 in !q !cmi buf ireg",
     "K826: devices.dat pin 27 is in_out, k82x.drc's I pin wants in"),
    ("devices.dat", "from: 24 27 in !q !cmi buf ireg", "from: 24 27 in !q !cmi buf",
     "K826: devices.dat pin 24: an input register in k82x.drc only"),
    ("devices.dat", "global: cmo 1 c", "global: cmo 2 c", "K826: devices.dat global pin 2 of c is no clock pin for it"),
    ("devices.dat", "global_ty: cmo 23 ci idff\n", "", "K826: devices.dat globals distribute ['c']"),
    ("devices.dat", "kv2k826-66jc", "kv2k826-67jc", "K826: devices.dat order codes"),
    ("devices.dat", "j: 1:1 2:2 3:3", "j: 1:1 2:3 3:3", "K826: devices.dat pinout j: pin 2 is '3', package"),
    ("devices.dat", "j: 1:1 2:2 3:3 4:4 5:5 6:6", "j: 1:1 2:2 3:3 4:4 5:5 6:7",
     "K826: devices.dat pinout j: pin 6 is '7', package KV2K826-143JC 'a supply label'"),
]

failures = 0


def fail(text):
    global failures
    failures += 1
    print("FAIL: " + text)


sys.path.insert(0, TOOL)
import check_k82x  # noqa: E402
import gen_k82x  # noqa: E402


def run(args):
    """A tool's main in this process (one interpreter for all the runs)."""
    tool = check_k82x if args[0].endswith("check_k82x.py") else gen_k82x
    out = io.StringIO()
    with contextlib.redirect_stdout(out), contextlib.redirect_stderr(out):
        status = tool.main(args)
    return status, out.getvalue()


def copy_data(where):
    for f in FILES:
        shutil.copy(os.path.join(DATA, f), where)


rc, out = run([os.path.join(TOOL, "check_k82x.py"), DATA])
if rc != 0:
    fail("the checker refuses the data:\n" + out)
rc, out = run([os.path.join(TOOL, "gen_k82x.py"), "--check", "--data", DATA])
if rc != 0:
    fail("the data are not what the description gives:\n" + out)

with tempfile.TemporaryDirectory() as tmp:
    for name, old, new, expected in DAMAGE:
        copy_data(tmp)
        path = os.path.join(tmp, name)
        with open(path) as f:
            text = f.read()
        if old not in text:
            fail("%s no longer holds '%s'" % (name, old))
            continue
        with open(path, "w") as f:
            f.write(text.replace(old, new, 1))
        rc, out = run([os.path.join(TOOL, "check_k82x.py"), tmp])
        if rc != 1 or expected not in out:
            fail("%s with '%s': expected '%s', got status %d:\n%s" % (name, new, expected, rc, out))
        rc, out = run([os.path.join(TOOL, "gen_k82x.py"), "--check", "--data", tmp])
        if rc != 1 or name not in out:
            fail("gen_k82x --check misses the change of %s: %s" % (name, out))

print("%d passed, %d failed" % (2 + 2 * len(DAMAGE) - failures, failures))
sys.exit(1 if failures else 0)
