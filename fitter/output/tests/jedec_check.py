"""JEDEC files of devplace checked end to end by tools that do not share
its code: every example and fitting design (the fitting test's generated
designs, with its seed) on each of our devices is fitted with -out; our
JESD3 checker accepts every file; the decoder reads each back with the
device description and berkeley-abc proves its PLA equivalent to the
design; the L and K forms hold one fuse map; the -pin listing of every
design that fits, read back with -pin, gives the same file from its STX on,
and its pins alone still fit; no fuse map drives a pin whose signal its
notes or its run's listing name a node.
"""
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

SRC = os.environ["ZYRA_SOURCE_DIR"]
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(SRC, "tools", "jeddecode"))
import fitting_check  # noqa: E402
import steps  # noqa: E402
import jeddecode  # noqa: E402  (it finds our JESD3 checker and the device description)
import jedcheck  # noqa: E402
from tally import check, summary  # noqa: E402

DATA = os.path.join(SRC, "data")
FIXTURES = os.path.join(SRC, "plamodel", "tests", "fixtures")


def sh(args, work, cpu=300):
    return steps.run(args, cpu, cwd=work, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)


def devplace(pla, work, jed, extra=()):
    r = sh(["devplace", pla, "-path", DATA, "-silent", "-out", jed, "-rpt", jed + ".rpt"] + list(extra), work)
    return r.returncode


def decode(jed, work, extra=()):
    """The decoder in this process (the data files read once): status and
    the PLA text, or with --map the fuse map."""
    path = os.path.join(work, jed)
    try:
        if "--map" in extra:
            with open(path, "rb") as f:
                return 0, "".join(str(b) for b in jedcheck.parse(f.read())[1])
        dev, fit, names, blocks = jeddecode.decode(path, DATA, os.path.join(SRC, "tools", "k82x", "k82x.dev"))
        return 0, jeddecode.to_pla(dev, fit, names, blocks)
    except (OSError, jeddecode.Broken, jedcheck.Bad, KeyError, ValueError, IndexError) as e:
        return 1, str(e)


def listed(listing, work):
    """The PINS and NODES lines of a -pin listing: two dicts number -> name
    (continuation lines carry on the entries; PINFB is no placement)."""
    lines = {"PINS": {}, "NODES": {}}
    with open(os.path.join(work, listing)) as f:
        words = f.read().split()
    k = 0
    while k + 2 < len(words):
        if words[k] != "#$" or words[k + 1] not in ("PINS", "NODES", "PINFB"):
            k += 1
            continue
        kind, count = words[k + 1], int(words[k + 2])
        for entry in words[k + 3:k + 3 + count]:
            name, _, number = entry.rpartition(":")
            if kind != "PINFB":
                lines[kind][int(number)] = name
        k += 3 + count
    return lines["PINS"], lines["NODES"]


def driven_nodes(jed, work, listing=None):
    """The signals on I/O macrocells whose pin the fuse map drives while the
    NOTE lines, or the NODES line of the run's -pin listing, name them nodes
    (under the pin's number or its alias node): a design's node leaves its
    pin undriven. A signal that the listing's PINS line and the notes name
    at a pin is a pin."""
    dev, fit, names, blocks = jeddecode.decode(os.path.join(work, jed), DATA,
                                               os.path.join(SRC, "tools", "k82x", "k82x.dev"))
    pins, nodes = listed(listing, work) if listing else ({}, {})
    pinned = {p for p in names if p <= dev.pins and p not in names.node_pins}
    driven = []
    for k in range(dev.labs):
        alias = dict(zip(dev.lab_fb2io[k], dev.lab_alias[k]))
        for p in dev.mcellpos[k]:
            if p > dev.pins:
                continue
            noted = names[p] if p in names.node_pins else names.get(alias.get(p)) if p not in pinned else None
            listed_node = nodes.get(p) or (nodes.get(alias.get(p)) if p not in pins else None)
            oe = {key: value for key, value, _ in blocks[k + 1]["switch"].get(p, [])}.get("OE2", "00")
            if (noted or listed_node) and oe != "00":
                driven.append("%s:%d" % (noted or listed_node, p))
    return driven


def to_prove(jed, work, stem, pla, jobs, listing=None):
    """The JEDEC file decoded (its replaced duplicate nodes mapped back) into
    STEM.dec.pla, a job for placec against the design; no node may drive its
    pin (named so by the notes or by the run's listing). False where the
    decoder refuses the file."""
    rc, text = decode(jed, work)
    check(rc == 0, f"{jed}: decoder: {text.strip()}")
    if rc != 0:
        return False
    driven = driven_nodes(jed, work, listing)
    check(not driven, f"{jed}: nodes drive their pins: {driven}")
    with open(os.path.join(work, jed + ".rpt"), errors="replace") as f:
        text = map_replaced(text, replaced_names(f.read()))
    with open(os.path.join(work, stem + ".dec.pla"), "w") as f:
        f.write(text)
    jobs.append((stem, pla, stem + ".dec.pla"))
    return True


def jesd3(jed, work):
    """Our JESD3 checker's verdict: "" when the file is sound."""
    try:
        with open(os.path.join(work, jed), "rb") as f:
            jedcheck.parse(f.read())
        return ""
    except (OSError, jedcheck.Bad) as e:
        return str(e)


