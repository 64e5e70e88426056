#!/usr/bin/env python3
"""fitsweep: devplace (and eqtune's passes before it) of two builds side by
side, on the fitter's generated designs and on designs that fill every 82x
device, to see that nothing that fitted stops fitting.

    fitsweep.py [--only REGEX] [--jobs N] [--seeds N] [--pla DIR]... OLD-BUILD NEW-BUILD OUT-DIR

Per design and build (and for every PLA file of each --pla DIR): devplace
from no placement (-pin writes the listing), the listing read back whole,
and the design fitted again from its own pins alone; for the designs that
fill a device, eqtune's passes with plashell between them and devplace on
the final PLA as well. --seeds sets how many designs of each device and
shape (3). It prints one line per
design (each build's statuses, whether the JEDEC files match after STX) and
writes them to OUT-DIR/table.txt; every design and its outputs stay in
OUT-DIR/<build>/<design>/.
"""
import os
import random
import re
import shutil
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
os.environ.setdefault("ZYRA_SOURCE_DIR", ROOT)
sys.path.insert(0, os.path.join(ROOT, "fitter", "output", "tests"))
sys.path.insert(0, HERE)

# The sizes of each device: I/O and buried macrocells per block, the
# dedicated input pins, the clock pins and which of them clock the input
# registers.
DEVICES = {
    "K820": dict(labs=2, io=15, buried=1, inputs=[2, 3, 4, 5, 24, 25, 26, 27], clocks=[1, 23], iclocks=[1, 23]),
    "K826": dict(labs=2, io=15, buried=1, inputs=[2, 3, 4, 5, 24, 25, 26, 27], clocks=[1, 23], iclocks=[1, 23]),
    "K827": dict(labs=4, io=12, buried=4, inputs=[2, 3, 4, 5, 6, 36, 37, 38, 39, 40], clocks=[1, 35],
                 iclocks=[1, 35]),
    "K828": dict(labs=8, io=8, buried=8, inputs=[3, 4, 5, 6, 45, 46, 47, 48], clocks=[1, 2, 43, 44],
                 iclocks=[1, 43]),
}

SHAPES = ["dreg", "enable", "latch", "ilatch", "ireg", "logicrst", "banked", "wide", "tff", "mixed", "iclocks", "igates"]


