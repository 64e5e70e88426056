"""Registers whose resets, presets and output enables come from product rows
that they share with each other, floating among the logic blocks of every
device: each fit that devplace reports is proven by berkeley-abc (the JEDEC
file decoded against the design), drives no pin with a node, reads back from
its -pin listing to the same fuse map and fits again from its pins alone,
proven too; a design that does not fit ends with status 1, an error and no
JEDEC file.
"""
import os
import random
import shutil
import sys
import tempfile

SRC = os.environ["ZYRA_SOURCE_DIR"]
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import jedec_check  # noqa: E402
from jedec_check import devplace, sh, to_prove  # noqa: E402
from tally import check, summary  # noqa: E402

LABS = {"K820": 2, "K826": 2, "K827": 4, "K828": 8}


def generate(rng, device):
    """Floating registers and combinational outputs over ten inputs; every
    asynchronous reset, preset and output enable is one of a few product
    rows, so that one row serves the resets of some registers and the
    enables of others, in whichever blocks they land."""
    inputs = ["i%d" % k for k in range(10)]
    labs = LABS[device]
    n = rng.randint(5 * labs, 7 * labs) if labs > 2 else rng.randint(8, 14)
    controls = []
    while len(controls) < rng.randint(2, 4):
        term = {v: rng.randint(0, 1) for v in rng.sample(range(6, 10), rng.randint(1, 2))}
        if term not in controls:
            controls.append(term)
    # No more preset/reset pairs than the device has blocks, one of them
    # neither.
    pairs = [(None, None)]
    while len(pairs) < min(labs, 3):
        pair = (rng.choice([None] + controls), rng.choice(controls))
        if pair not in pairs:
            pairs.append(pair)
    pool = [{v: rng.randint(0, 1) for v in rng.sample(range(6), rng.randint(1, 3))} for _ in range(2 * n)]
    cols, terms = [], []
    pins, nodes = [], []
    for o in range(n):
        name = "y%d" % o
        pin = rng.random() < 0.7
        (pins if pin else nodes).append(name)
        registered = rng.random() < 0.75
        cols.append(name + (".d" if registered else ""))
        terms.append(rng.sample(pool, rng.randint(1, 3)))
        if registered:
            cols.append(name + ".c")
            terms.append([{10: 1}])
            preset, reset = rng.choice(pairs)
            for suffix, term in ((".ar", reset), (".ap", preset)):
                if term:
                    cols.append(name + suffix)
                    terms.append([term])
        if pin and rng.random() < 0.5:
            cols.append(name + ".oe")
            terms.append([rng.choice(controls)])
    ilb = inputs + ["clk"]
    rows, order = {}, []
    for c, ts in enumerate(terms):
        for t in ts:
            cube = "".join(str(t[i]) if i in t else "-" for i in range(len(ilb)))
            if cube not in rows:
                rows[cube] = ["0"] * len(cols)
                order.append(cube)
            rows[cube][c] = "1"
    lines = ["#$ DEVICE " + device, "#$ PINS %d %s" % (len(inputs) + 1 + len(pins), " ".join(ilb + pins))]
    if nodes:
        lines.append("#$ NODES %d %s" % (len(nodes), " ".join(nodes)))
    lines += [".i %d" % len(ilb), ".o %d" % len(cols), ".ilb " + " ".join(ilb), ".ob " + " ".join(cols),
              ".p %d" % len(order)]
    lines += ["%s %s" % (cube, "".join(rows[cube])) for cube in order]
    return "\n".join(lines + [".e"]) + "\n"


def main():
    work = tempfile.mkdtemp()
    jobs = []
    try:
        rng = random.Random(97)
        fitted = refused = 0
        for device in LABS:
            for k in range(6):
                pla = "%s_%d.pla" % (device, k)
                stem = pla[:-4]
                with open(os.path.join(work, pla), "w") as f:
                    f.write(generate(rng, device))
                rc = devplace(pla, work, stem + ".jed", ["-pin", "-plc", stem + ".plc"])
                exists = os.path.exists(os.path.join(work, stem + ".jed"))
                with open(os.path.join(work, stem + ".jed.rpt"), errors="replace") as f:
                    said = f.read()
                check(rc in (0, 1), f"{pla}: status {rc}")
                if rc != 0:
                    refused += 1
                    check(not exists and "  Error: " in said, f"{pla}: refused without an error, or with a JEDEC file")
                    continue
                fitted += 1
                to_prove(stem + ".jed", work, stem, pla, jobs)
                with open(os.path.join(work, stem + ".plc")) as f:
                    first = f.read()
                rc = devplace(pla, work, "rb_" + stem + ".jed", ["-pin", "-plc", stem + ".plc"])
                with open(os.path.join(work, stem + ".jed"), "rb") as f:
                    a = f.read()
                with open(os.path.join(work, "rb_" + stem + ".jed"), "rb") as f:
                    b = f.read() if rc == 0 else b"\x02"
                check(rc == 0 and a[a.index(b"\x02"):] == b[b.index(b"\x02"):],
                      f"{pla}: the read-back (status {rc}) wrote another fuse map")
                with open(os.path.join(work, stem + "_pins.plc"), "w") as f:
                    f.write(first.split("#$ NODES")[0].split("#$ PINFB")[0])
                rc = devplace(pla, work, "pins_" + stem + ".jed", ["-pin", "-plc", stem + "_pins.plc"])
                check(rc == 0, f"{pla} refitted from its pins alone: status {rc}")
                if rc == 0:
                    to_prove("pins_" + stem + ".jed", work, "pins_" + stem, pla, jobs)
        # The rows shared among the controls still let most designs fit.
        check(fitted >= 16, f"only {fitted} of {fitted + refused} designs fitted")
        with open(os.path.join(work, "jobs.txt"), "w") as f:
            for stem, a, b in jobs:
                f.write(f"{stem}\t{a}\t{b}\n")
        r = sh(["placec", "--batch", "jobs.txt", "--path", jedec_check.DATA], work, cpu=1200)
        out = r.stdout.decode("latin-1").splitlines()
        for stem, _, _ in jobs:
            check(f"{stem} equivalent" in out,
                  f"{stem}: not proven equivalent: " + " ".join(l for l in out if l.startswith(stem + " ")))
    finally:
        if os.environ.get("ZYRA_KEEP"):
            print(work)
        else:
            shutil.rmtree(work)
    return summary()


if __name__ == "__main__":
    sys.exit(main())