def replaced_names(report):
    """(duplicate, kept) of every duplicate node the fit replaced."""
    pairs = []
    for line in report.splitlines():
        m = re.search(r"Information: Duplicate Node Logic, replacing (\S+) with (\S+)\.", line)
        if m:
            pairs.append((m.group(1), m.group(2)))
    return pairs


def map_replaced(decoded, pairs):
    """The decoded design with every replaced node back: a copy of each
    output column of the node that replaced it, under its own name."""
    lines = decoded.splitlines()
    ob = next(i for i, l in enumerate(lines) if l.startswith(".ob "))
    cols = lines[ob].split()[1:]
    rows = [i for i, l in enumerate(lines) if l and l[0] in "01-" and " " in l]
    extra = []
    for dup, kept in pairs:
        for c, col in enumerate(cols):
            base, _, suffix = col.partition(".")
            # The node had no output enable: the pin that replaced it may.
            if base == kept and suffix.lower() != "oe":
                extra.append((c, dup + ("." + suffix if suffix else "")))
    if not extra:
        return decoded
    lines[ob] += "".join(" " + name for _, name in extra)
    o = next(i for i, l in enumerate(lines) if l.startswith(".o "))
    lines[o] = ".o %d" % (len(cols) + len(extra))
    ph = next((i for i, l in enumerate(lines) if l.startswith(".phase ")), None)
    if ph is not None:
        phase = lines[ph].split()[1]
        lines[ph] = ".phase " + phase + "".join(phase[c] for c, _ in extra)
    for i in rows:
        cube, bits = lines[i].split()
        lines[i] = cube + " " + bits + "".join(bits[c] for c, _ in extra)
    nodes = sorted({dup for dup, _ in pairs})
    return "#$ NODES %d %s\n" % (len(nodes), " ".join(nodes)) + "\n".join(lines) + "\n"


def k828_feedback(n, inputs, seed, literals, pins, feedbacks):
    """A K828 design of n outputs (the first `pins` of them pins, the rest
    nodes), 60 % registered on one clock, sums of up to six products of up
    to `literals` literals over the inputs and the feedback of `feedbacks`
    registers: with these the interconnect of a block is tight."""
    r = random.Random(seed)
    ins = ["i%d" % k for k in range(inputs)]
    outs = ["y%d" % k for k in range(pins)] + ["n%d" % k for k in range(n - pins)]
    regs = [o for o in outs if r.random() < 0.6]
    fb = r.sample(regs, min(feedbacks, len(regs)))
    ilb = ins + fb + ["clk"]
    sources = len(ins) + len(fb)
    pool = [{i: r.randint(0, 1) for i in r.sample(range(sources), r.randint(2, literals))} for _ in range(3 * n)]
    cols, rows, order = [], {}, []
    for name in outs:
        registered = name in regs
        terms = [(len(cols), t) for t in r.sample(pool, r.randint(1, 6))]
        cols.append(name + (".d" if registered else ""))
        if registered:
            terms.append((len(cols), {sources: 1}))
            cols.append(name + ".c")
        for c, t in terms:
            cube = "".join(str(t[i]) if i in t else "-" for i in range(len(ilb)))
            if cube not in rows:
                rows[cube] = set()
                order.append(cube)
            rows[cube].add(c)
    pinned = [o for o in outs if o.startswith("y")]
    nodes = [o for o in outs if o.startswith("n")]
    lines = ["#$ TITLE fb", "#$ DEVICE K828",
             "#$ PINS %d %s" % (len(ins) + 1 + len(pinned), " ".join(ins + ["clk"] + pinned))]
    if nodes:
        lines.append("#$ NODES %d %s" % (len(nodes), " ".join(nodes)))
    lines += [".i %d" % len(ilb), ".o %d" % len(cols), ".ilb " + " ".join(ilb), ".ob " + " ".join(cols),
              ".p %d" % len(order)]
    lines += ["%s %s" % (c, "".join("1" if k in rows[c] else "0" for k in range(len(cols)))) for c in order]
    return "\n".join(lines + [".e"]) + "\n"


def fitting_draw(seed):
    """What the fitting test's main() draws with that seed: eight designs of
    each device, by (device, k), then six feedback designs on the K820."""
    r = random.Random(seed)
    designs = {}
    for d in fitting_check.DEVICES:
        for j in range(8):
            outputs = {"K820": 8, "K826": 10, "K827": 20, "K828": 40}[d] * (j + 2) // 6
            designs[(d, j)] = fitting_check.generate(r, d, outputs, 0.5, 0.3, 0.3)
    return designs, [fitting_check.generate_feedback(r, "K820") for _ in range(6)]


def fitting_design(seed, device, k):
    """Design k of the device, as the fitting test's main() draws its
    designs with that seed."""
    return fitting_draw(seed)[0][(device, k)]


def generated_feedback(seed, k):
    """The k-th feedback design of the fitting test's main() with that seed."""
    return fitting_draw(seed)[1][k]


# Feedback designs (seed, index) that fit once their feedbacks switch to
# their pins, but only with the inputs by class and number from the start.
RANKED_FEEDBACK = [(114, 5), (115, 2), (119, 4), (130, 0), (138, 3)]