def full_design(device, shape, seed):
    """A design that asks for every macrocell of the device (its I/O
    macrocells as pins, its buried ones as nodes) and every input and clock
    pin, all floating, in one of the shapes."""
    r = random.Random("%s-%s-%d" % (device, shape, seed))
    dv = DEVICES[device]
    nio, nbur = dv["labs"] * dv["io"], dv["labs"] * dv["buried"]
    nclk = len(dv["clocks"])
    ins = ["i%d" % k for k in range(len(dv["inputs"]))]
    clks = ["c%d" % k for k in range(nclk)]
    pins = ["y%d" % k for k in range(nio)]
    nodes = ["n%d" % k for k in range(nbur)]
    outs = pins + nodes
    # Input pins as input registers or latches: their .QI is what the logic
    # reads, and their clock or gate is a clock pin.
    iregs = {}
    if shape in ("ireg", "mixed"):
        for k in r.sample(range(len(ins)), len(ins) // 2):
            iregs[ins[k]] = ("CI", clks[0])
    if shape in ("ilatch", "mixed"):
        for k in r.sample([k for k in range(len(ins)) if ins[k] not in iregs], len(ins) // 3):
            iregs[ins[k]] = (r.choice(["LH", "LE"]), clks[1 if shape == "mixed" else 0])
    # Input registers and latches on two clocks, the latches' gate the
    # second clock pin, with output registers and latches on every clock
    # (iclocks) or the output latches on the input latches' gate (igates).
    if shape in ("iclocks", "igates"):
        ks = r.sample(range(len(ins)), len(ins) * 3 // 4)
        for j, k in enumerate(ks):
            iregs[ins[k]] = ("CI", clks[0]) if j % 2 else (r.choice(["LH", "LE"]), clks[1])
    ilb = [i + ".QI" if i in iregs else i for i in ins] + clks
    # A few feedbacks of registered outputs.
    fb = r.sample(outs, min(len(outs), 12 if shape == "enable" else 6))
    ilb += [o + ".Q" for o in fb]
    data = list(range(len(ins))) + [len(ins) + nclk + k for k in range(len(fb))]
    controls = [{v: r.randint(0, 1)} for v in r.sample(range(len(ins)), 3)] + \
               [{a: r.randint(0, 1), b: r.randint(0, 1)} for a, b in [r.sample(range(len(ins)), 2) for _ in range(2)]]
    # Fewer preset/reset pairs than blocks, so that the registers of one
    # pair can spread over two blocks.
    pairs = [(None, None)] + [(r.choice([None] + controls), r.choice(controls)) for _ in range(max(1, dv["labs"] // 2))]
    cols, terms = [], []

    def term(width):
        return {v: r.randint(0, 1) for v in r.sample(data, width)}

    regs = set(fb)
    for o in outs:
        if shape in ("dreg", "enable", "logicrst", "banked", "tff", "ireg", "ilatch", "mixed", "iclocks",
                     "igates") and r.random() < (0.6 if shape in ("iclocks", "igates") else 0.7):
            regs.add(o)
    for o in outs:
        width = 6 if shape == "wide" else 3
        count = r.randint(8, 14) if shape == "wide" and r.random() < 0.3 else r.randint(1, 4)
        sop = [term(r.randint(1, width)) for _ in range(count)]
        if o not in regs and not (shape in ("latch", "mixed", "iclocks", "igates") and r.random() < 0.5):
            cols.append(o)
            terms.append(sop)
            continue
        latch = o not in regs
        clk = len(ins) + (r.randrange(nclk) if shape in ("mixed", "iclocks") else 0)
        if shape == "igates":
            clk = len(ins) + (1 if o not in regs else r.choice([0, nclk - 1]))
        if shape == "enable" and o + ".Q" in ilb:
            # A register that loads only while its enable is 1.
            en = r.choice(range(len(ins)))
            me = ilb.index(o + ".Q")
            sop = [{**t, en: 1} for t in sop if t.get(en, 1) == 1] + [{en: 0, me: 1}]
        form = "T" if shape == "tff" and r.random() < 0.5 and not latch else "D"
        cols.append("%s.%s" % (o, form))
        terms.append(sop)
        if latch:
            cols.append(o + r.choice([".LH", ".LE"]))
        else:
            cols.append(o + ".C")
        terms.append([{clk: 1}])
        if shape in ("logicrst", "mixed", "banked") and not latch:
            # Logic presets and resets: terms of one or two inputs; banked:
            # shared by the registers of a pair.
            ap, ar = pairs[(pins.index(o) * len(pairs) // len(pins)) if o in pins else
                           (nodes.index(o) * len(pairs) // len(nodes))] if shape == "banked" else r.choice(pairs)
            for suffix, t in ((".AP", ap), (".AR", ar)):
                if t:
                    cols.append(o + suffix)
                    terms.append([t])
        if o in pins and shape in ("mixed", "enable") and r.random() < 0.2:
            cols.append(o + ".OE")
            terms.append([r.choice(controls)])
    for i, (kind, c) in iregs.items():
        cols.append("%s.%s" % (i, kind))
        terms.append([{ilb.index(c): 1}])
    rows, order = {}, []
    for c, ts in enumerate(terms):
        for t in ts:
            cube = "".join(str(t[k]) if k in t else "-" for k in range(len(ilb)))
            if cube not in rows:
                rows[cube] = ["0"] * len(cols)
                order.append(cube)
            rows[cube][c] = "1"
    lines = ["#$ TITLE full %s %s %d" % (device, shape, seed), "#$ DEVICE " + device,
             "#$ PINS %d %s" % (len(ins) + nclk + len(pins), " ".join(ins + clks + pins)),
             "#$ NODES %d %s" % (len(nodes), " ".join(nodes)),
             ".i %d" % len(ilb), ".o %d" % len(cols), ".ilb " + " ".join(ilb), ".ob " + " ".join(cols),
             ".p %d" % len(order)]
    lines += ["%s %s" % (cube, "".join(rows[cube])) for cube in order]
    return "\n".join(lines + [".e"]) + "\n"


def fitter_designs():
    """The designs of the fitter's tests: its fixtures and what its
    generators draw."""
    import fitting_check
    import jedec_check
    import shared_controls_check
    import fitgen
    out = {}
    for folder in [os.path.join(ROOT, "fitter", "tests"), os.path.join(ROOT, "fitter", "output", "tests", "paths")]:
        for f in sorted(os.listdir(folder)):
            if f.endswith(".pla"):
                out["fx_" + f[:-4]] = open(os.path.join(folder, f), encoding="latin-1").read()
    for f in ["comb", "buried", "di", "groups", "optimized"]:
        out["fx_" + f] = open(os.path.join(ROOT, "plamodel", "tests", "fixtures", f + ".pla"), encoding="latin-1").read()
    designs, feedback = jedec_check.fitting_draw(28)
    for (d, k), text in designs.items():
        out["gen_%s_%d" % (d, k)] = text
    for k, text in enumerate(feedback):
        out["gen_feedback_%d" % k] = text
    for seed in (29, 32, 35, 37, 44, 105, 114, 115, 119, 130, 138, 148):
        designs, feedback = jedec_check.fitting_draw(seed)
        for (d, k), text in designs.items():
            if d in ("K827", "K828"):
                out["s%d_%s_%d" % (seed, d, k)] = text
        for k, text in enumerate(feedback):
            out["s%d_feedback_%d" % (seed, k)] = text
    rng = random.Random(97)
    for device in shared_controls_check.LABS:
        for k in range(6):
            out["shared_%s_%d" % (device, k)] = shared_controls_check.generate(rng, device)
    for seed in [1, 2, 3, 5, 6, 9, 10, 12]:
        out["ring_%d" % seed] = jedec_check.k828_ring(seed)
    for seed in [1, 2, 6]:
        out["pair_ring_%d" % seed] = jedec_check.k828_pair_ring(seed)
    for k, shape in enumerate([(52, 18, 54, 6, 24, 18), (71, 21, 77, 5, 23, 13)]):
        out["feedback_k828_%d" % k] = jedec_check.k828_feedback(*shape)
    for n in [64, 96, 100, 116, 124, 128]:
        out["fitgen%d" % n] = fitgen.design(n)
    return out


def run(cmd, cwd, cpu=300, env=None):
    import resource

    def limit():
        resource.setrlimit(resource.RLIMIT_CPU, (cpu, cpu + 10))

    try:
        r = subprocess.run(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, preexec_fn=limit,
                           env=env)
        return r.returncode
    except OSError:
        return -1


def body(path):
    """A JEDEC file after STX (the header names the file and the time)."""
    if not os.path.exists(path):
        return None
    b = open(path, "rb").read()
    return b[b.index(b"\x02"):] if b"\x02" in b else b


def first_error(rpt):
    if not os.path.exists(rpt):
        return ""
    for l in open(rpt, encoding="latin-1"):
        if re.match(r"\s*Error:", l):
            return l.strip()[:160]
    return ""


def fit_three(build, d, pla, tag):
    """devplace from no placement, its listing read back, its pins alone."""
    bin_ = os.path.join(build, "stage", "bin")
    dp = os.path.join(bin_, "devplace")
    res = {}
    for f in os.listdir(d):
        if f.startswith(tag + "."):
            os.remove(os.path.join(d, f))
    rc = run([dp, pla, "-out", tag + ".jed", "-rpt", tag + ".rpt", "-silent", "-pin", "-plc", tag + ".plc",
              "-path", bin_], d)
    res["fit"], res["jed"], res["err"] = rc, body(os.path.join(d, tag + ".jed")), first_error(os.path.join(d, tag + ".rpt"))
    if rc != 0:
        return res
    listing = open(os.path.join(d, tag + ".plc")).read()
    shutil.copy(os.path.join(d, tag + ".plc"), os.path.join(d, tag + ".rb.plc"))
    rc = run([dp, pla, "-out", tag + ".rb.jed", "-rpt", tag + ".rb.rpt", "-silent", "-pin", "-plc", tag + ".rb.plc",
              "-path", bin_], d)
    res["rb"], res["rb_same"] = rc, rc == 0 and body(os.path.join(d, tag + ".rb.jed")) == res["jed"]
    res["rb_err"] = first_error(os.path.join(d, tag + ".rb.rpt"))
    with open(os.path.join(d, tag + ".pins.plc"), "w") as f:
        f.write(listing.split("#$ NODES")[0].split("#$ PINFB")[0])
    rc = run([dp, pla, "-out", tag + ".pins.jed", "-rpt", tag + ".pins.rpt", "-silent", "-pin", "-plc",
              tag + ".pins.plc", "-path", bin_], d)
    res["pins"], res["pins_jed"] = rc, body(os.path.join(d, tag + ".pins.jed"))
    res["pins_err"] = first_error(os.path.join(d, tag + ".pins.rpt"))
    return res


def chain(build, d, name):
    """eqtune's passes with plashell between them: the final PLA's name, or
    None with the failing step."""
    bin_ = os.path.join(build, "stage", "bin")
    tools = os.path.join(build, "tools", "bin")
    # plashell finds its own build's tools along PATH.
    env = dict(os.environ, PATH=bin_ + ":" + tools + ":" + os.environ["PATH"])
    rc = run([os.path.join(bin_, "eqtune"), name + ".pla", "-out", "c0.pla", "-path", bin_, "-silent", "-rpt",
              "eqtune.r0"], d)
    if rc != 0:
        return None, "eqtune 1: %d" % rc
    rounds = 0
    while True:
        rc = run([os.path.join(tools, "plashell"), "c%d.pla" % rounds, "m%d.pla" % rounds], d, env=env)
        if rc != 0:
            return None, "plashell: %d" % rc
        rounds += 1
        rc = run([os.path.join(bin_, "eqtune"), "m%d.pla" % (rounds - 1), "-pass", str(rounds + 1), "-rr_esp", "5",
                  "-out", "c%d.pla" % rounds, "-path", bin_, "-silent", "-rpt", "eqtune.r%d" % rounds], d)
        if rc == 5 and rounds < 6:
            continue
        break
    if rc != 0:
        return None, "eqtune %d: %d" % (rounds + 1, rc)
    shutil.copy(os.path.join(d, "c%d.pla" % rounds), os.path.join(d, "final.pla"))
    return "final.pla", ""


def one(old, new, out, name, text, with_chain):
    row = {"name": name}
    for side, build in (("old", old), ("new", new)):
        d = os.path.join(out, side, name)
        os.makedirs(d, exist_ok=True)
        with open(os.path.join(d, name + ".pla"), "w") as f:
            f.write(text)
        row[side] = fit_three(build, d, name + ".pla", "raw")
        if with_chain:
            final, why = chain(build, d, name)
            row[side + "_chain_err"] = why
            row[side + "_final"] = open(os.path.join(d, final), "rb").read() if final else None
            row[side + "_chain"] = fit_three(build, d, final, "fin") if final else None
    return row


def fmt(res):
    if res is None:
        return "-"
    s = "fit=%d" % res["fit"]
    if res["fit"] == 0:
        s += " rb=%d%s pins=%d" % (res["rb"], "" if res["rb_same"] else "(differs)", res["pins"])
    return s


def describe(row):
    o, n = row["old"], row["new"]
    line = "%-22s raw  old %-26s new %-26s jed %s pinsjed %s" % (
        row["name"], fmt(o), fmt(n), "same" if o["jed"] == n["jed"] else "DIFF",
        "same" if o.get("pins_jed") == n.get("pins_jed") else "DIFF")
    if "old_chain" in row:
        oc, nc = row["old_chain"], row["new_chain"]
        line += "\n%-22s fin  old %-26s new %-26s pla %s jed %s pinsjed %s %s%s" % (
            "", fmt(oc) if oc else row["old_chain_err"], fmt(nc) if nc else row["new_chain_err"],
            "same" if row["old_final"] == row["new_final"] else "DIFF",
            "same" if (oc or {}).get("jed") == (nc or {}).get("jed") else "DIFF",
            "same" if (oc or {}).get("pins_jed") == (nc or {}).get("pins_jed") else "DIFF",
            (oc or {}).get("err", ""), (" | " + (nc or {}).get("err", "")) if (nc or {}).get("err") else "")
    for side, res in (("old", o), ("new", n)):
        for k in ("err", "rb_err", "pins_err"):
            if res.get(k):
                line += "\n%-22s      %s %s: %s" % ("", side, k, res[k])
    return line


def regressed(res_old, res_new):
    if res_old is None or res_new is None:
        return False
    if res_old["fit"] == 0 and res_new["fit"] != 0:
        return True
    if res_old["fit"] == 0 and res_new["fit"] == 0:
        return (res_old["rb_same"] and not res_new["rb_same"]) or (res_old["pins"] == 0 and res_new["pins"] != 0)
    return False


def main(argv):
    only, jobs, extra, seeds = None, 3, [], 3
    while argv and argv[0].startswith("--"):
        if argv[0] == "--only":
            only = re.compile(argv[1])
        elif argv[0] == "--seeds":
            seeds = int(argv[1])
        elif argv[0] == "--pla":
            extra.append(argv[1])
        elif argv[0] == "--jobs":
            jobs = int(argv[1])
        argv = argv[2:]
    old, new, out = (os.path.abspath(a) for a in argv)
    work = []
    for name, text in fitter_designs().items():
        work.append((name, text, False))
    for folder in extra:
        for f in sorted(os.listdir(folder)):
            if f.endswith(".pla"):
                work.append(("pla_" + f[:-4], open(os.path.join(folder, f), encoding="latin-1").read(), False))
    for device in DEVICES:
        for shape in SHAPES:
            for seed in range(seeds):
                work.append(("full_%s_%s_%d" % (device, shape, seed), full_design(device, shape, seed), True))
    if only:
        work = [w for w in work if only.search(w[0])]
    os.makedirs(out, exist_ok=True)
    lines = []
    bad = []
    with ThreadPoolExecutor(jobs) as ex:
        for row in ex.map(lambda w: one(old, new, out, *w), work):
            line = describe(row)
            print(line, flush=True)
            lines.append(line)
            if regressed(row["old"], row["new"]) or regressed(row.get("old_chain"), row.get("new_chain")):
                bad.append(row["name"])
    lines.append("regressions: %s" % (" ".join(bad) or "none"))
    print(lines[-1])
    with open(os.path.join(out, "table.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
