#!/usr/bin/env python3
"""The FPGA block of devices.dat is what the description gives; a changed
block fails --check, and a description whose data could not hold is refused
with the reason."""

import contextlib
import io
import os
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TOOL = os.path.dirname(HERE)
DATA = os.path.join(os.environ.get("ZYRA_SOURCE_DIR", os.path.join(TOOL, "..", "..")), "data")
sys.path.insert(0, TOOL)
import gen_fpgadev  # noqa: E402

# (text of fpga.dev, replacement, what the generator must say)
DAMAGE = [
    ("pins p3x12 pl68 clock 2 35", "pins p3x12 pl68 clock 2 69", "family k837: pl68 has no pins 69"),
    ("pins p3x12 cg68 clock A6 L7", "pins p3x12 cg68 clock A6 L8", "cg68 has no pins l8"),
    ("pins tg75 pf144 clock 18 68", "pins tg75 pf144 clock 18 69",
     "family k83550: letter A: its packages have other dedicated pins"),
    ("pins p3x12 pl44 clock 2 24", "pins p3x12 pl44 clock 2 24 4 5 6 7 8", "at most 6 clock"),
    ("package cg245 245 grid A..V 1..18 rings 5", "package cg245 245 grid A..V 1..18 rings 4",
     "package cg245: 224 positions for 245 pins"),
    ("  letter Y pl44\n", "  letter Y pl45\n", "family k836p: no package pl45"),
    ("  letter A pf100\n", "  letter A pf100\n  letter A pf144\n", "letter A twice"),
    ("name K837 stem KV2K837", "name K837 stem KV2K-837", "family k837: KV2K-837 gives order codes like"),
    ("family k836 group p3x12 speeds 0 temperatures C", "family k836 group p3x12 speeds 10 temperatures C",
     "family k836: a speed grade is one digit"),
    ("  name K838A stem KV2K838A", "  name K837 stem KV2K837", "sections named twice: k837"),
]

failures = 0


def fail(text):
    global failures
    failures += 1
    print("FAIL: " + text)


def run(args):
    out = io.StringIO()
    with contextlib.redirect_stdout(out), contextlib.redirect_stderr(out):
        status = gen_fpgadev.main(["gen_fpgadev.py"] + args)
    return status, out.getvalue()


rc, out = run(["--check", "--data", DATA])
if rc != 0:
    fail("devices.dat is not what the description gives:\n" + out)

with tempfile.TemporaryDirectory() as tmp:
    shutil.copy(os.path.join(DATA, "devices.dat"), tmp)
    dat = os.path.join(tmp, "devices.dat")
    with open(dat) as f:
        text = f.read()
    with open(dat, "w") as f:
        f.write(text.replace("j: 2 35\n", "j: 2 36\n", 1))
    rc, out = run(["--check", "--data", tmp])
    if rc != 1 or "not what the description gives" not in out:
        fail("--check misses a changed pin line: status %d %s" % (rc, out))
    rc, out = run(["--data", tmp])
    with open(dat) as f:
        if rc != 0 or f.read() != text:
            fail("the generator does not write the block back whole")

    with open(os.path.join(TOOL, "fpga.dev")) as f:
        description = f.read()
    for old, new, expected in DAMAGE:
        if old not in description:
            fail("fpga.dev no longer holds '%s'" % old)
            continue
        path = os.path.join(tmp, "damaged.dev")
        with open(path, "w") as f:
            f.write(description.replace(old, new, 1))
        rc, out = run(["--check", "--data", tmp, path])
        if rc != 1 or expected not in out:
            fail("'%s': expected '%s', got status %d: %s" % (new, expected, rc, out))

print("%d passed, %d failed" % (3 + len(DAMAGE) - failures, failures))
sys.exit(1 if failures else 0)