def k828_full(title, ilb, columns):
    """A K828 design of the 8 inputs i0..i7 on the dedicated input pins, clk
    on pin 1, 64 floating pins y0..y63 and 64 floating nodes n0..n63: ilb
    the inputs, columns the outputs in order, each (name, terms), a term a
    list of (input, 0 or 1)."""
    ins = ["i%d" % k for k in range(8)]
    rows = []
    for c, (_, terms) in enumerate(columns):
        for literals in terms:
            cube = ["-"] * len(ilb)
            for name, value in literals:
                cube[ilb.index(name)] = str(value)
            rows.append(("".join(cube), c))
    pins = " ".join("%s:%d" % p for p in zip(ins, [3, 4, 5, 6, 45, 46, 47, 48]))
    ys = " ".join("y%d" % k for k in range(64))
    lines = ["#$ TITLE " + title, "#$ DEVICE K828", "#$ PINS 73 clk:1 %s %s" % (pins, ys),
             "#$ NODES 64 " + " ".join("n%d" % k for k in range(64)), ".i %d" % len(ilb), ".o %d" % len(columns),
             ".ilb " + " ".join(ilb), ".ob " + " ".join(name for name, _ in columns), ".p %d" % len(rows)]
    lines += ["%s %s" % (cube, "".join("1" if k == c else "0" for k in range(len(columns)))) for cube, c in rows]
    return "\n".join(lines + [".e"]) + "\n"


def k828_ring(seed):
    """A full K828: 64 registered buried nodes n0..n63 in a shift ring on one
    clock whose every eighth stage takes the XOR of one of the 8 inputs on
    the dedicated input pins, and 64 pin outputs, each the AND of two random
    node feedbacks ORed with a random input. Every macrocell is used."""
    r = random.Random(seed)
    ins = ["i%d" % k for k in range(8)]
    nodes = ["n%d" % k for k in range(64)]
    columns = []
    for k, n in enumerate(nodes):
        prev, i = nodes[k - 1] + ".Q", ins[k // 8]
        columns.append((n + ".D", [[(prev, 1)]] if k % 8 else [[(prev, 1), (i, 0)], [(prev, 0), (i, 1)]]))
        columns.append((n + ".C", [[("clk", 1)]]))
    for k in range(64):
        a, b = r.sample(nodes, 2)
        columns.append(("y%d" % k, [[(a + ".Q", 1), (b + ".Q", 1)], [(ins[r.randrange(8)], 1)]]))
    return k828_full("ring%d" % seed, ins + ["clk"] + [n + ".Q" for n in nodes], columns)


def k828_pair_ring(seed):
    """A full K828: 64 registered buried nodes n0..n63, each a distinct
    product of two or three of the 8 inputs on the dedicated input pins,
    and 64 pin outputs, y_k the node n_k and the next one n_(k+1) of the
    ring, each with a random input. Every macrocell is used, and refitted
    from the pins of a fit alone the nodes must go where every block's
    interconnect can select the two nodes of each of its pins."""
    r = random.Random(seed)
    ins = ["i%d" % k for k in range(8)]
    nodes = ["n%d" % k for k in range(64)]
    products = []
    while len(products) < 64:
        literals = tuple(sorted((v, r.randint(0, 1)) for v in r.sample(range(8), r.randint(2, 3))))
        if literals not in products:
            products.append(literals)
    columns = []
    for k, n in enumerate(nodes):
        columns.append((n + ".d", [[(ins[v], b) for v, b in products[k]]]))
        columns.append((n + ".c", [[("clk", 1)]]))
    for k in range(64):
        columns.append(("y%d" % k, [[(ins[r.randrange(8)], 1), (nodes[k] + ".q", 1)],
                                    [(ins[r.randrange(8)], 0), (nodes[(k + 1) % 64] + ".q", 1)]]))
    return k828_full("pairring%d" % seed, ["clk"] + ins + [n + ".q" for n in nodes], columns)


# Two latches on a K827, one open while g is 1, one while g is 0: a block
# that holds neither takes its clock polarity from what is placed in it, not
# from an earlier trial, so that a read-back writes the same fuse there.
LATCHES = """#$ TITLE latches
#$ DEVICE K827
#$ PINS 4 g d a b
.i 2
.o 4
.ilb d g
.ob a.d a.lh b.d b.le
.p 2
1- 1010
-1 0101
.e
"""


def check_node_with_oe(work, stem, listing):
    """node_with_oe_k828's y7, a node with an enable of its own: a pin in the
    listing, the notes and the report's messages; a listing of the older
    form, y7 on the NODES line under its pin, names a node that the fuse map
    drives (so the check of driven nodes finds it) and reads back to the
    same fuse map, y7 a pin again."""
    jed = "pin_" + stem + ".jed"
    pins, nodes = listed(stem + ".plc", work)
    with open(os.path.join(work, jed), "rb") as f:
        a = f.read()
    notes = [l for l in a.decode("latin-1").split("*") if l.strip().startswith("NOTE ")]
    with open(os.path.join(work, jed + ".rpt"), errors="replace") as f:
        said = f.read()
    number = next((n for n, name in pins.items() if name == "y7"), None)
    check(number is not None and "y7" not in nodes.values()
          and any(l.strip().startswith("NOTE PINS") and f" y7:{number} " in l + " " for l in notes)
          and not any(l.strip().startswith("NOTE NODES") and "y7" in l for l in notes)
          and "  Information: Output Enable function forces NODE y7 to be used as a PIN." in said,
          f"{stem}: y7 not a pin: {listing!r} {notes}")
    if number is None:
        return
    entries = [f"{name}:{n}" for n, name in sorted(pins.items()) if name != "y7"]
    with open(os.path.join(work, "older_oe.plc"), "w") as f:
        f.write("#$ PINS %d %s\n#$ NODES 1 y7:%d\n" % (len(entries), " ".join(entries), number))
    check(driven_nodes(jed, work, "older_oe.plc") == [f"y7:{number}"], f"{stem}: the older listing's node not found")
    rc = devplace(stem + ".pla", work, "older_oe.jed", ["-pin", "-plc", "older_oe.plc"])
    c = b""
    if rc == 0:
        with open(os.path.join(work, "older_oe.jed"), "rb") as f:
            c = f.read()
    check(rc == 0 and a[a.index(b"\x02"):] == c[c.find(b"\x02"):] and listed("older_oe.plc", work)[0] == pins,
          f"{stem}: the older listing reads back to another fit (status {rc})")


# A K826 node fixed on node NUMBER (45 a buried macrocell, 47 the alias
# node of pin 7) with an output enable of its own.
ALIAS_OE = """#$ DEVICE K826
#$ PINS 4 a b c y
#$ NODES 1 n:NUMBER
.i 3
.o 3
.ilb a b c
.ob y n n.oe
.p 3
11- 100
--1 010
1-- 001
.e
"""


# The same with a register clocked from clock pin 1 (the design of
# ../shared/fit-cases/node_oe_*.pla): fixed at pin 36's number (NUMBER 36)
# the node is that pin, said as a floating one's raising is; refused on a
# buried or an alias node, with no clock error after it.
CLOCKED_OE = """#$ TITLE nodeoe
#$ DEVICE K826
#$ PINS 5 clk:1 a:2 b:3 c:4 y
#$ NODES 2 n1:NUMBER n2
.i 6
.o 6
.ilb a b c clk n1.Q n2.Q
.ob n1.D n1.C n1.OE n2.D n2.C y
.p 5
1----- 100000
---1-- 010010
--1--- 001000
-1---- 000100
----11 000001
.e
"""


def main():
    work = tempfile.mkdtemp()
    jobs = []
    try:
        designs = []
        for f in ["comb", "buried", "di", "groups", "optimized"]:
            shutil.copy(os.path.join(FIXTURES, f + ".pla"), work)
            designs.append((f + ".pla", True))
        # The example counter after eqtune.
        shutil.copy(os.path.join(SRC, "examples", "devplace-basic", "counter.pla"), work)
        # The K826 prepares both register forms in the first pass; a later
        # pass keeps one.
        r = sh(["eqtune", "counter.pla", "-out", "counter.p1.pla", "-rpt", "eqtune.rpt", "-silent"], work)
        check(r.returncode == 0, "eqtune on the example counter")
        r = sh(["eqtune", "counter.p1.pla", "-pass", "2", "-out", "counter.out.pla", "-rpt", "eqtune2.rpt", "-silent"],
               work)
        check(r.returncode == 0, "eqtune's later pass on the example counter")
        designs.append(("counter.out.pla", True))
        # The fitting test's designs, generated as it generates them.
        rng = random.Random(28)
        for device in fitting_check.DEVICES:
            for k in range(8):
                outputs = {"K820": 8, "K826": 10, "K827": 20, "K828": 40}[device] * (k + 2) // 6
                name = f"{device}_{k}.pla"
                with open(os.path.join(work, name), "w") as f:
                    f.write(fitting_check.generate(rng, device, outputs, 0.5, 0.3, 0.3))
                designs.append((name, device != "K820"))
        for k in range(6):
            name = f"feedback_{k}.pla"
            with open(os.path.join(work, name), "w") as f:
                f.write(fitting_check.generate_feedback(rng, "K820"))
            designs.append((name, False))
        # Full K828 designs that fit with the router's order of inputs and
        # would not with a read-back's order in the first fit; 1 and 6 fit
        # only in the last pass, whose inputs go by class and number.
        for seed in [1, 2, 3, 5, 6, 9, 10, 12]:
            with open(os.path.join(work, f"ring_{seed}.pla"), "w") as f:
                f.write(k828_ring(seed))
            designs.append((f"ring_{seed}.pla", True))
        with open(os.path.join(work, "latches.pla"), "w") as f:
            f.write(LATCHES)
        designs.append(("latches.pla", True))
        # Its routing reworks an input onto a pin that holds another signal.
        shutil.copy(os.path.join(SRC, "fitter", "tests", "rework_occupied_k820.pla"), work)
        designs.append(("rework_occupied_k820.pla", True))
        # A node equal to a pin that has an output enable: replaced by the
        # pin, its readers read the pin's outside value while the enable is
        # off.
        with open(os.path.join(work, "s139_K827_1.pla"), "w") as f:
            f.write(fitting_design(139, "K827", 1))
        designs.append(("s139_K827_1.pla", True))
        # Buried nodes that the fit puts on a free I/O macrocell (a rework of
        # the routing, or the allocator): their listings name them there, on
        # the node line under the pin's number.
        shutil.copy(os.path.join(SRC, "fitter", "tests", "node_on_io_k827.pla"), work)
        for seed, k in [(126, 6), (387, 7)]:
            with open(os.path.join(work, f"s{seed}_K820_{k}.pla"), "w") as f:
                f.write(fitting_design(seed, "K820", k))
        nodes_on_io = {"node_on_io_k827.pla": "n4:20", "s126_K820_6.pla": "y1:14", "s387_K820_7.pla": "y0:35"}
        designs += [(pla, True) for pla in nodes_on_io]
        # Every macrocell used, the 30 pin outputs floating: the last pin
        # counts among the I/O pins (on the K826 too, the same pins).
        with open(os.path.join(SRC, "fitter", "tests", "full_floating_k820.pla")) as f:
            full = f.read()
        for device in ["K820", "K826"]:
            with open(os.path.join(work, f"full_floating_{device}.pla"), "w") as f:
                f.write(full.replace("#$ DEVICE K820", "#$ DEVICE " + device))
            designs.append((f"full_floating_{device}.pla", True))
        # Designs that fit only with every block's inputs by class and number
        # from the first pass on: the passes start over in that order once
        # the passes in the router's order fail. Fixed pins and nodes with
        # enables in two banks, and feedback designs.
        shutil.copy(os.path.join(SRC, "fitter", "tests", "fixed_regression_k828.pla"), work)
        designs.append(("fixed_regression_k828.pla", True))
        for seed, k in RANKED_FEEDBACK:
            with open(os.path.join(work, f"s{seed}_feedback_{k}.pla"), "w") as f:
                f.write(generated_feedback(seed, k))
            designs.append((f"s{seed}_feedback_{k}.pla", True))
        # Registered nodes that the fit puts on I/O macrocells: the pins stay
        # undriven (checked for every design below).
        shutil.copy(os.path.join(SRC, "fitter", "tests", "node_pins_k826.pla"), work)
        designs.append(("node_pins_k826.pla", True))

        # A floating register whose reset (or preset) comes from the product
        # row of its enable and of two other registers' resets: no block can
        # take it with its reset and its enable, and the fit says so, naming
        # it and the reset that block A cannot carry, rather than writing a
        # fuse map without that reset.
        with open(os.path.join(SRC, "fitter", "tests", "shared_reset_k826.pla")) as f:
            shared = f.read()
        for form, text, slot in [("reset", shared, "y0.AR"), ("preset", shared.replace(".ar", ".ap"), "y0.AP")]:
            pla = f"shared_{form}.pla"
            with open(os.path.join(work, pla), "w") as f:
                f.write(text)
            rc = devplace(pla, work, f"shared_{form}.jed")
            with open(os.path.join(work, f"shared_{form}.jed.rpt"), errors="replace") as f:
                errors = [l for l in f.read().splitlines() if l.startswith("  Error:")]
            named = f"  Error: Register y0 can not be placed with its {form} {slot} in Logic Block A."
            check(rc == 1 and not os.path.exists(os.path.join(work, f"shared_{form}.jed")) and named in errors
                  and all(" y0 " in l for l in errors), f"{pla}: status {rc}, {errors}")
        # Fixed on a pin of block A, the block takes its reset: it fits, and
        # is proven below.
        with open(os.path.join(work, "shared_reset_fixed.pla"), "w") as f:
            f.write(shared.replace(" clk y0 ", " clk y0:15 "))
        designs.append(("shared_reset_fixed.pla", True))
        # A register without reset that no block takes, block B's reset being
        # i8: the error names what conflicts. Under a placement that puts it
        # where the reset is GND it fits (proven below).
        for ext in ("pla", "plc"):
            shutil.copy(os.path.join(SRC, "fitter", "tests", "no_reset_k826." + ext), work)
        rc = devplace("no_reset_k826.pla", work, "no_reset.jed")
        with open(os.path.join(work, "no_reset.jed.rpt"), errors="replace") as f:
            errors = [l for l in f.read().splitlines() if l.startswith("  Error:")]
        named = "  Error: Register y5 (no reset) can not be placed in Logic Block B, whose reset is i8."
        check(rc == 1 and named in errors and not any("y5.AR" in l for l in errors), f"no_reset_k826: {rc} {errors}")
        rc = devplace("no_reset_k826.pla", work, "no_reset_k826.jed", ["-pin", "-plc", "no_reset_k826.plc"])
        check(rc == 0, f"no_reset_k826.pla with its placement: status {rc}")
        if rc == 0:
            to_prove("no_reset_k826.jed", work, "no_reset_k826", "no_reset_k826.pla", jobs, "no_reset_k826.plc")
        # A floating node with an output enable of its own drives a pin: it
        # fits as a pin, named so by the listing and the notes, and the
        # report says why (its read-back and its pins-only refit below).
        shutil.copy(os.path.join(SRC, "fitter", "tests", "node_with_oe_k828.pla"), work)
        designs.append(("node_with_oe_k828.pla", True))
        # Fixed on the alias node of an I/O macrocell, a node stays a node
        # there and leaves the pin undriven: an enable of its own is refused
        # as on a buried macrocell.
        for number in (45, 47):
            with open(os.path.join(work, f"alias_oe_{number}.pla"), "w") as f:
                f.write(ALIAS_OE.replace("NUMBER", str(number)))
            rc = devplace(f"alias_oe_{number}.pla", work, f"alias_oe_{number}.jed")
            with open(os.path.join(work, f"alias_oe_{number}.jed.rpt"), errors="replace") as f:
                errors = [l for l in f.read().splitlines() if l.startswith("  Error:")]
            check(rc == 2 and errors == ["  Error: Logic equation not allowed for signal n.OE."],
                  f"alias_oe_{number}: status {rc}, {errors}")
        # Fixed at a pin without a macrocell (an input, a clock, a supply
        # pin), a node cannot be that pin: the refusal alone is said.
        no_macrocell = {
            23: ["  Error: Can not use signal n1[23] for Output Equation."],
            24: ["  Error: Can not use signal n1[24] for Output Equation."],
            6: ["  Error: Signal n1[6] can not be placed on VCC.",
                "  Error: Can not use signal n1[6] for Output Equation."],
        }
        for number in (36, 45, 47, 23, 24, 6):
            stem = f"clocked_oe_{number}"
            with open(os.path.join(work, stem + ".pla"), "w") as f:
                f.write(CLOCKED_OE.replace("NUMBER", str(number)))
            rc = devplace(stem + ".pla", work, stem + ".jed")
            with open(os.path.join(work, stem + ".jed.rpt"), errors="replace") as f:
                said = f.read().splitlines()
            errors = [l for l in said if l.startswith("  Error:")]
            raised = "  Information: Output Enable function forces NODE n1 to be used as a PIN."
            if number == 36:
                check(rc == 0 and not errors and said.count(raised) == 1, f"{stem}: status {rc}, {errors}")
                if rc == 0:
                    to_prove(stem + ".jed", work, stem, stem + ".pla", jobs)
            else:
                refusal = no_macrocell.get(number, ["  Error: Logic equation not allowed for signal n1.OE."])
                check(rc == 2 and errors == refusal and raised not in said, f"{stem}: status {rc}, {errors}")

        fitted = 0
        fitted_designs = []
        for pla, must_fit in designs:
            stem = pla.split(".")[0]
            jed = stem + ".jed"
            rc = devplace(pla, work, jed)
            path = os.path.join(work, jed)
            if must_fit:
                check(rc == 0, f"{pla}: status {rc}")
            if rc != 0:
                # The sparse device's designs that do not route: no file.
                check(rc == 1 and not os.path.exists(path), f"{pla}: status {rc} and a JEDEC file")
                continue
            fitted += 1
            fitted_designs.append(pla)
            verdict = jesd3(jed, work)
            check(verdict == "", f"{jed}: {verdict}")
            to_prove(jed, work, stem, pla, jobs)
        check(fitted >= 30, f"only {fitted} designs fitted")

        # The L and K forms of the fixtures and of a large design.
        for pla in ["comb.pla", "buried.pla", "di.pla", "groups.pla", "optimized.pla", "K828_7.pla"]:
            stem = pla.split(".")[0]
            with open(os.path.join(work, pla)) as f:
                text = f.read()
            first, rest = text.split("\n", 1)
            with open(os.path.join(work, "k_" + pla), "w") as f:
                f.write(first + "\n#$ COMMAND Jedec_Hex_Output\n" + rest)
            rc = devplace("k_" + pla, work, "k_" + stem + ".jed")
            check(rc == 0, f"k_{pla}: status {rc}")
            verdict = jesd3("k_" + stem + ".jed", work)
            check(verdict == "", f"k_{stem}.jed: {verdict}")
            _, a = decode(stem + ".jed", work, ["--map"])
            _, b = decode("k_" + stem + ".jed", work, ["--map"])
            check(a == b and len(a) > 100, f"{stem}: the L and K forms hold different fuse maps")
            with open(os.path.join(work, "k_" + stem + ".jed"), "rb") as f:
                check(b"\r\nK00000\r\n" in f.read(), f"k_{stem}.jed has no K rows")

        # -pin: the listing, read back with -pin by a second run, fits as the
        # first run did: the same file from its STX on; with only its pins it
        # still fits. Full K828 designs as the fitter benchmark makes them.
        readback = ["counter.out.pla", "latches.pla", "rework_occupied_k820.pla", "full_floating_K820.pla",
                    "full_floating_K826.pla", "s139_K827_1.pla"] + list(nodes_on_io)
        # The generated K827 and K828 designs that fit: registers with resets
        # and presets and outputs with enables in banks; the K820 designs
        # whose routing switches register feedbacks to their pins; the full
        # rings.
        readback += [f"{d}_{k}.pla" for d in ["K827", "K828", "feedback"] for k in range(8)
                     if os.path.exists(os.path.join(work, f"{d}_{k}.jed"))]
        readback += [f"ring_{seed}.pla" for seed in [1, 2, 3, 5, 6, 9, 10, 12]]
        for n in [64, 100, 116, 124]:
            r = sh([sys.executable, os.path.join(SRC, "bench", "fitgen.py"), str(n)], work)
            with open(os.path.join(work, f"full{n}.pla"), "wb") as f:
                f.write(r.stdout)
            readback.append(f"full{n}.pla")
        # Two whose read-back from the pins alone once failed to route.
        for k, shape in enumerate([(52, 18, 54, 6, 24, 18), (71, 21, 77, 5, 23, 13)]):
            with open(os.path.join(work, f"feedback_k828_{k}.pla"), "w") as f:
                f.write(k828_feedback(*shape))
            readback.append(f"feedback_k828_{k}.pla")
        # Sparse designs whose fit switches many feedbacks to their pins in
        # its third pass: the read-back's own order of switching routed none
        # of them. Generated as the fitting test generates with other seeds.
        # One more whose settled routing does not route from the first
        # types at all: its listing records the feedbacks its fit switched.
        # And one whose later block switched a feedback that an earlier
        # block had taken from the macrocell: routed again from the first
        # block, its read-back routes as it did.
        for seed, k in [(29, 0), (32, 5), (35, 5), (37, 1), (148, 4)]:
            with open(os.path.join(work, f"s{seed}_feedback_{k}.pla"), "w") as f:
                f.write(generated_feedback(seed, k))
            readback.append(f"s{seed}_feedback_{k}.pla")
        readback += ["fixed_regression_k828.pla"] + [f"s{seed}_feedback_{k}.pla" for seed, k in RANKED_FEEDBACK]
        # Refitted from their pins alone, the nodes go where the interconnect
        # of every block can select them: full rings whose passes placed
        # them otherwise in every pass, and a K820 design whose node a pass
        # merged into a fixed input's macrocell.
        for seed in [1, 2, 6]:
            with open(os.path.join(work, f"pair_ring_{seed}.pla"), "w") as f:
                f.write(k828_pair_ring(seed))
            readback.append(f"pair_ring_{seed}.pla")
        with open(os.path.join(work, "s105_K820_6.pla"), "w") as f:
            f.write(fitting_design(105, "K820", 6))
        readback.append("s105_K820_6.pla")
        # Refitted from its pins alone, a node goes into the macrocell of the
        # pin of an input (no alias node there): the decoder names its logic
        # from the JEDEC file's NOTE MERGED.
        with open(os.path.join(work, "s44_K820_7.pla"), "w") as f:
            f.write(fitting_design(44, "K820", 7))
        readback.append("s44_K820_7.pla")
        readback += ["node_pins_k826.pla", "shared_reset_fixed.pla"]
        # A quadrature decoder's final PLA whose scalar ports are pinned: its
        # first block is full, and the search of the first fit left its
        # product-term rows in another order than a fit of the same
        # placement. Then every other design that fitted above.
        shutil.copy(os.path.join(SRC, "fitter", "tests", "quad_pinned_k826.pla"), work)
        readback.append("quad_pinned_k826.pla")
        readback += [pla for pla in fitted_designs if pla not in readback]
        for pla in readback:
            stem = pla.split(".")[0]
            rc = devplace(pla, work, "pin_" + stem + ".jed", ["-pin", "-plc", stem + ".plc"])
            check(rc == 0, f"{pla} -pin: status {rc}")
            with open(os.path.join(work, stem + ".plc")) as f:
                first = f.read()
            if rc == 0:
                driven = driven_nodes("pin_" + stem + ".jed", work, stem + ".plc")
                check(not driven, f"pin_{stem}.jed: nodes of the listing drive their pins: {driven}")
            if pla == "node_with_oe_k828.pla":
                check_node_with_oe(work, stem, first)
            rc = devplace(pla, work, "pin2_" + stem + ".jed", ["-pin", "-plc", stem + ".plc"])
            check(rc == 0, f"{pla} read back with -pin: status {rc}")
            if rc != 0:
                continue
            with open(os.path.join(work, stem + ".plc")) as f:
                second = f.read()
            check("#$ PINS" in first and first == second, f"{pla}: the placement read back moved: {first!r} {second!r}")
            if pla in nodes_on_io:
                listed = first.split("#$ NODES")[1].split() if "#$ NODES" in first else []
                check(nodes_on_io[pla] in listed, f"{pla}: the node on its I/O macrocell is not listed: {first!r}")
            if pla == "node_pins_k826.pla":
                # The nodes on I/O macrocells are named as nodes everywhere:
                # the listing's node line, the JEDEC notes, the report's pin
                # table and its timing blocks. A listing of the older form,
                # the nodes on its PINS line, reads back to the same fuse map.
                with open(os.path.join(work, "pin_" + stem + ".jed"), "rb") as f:
                    notes = [l for l in f.read().decode("latin-1").split("*") if "NOTE PINS" in l]
                with open(os.path.join(work, "pin_" + stem + ".jed.rpt"), errors="replace") as f:
                    said = f.read()
                pins_line = first.split("#$ NODES")[0]
                on_pins = [m.group(1) for m in re.finditer(r"(\d+)  :  \((n\d)\)", said) if int(m.group(1)) <= 44]
                check(not re.search(r"\bn\d:", pins_line) and not any(re.search(r"\bn\d:", l) for l in notes)
                      and on_pins and not re.search(r"(reg|cmb)::n\d", said),
                      f"{pla}: a node named as a pin: {first!r} {notes} {on_pins}")
                nodes = first.split("#$ NODES")[1].split()[1:]
                entries = pins_line.split()[3:] + [e for e in nodes if int(e.split(":")[1]) <= 44]
                buried = [e for e in nodes if int(e.split(":")[1]) > 44]
                older = "#$ PINS %d %s\n#$ NODES %d %s\n" % (len(entries), " ".join(entries), len(buried),
                                                             " ".join(buried))
                with open(os.path.join(work, "older.plc"), "w") as f:
                    f.write(older)
                rc = devplace(pla, work, "older_" + stem + ".jed", ["-pin", "-plc", "older.plc"])
                with open(os.path.join(work, "older_" + stem + ".jed"), "rb") as f:
                    c = f.read()
                with open(os.path.join(work, "pin_" + stem + ".jed"), "rb") as f:
                    a = f.read()
                check(rc == 0 and a[a.index(b"\x02"):] == c[c.index(b"\x02"):],
                      f"{pla}: the older listing {older!r} reads back to another fuse map (status {rc})")
            if pla == "s37_feedback_1.pla":
                check("#$ PINFB " in first, f"{pla}: no switched feedbacks listed: {first!r}")
                # Without that line its placement does not route: the failure
                # names the placement file, not only a signal.
                with open(os.path.join(work, "cut.plc"), "w") as f:
                    f.write(first.split("#$ PINFB")[0])
                rc = devplace(pla, work, "cut_" + stem + ".jed", ["-pin", "-plc", "cut.plc"])
                with open(os.path.join(work, "cut_" + stem + ".jed.rpt"), errors="replace") as f:
                    said = f.read()
                check(rc == 1 and "  Information: Placement file cut.plc does not fit the design;" in said,
                      f"{pla} without its PINFB line: status {rc}, the file not named")
            with open(os.path.join(work, "pin_" + stem + ".jed"), "rb") as f:
                a = f.read()
            with open(os.path.join(work, "pin2_" + stem + ".jed"), "rb") as f:
                b = f.read()
            # The header before STX names the file and the time.
            check(b"\x02" in a and a[a.index(b"\x02"):] == b[b.find(b"\x02"):],
                  f"{pla}: the read-back wrote another JEDEC file")
            with open(os.path.join(work, stem + "_pins.plc"), "w") as f:
                f.write(first.split("#$ NODES")[0])
            rc = devplace(pla, work, "pin3_" + stem + ".jed", ["-pin", "-plc", stem + "_pins.plc"])
            check(rc == 0, f"{pla} read back from its pins alone: status {rc}")
            if rc == 0:
                to_prove("pin3_" + stem + ".jed", work, "pin3_" + stem, pla, jobs, stem + "_pins.plc")
            rc, text = decode("pin2_" + stem + ".jed", work)
            check(rc == 0, f"pin2_{stem}.jed: decoder")
            if rc != 0:
                continue
            if pla in nodes_on_io:
                node = nodes_on_io[pla].split(":")[0]
                named = next((l.split()[3:] for l in text.splitlines() if l.startswith("#$ NODES ")), [])
                check(nodes_on_io[pla] in named, f"pin2_{stem}.jed: the fuse map does not name {node}: {named}")
            with open(os.path.join(work, "pin2_" + stem + ".jed.rpt"), errors="replace") as f:
                text = map_replaced(text, replaced_names(f.read()))
            with open(os.path.join(work, "pin2_" + stem + ".dec.pla"), "w") as f:
                f.write(text)
            jobs.append(("pin2_" + stem, pla, "pin2_" + stem + ".dec.pla"))

        # A full K828 design refitted from the pins of its listing alone (no
        # PINFB line): its nodes float, and the pass that places nodes by the
        # interconnect finds places for them, free pins' macrocells among
        # them.
        for ext in ("pla", "plc"):
            shutil.copy(os.path.join(SRC, "fitter", "tests", "pins_refit_k828." + ext), work)
        rc = devplace("pins_refit_k828.pla", work, "pins_refit_k828.jed", ["-pin", "-plc", "pins_refit_k828.plc"])
        check(rc == 0, f"pins_refit_k828.pla refitted from its pins: status {rc}")
        if rc == 0:
            to_prove("pins_refit_k828.jed", work, "pins_refit_k828", "pins_refit_k828.pla", jobs)

        # One start of abc for every pair.
        with open(os.path.join(work, "jobs.txt"), "w") as f:
            for stem, a, b in jobs:
                f.write(f"{stem}\t{a}\t{b}\n")
        # About 45 s of CPU on an idle machine.
        r = sh(["placec", "--batch", "jobs.txt", "--path", DATA], work, cpu=1200)
        out = r.stdout.decode("latin-1")
        for stem, _, _ in jobs:
            check(f"{stem} equivalent" in out.splitlines(), f"{stem}: not proven equivalent: " +
                  " ".join(l for l in out.splitlines() if l.startswith(stem + " ")))
    finally:
        shutil.rmtree(work)
    return summary()


if __name__ == "__main__":
    sys.exit(main())
