"""Fits of devplace checked by oracles that do not share its code.

Every design is run through `fitdump` (devplace, then the fit written out).
For each fit:
- the router: networkx finds a matching that covers the inputs a LAB needs
  exactly when the router routed that LAB, and every multiplexer input the
  router chose (unconnected positions counted) selects its source;
- the fit: per LAB at most 16 outputs, pin outputs within the I/O
  macrocells, interconnect inputs within the LAB's limit, outputs on the
  LAB's macrocell positions, registered outputs agreeing with the LAB's
  preset and reset banks, at most two output enables per half, one
  polarity per clock pin, and every product-term identifier in a slot of
  its macrocell's window.
"""
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

import networkx as nx
from networkx.algorithms import bipartite

import steps
from tally import check, summary

SRC = os.environ["ZYRA_SOURCE_DIR"]
DATA = os.path.join(SRC, "data")
FIXTURES = os.path.join(SRC, "plamodel", "tests", "fixtures")
DEVICES = ["K820", "K826", "K827", "K828"]


def run(pla, work, extra=(), dump="fit.txt", rpt="fit.rpt"):
    path = os.path.join(work, dump)
    if os.path.exists(path):
        os.remove(path)
    r = steps.run(["fitdump", path, pla, "-path", DATA, "-silent", "-NoJEDEC", "-rpt", rpt] + list(extra), 120,
                  cwd=work, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    text = open(path).read() if os.path.exists(path) else ""
    report = open(os.path.join(work, rpt), errors="replace").read()
    return r.returncode, text, report


def parse(text):
    fit = {"labs": {}, "windows": {}, "pos": {}}
    for line in text.splitlines():
        w = line.split()
        if not w:
            continue
        if w[0] == "DEVICE":
            fit["device"], fit["labcount"], fit["pins"] = w[1], int(w[2]), int(w[3])
        elif w[0] == "WINDOW":
            fit["windows"][int(w[1])] = [int(x) for x in w[2:]]
        elif w[0] == "POS":
            fit["pos"][int(w[1])] = w[2]
        elif w[0] == "LAB":
            lab = fit["labs"].setdefault(int(w[1]), {"mux": {}, "nc": {}, "outputs": [], "inputs": [], "cells": [],
                                                     "need": [], "dest": []})
            kind, rest = w[2], w[3:]
            if kind == "LIMITS":
                lab["io"], lab["buried"], lab["inputlimit"], lab["pimsources"] = map(int, rest)
            elif kind in ("MCELLPOS", "PIM", "CLOCKS", "SEED"):
                lab[kind.lower()] = [int(x) for x in rest]
            elif kind == "MUX":
                lab["mux"][int(rest[0])] = [int(x) for x in rest[1:]]
            elif kind == "NC":
                lab["nc"][int(rest[0])] = [int(x) for x in rest[1:]]
            elif kind == "BANKS":
                lab["ap"], lab["ar"] = rest
            elif kind == "OUTPUT":
                attrs = dict(x.split("=", 1) for x in rest[4:])
                lab["outputs"].append({"name": rest[0], "pos": int(rest[1]), "type": int(rest[2]),
                                       "pin": rest[3] == "1", **attrs})
            elif kind == "INPUT":
                lab["inputs"].append((rest[0], int(rest[1])))
            elif kind == "CELL":
                lab["cells"].append({"name": rest[0], "mcell": int(rest[1]), "placed": rest[2] == "1",
                                     "ptids": [int(x) for x in rest[3:]]})
            elif kind == "SLOTS":
                lab["slots"] = [int(x) for x in rest]
            elif kind == "NEED":
                lab["need"].append((int(rest[0]), rest[1], int(rest[2])))
            elif kind == "DEST":
                lab["dest"].append({"number": int(rest[0]), "id": int(rest[1]), "match": int(rest[2]),
                                    "index": int(rest[3]), "edges": rest[4:]})
    return fit


def check_router(fit, label):
    """Returns the LABs the router routed in full."""
    routed = set()
    for l, lab in sorted(fit["labs"].items()):
        needed = [s for (_, _, s) in lab["need"]]
        g = nx.Graph()
        tops = [("s", s) for s in needed]
        g.add_nodes_from(tops)
        for s in needed:
            for d in lab["mux"].get(s, []):
                g.add_edge(("s", s), ("d", d))
        matching = bipartite.maximum_matching(g, top_nodes=tops) if needed else {}
        full = all(("s", s) in matching for s in needed)
        matched = {d["match"] for d in lab["dest"] if d["match"]}
        router_full = bool(needed) and all(s in matched for s in needed) or not needed
        check(full == router_full, f"{label}: LAB {l} routed={router_full} but a full matching exists={full}")
        if router_full:
            routed.add(l)
        # Every choice selects its source through a connected input.
        used = set()
        for d in lab["dest"]:
            if not d["match"]:
                continue
            ok = 0 <= d["index"] < len(d["edges"]) and d["edges"][d["index"]] == str(d["match"])
            check(ok, f"{label}: LAB {l} multiplexer {d['id']} input {d['index']} does not select {d['match']}")
            check(d["id"] in lab["mux"].get(d["match"], []),
                  f"{label}: LAB {l} source {d['match']} cannot reach multiplexer {d['id']}")
            nc = [k for k, outs in lab["nc"].items() if d["id"] in outs]
            check(d["index"] not in nc, f"{label}: LAB {l} multiplexer {d['id']} uses an unconnected input")
            check(d["match"] not in used, f"{label}: LAB {l} source {d['match']} routed twice")
            used.add(d["match"])
    return routed


def check_fit(fit, label):
    pins = fit["pins"]
    for l, lab in sorted(fit["labs"].items()):
        cells = lab["mcellpos"]
        outs = lab["outputs"]
        check(len(outs) <= 16, f"{label}: LAB {l} holds {len(outs)} outputs")
        check(sum(1 for o in outs if o["pin"]) <= lab["io"], f"{label}: LAB {l} has too many pin outputs")
        check(len(lab["seed"]) <= lab["inputlimit"], f"{label}: LAB {l} needs {len(lab['seed'])} inputs")
        halves = ({}, {})
        clocks = {}
        for o in outs:
            where = f"{label}: LAB {l} output {o['name']}"
            check(o["pos"] in cells, f"{where} at {o['pos']}, not a macrocell of the LAB")
            if o["pin"]:
                check(0 < o["pos"] <= pins, f"{where}: a pin signal on node {o['pos']}")
            if o["type"] in (6, 7):
                # A constant 0 preset or reset is none.
                ap, ar, bap, bar = (("none" if x == "0" else x) for x in (o["ap"], o["ar"], lab["ap"], lab["ar"]))
                check(ap == bap and ar == bar,
                      f"{where}: preset/reset {o['ap']}/{o['ar']} against the banks {lab['ap']}/{lab['ar']}")
                if re.fullmatch(r"-?\d+", o["clk"]):
                    c = int(o["clk"])
                    clocks.setdefault(abs(c), set()).add(c > 0)
            if o["oe"] not in ("none", "1") and o["pos"] in cells:
                half = 0 if cells.index(o["pos"]) < 8 else 1
                halves[half][o["oe"]] = 1
        for h in (0, 1):
            check(len(halves[h]) <= 2, f"{label}: LAB {l} half {h} uses {len(halves[h])} output enables")
        for c, signs in clocks.items():
            check(len(signs) == 1, f"{label}: LAB {l} clock {c} used in both polarities")
        slots = lab.get("slots", [])
        for cell in lab["cells"]:
            if not cell["placed"]:
                continue
            where = f"{label}: LAB {l} {cell['name']} on macrocell {cell['mcell']}"
            out = [o for o in outs if o["name"].lower() == cell["name"].lower()]
            if out and out[0]["pos"]:
                check(cells[cell["mcell"]] == out[0]["pos"], f"{where}: position {out[0]['pos']}")
            window = fit["windows"].get(cell["mcell"], [])
            for p in cell["ptids"]:
                check(any(slots[k] == p for k in window if k < len(slots)),
                      f"{where}: identifier {p} in no slot of its window")


def generate(rng, device, outputs, registered, feedback, enables):
    """A design of floating signals: pins and nodes, combinational and
    registered outputs over shared products."""
    inputs = [f"i{k}" for k in range(10)]
    # No more preset/reset classes than the device's LABs hold.
    resets = [8] if device in ("K820", "K826") else [8, 9]
    lines = [f"#$ DEVICE {device}"]
    pool = []
    for _ in range(3 * outputs):
        lits = rng.sample(range(len(inputs)), rng.randint(1, 4))
        pool.append({i: rng.randint(0, 1) for i in lits})
    cols, rows_terms = [], []
    pin_outs, node_outs = [], []
    for o in range(outputs):
        name = f"y{o}"
        is_pin = rng.random() < 0.7
        (pin_outs if is_pin else node_outs).append(name)
        reg = rng.random() < registered
        terms = rng.sample(pool, rng.randint(1, 5))
        cols.append(name + (".d" if reg else ""))
        rows_terms.append(terms)
        if reg:
            cols.append(name + ".c")
            rows_terms.append([{len(inputs): 1}])
            if rng.random() < 0.3:
                cols.append(name + ".ar")
                rows_terms.append([{rng.choice(resets): 1}])
        if is_pin and rng.random() < enables:
            cols.append(name + ".oe")
            rows_terms.append([{rng.randrange(len(inputs)): 1}])
    ilb = inputs + ["clk"]
    # Buried feedback: a node's output used by later outputs.
    fb_nodes = [n for n in node_outs if rng.random() < feedback]
    for n in fb_nodes:
        ilb.append(n)
        k = ilb.index(n)
        for t in range(len(cols)):
            if cols[t].split(".")[0] != n and not cols[t].endswith((".c", ".oe", ".ar")) and rng.random() < 0.2:
                rows_terms[t] = rows_terms[t] + [{k: 1, 0: 1}]
    lines.append("#$ PINS %d %s" % (len(inputs) + 1 + len(pin_outs), " ".join(inputs + ["clk"] + pin_outs)))
    if node_outs:
        lines.append("#$ NODES %d %s" % (len(node_outs), " ".join(node_outs)))
    rows = {}
    order = []
    for c, terms in enumerate(rows_terms):
        for t in terms:
            cube = "".join("1" if t.get(i) == 1 else "0" if t.get(i) == 0 else "-" for i in range(len(ilb)))
            if cube not in rows:
                rows[cube] = ["0"] * len(cols)
                order.append(cube)
            rows[cube][c] = "1"
    lines += [f".i {len(ilb)}", f".o {len(cols)}", ".ilb " + " ".join(ilb), ".ob " + " ".join(cols),
              f".p {len(order)}"]
    lines += [f"{cube} {''.join(rows[cube])}" for cube in order]
    lines.append(".e")
    return "\n".join(lines) + "\n"


def generate_feedback(rng, device):
    """Registers that read only each other's register feedback: on the sparse
    device their routing fails until feedbacks switch to the pins."""
    n = rng.randint(14, 24)
    outs = [f"y{k}" for k in range(n)]
    ilb = ["clk"] + [f"y{k}.q" for k in range(n)]
    cols = [c for o in range(n) for c in (f"y{o}.d", f"y{o}.c")]
    rows = []
    for o in range(n):
        for _ in range(rng.randint(2, 4)):
            cube = ["-"] * len(ilb)
            for q in rng.sample(range(n), 3):
                cube[1 + q] = str(rng.randint(0, 1))
            bits = ["0"] * len(cols)
            bits[2 * o] = "1"
            rows.append("".join(cube) + " " + "".join(bits))
        bits = ["0"] * len(cols)
        bits[2 * o + 1] = "1"
        rows.append("1" + "-" * n + " " + "".join(bits))
    lines = [f"#$ DEVICE {device}", "#$ PINS %d %s" % (1 + n, " ".join(["clk"] + outs)), f".i {len(ilb)}",
             f".o {len(cols)}", ".ilb " + " ".join(ilb), ".ob " + " ".join(cols), f".p {len(rows)}"]
    return "\n".join(lines + rows + [".e"]) + "\n"


def masked(report):
    return re.sub(r"\d\d:\d\d:\d\d|\d\d/\d\d/\d\d", "T", report)


def fits(pla, work, label, expect_fit=True):
    rc, text, report = run(pla, work)
    if expect_fit:
        check(rc == 0, f"{label}: status {rc}")
        check("DESIGN SIGNAL PLACEMENT    (" in report, f"{label}: no placement section")
        check("Routing signals to Logic Blocks." in report, f"{label}: no routing")
    fit = parse(text)
    if not fit["labs"]:
        check(False, f"{label}: no fit written")
        return rc, report, fit
    for l in fit["labs"]:
        if rc == 0:
            check(f"Fitting signals to Logic Block {chr(64 + l)}." in report, f"{label}: LAB {l} not fitted")
    routed = check_router(fit, label)
    if rc == 0:
        check(routed == set(fit["labs"]), f"{label}: status 0 with unrouted LABs")
    check_fit(fit, label)
    return rc, report, fit


def check_passes(report, name):
    """Levelling before the second placement pass, swapping before the fourth,
    neither without a routing failure; the sixth pass starts over and so
    levels before the seventh and swaps before the ninth; a tenth does
    neither."""
    # The passes' reports: the placement section's text before each failure
    # and after the last (the partitioner before it may swap too).
    report = report[report.find("DESIGN SIGNAL PLACEMENT"):]
    failed = [m.start() for m in re.finditer("Routing Failed on LAB", report)]
    bounds = [0] + failed + [len(report)]
    parts = [report[bounds[k]:bounds[k + 1]] for k in range(len(bounds) - 1)]
    for k, part in enumerate(parts):
        levels = 1 if k in (1, 6) else 0
        swaps = 1 if k in (3, 8) else 0
        check(part.count("Levelling resources.") == levels, f"{name}: pass {k + 1} levels {part.count('Levelling')}")
        check(part.count("Minimizing interconnect between Logic Blocks") == swaps,
              f"{name}: pass {k + 1} swaps {part.count('Minimizing')}")


def check_reworks(report, name):
    """Within one placement pass no signal is reworked twice at one position
    of one LAB (the history refuses it)."""
    for number, part in enumerate(report.split("Routing Failed on LAB")):
        seen = re.findall(r"Reworking routing for signal (\S+) in LAB (\d+)\.", part)
        check(len(seen) == len(set(seen)), f"{name}: pass {number + 1} reworks {seen}")


def main():
    work = tempfile.mkdtemp()
    try:
        rng = random.Random(28)
        # The example designs of the PLA reader (K820).
        for f in ["comb", "buried", "di", "groups", "optimized"]:
            shutil.copy(os.path.join(FIXTURES, f + ".pla"), work)
            fits(f + ".pla", work, f)
        # Generated designs on every device, light to full.
        statuses = {}
        for device in DEVICES:
            for k in range(8):
                outputs = {"K820": 8, "K826": 10, "K827": 20, "K828": 40}[device] * (k + 2) // 6
                pla = generate(rng, device, outputs, 0.5, 0.3, 0.3)
                name = f"{device}_{k}.pla"
                open(os.path.join(work, name), "w").write(pla)
                sparse = device == "K820"
                rc, report, fit = fits(name, work, name, expect_fit=not sparse)
                statuses[(device, rc)] = statuses.get((device, rc), 0) + 1
                if rc != 0 and not sparse:
                    continue
                if sparse and rc != 0:
                    # Nine placement passes (from the fifth on with the
                    # inputs by class and number, the sixth starting over),
                    # the last one reporting the failure.
                    counts = [report.count(t) for t in ("Routing Failed on LAB", "Enabling option to switch",
                                                        "PIM route failed on signal")]
                    check(rc == 1 and counts == [8, 5, 1], f"{name}: status {rc}, messages 44/45/84 {counts}")
                check_reworks(report, name)
                check_passes(report, name)
        check(any("Reworking routing for signal" in run(f"K820_{k}.pla", work)[2] for k in range(8)),
              "no generated design is reworked on the sparse device")
        # The fixture whose first routing fails at an input: the rework moves
        # it and the next routing succeeds in the same pass.
        shutil.copy(os.path.join(SRC, "fitter", "tests", "rework_k820.pla"), work)
        rc, report, fit = fits("rework_k820.pla", work, "rework_k820")
        rework = report.find("Reworking routing for signal")
        check(rework > 0 and report.find("Routing signals to Logic Blocks.", rework) > rework
              and "Routing Failed on LAB" not in report, "rework_k820: not routed after a rework")
        # Two fixed inputs that share a multiplexer in every LAB: no rework
        # may move them, so every pass fails.
        name = "fixed_conflict.pla"
        open(os.path.join(work, name), "w").write(
            "#$ DEVICE K820\n#$ PINS 4 a:2 b:29 y z\n.i 2\n.o 2\n.ilb a b\n.ob y z\n.p 3\n11 10\n1- 01\n-1 01\n.e\n")
        rc, report, fit = fits(name, work, name, expect_fit=False)
        counts = [report.count(t) for t in ("Routing Failed on LAB", "Enabling option to switch",
                                            "PIM route failed on signal", "Reworking routing")]
        check(rc == 1 and counts == [8, 5, 1, 0], f"{name}: status {rc}, messages 44/45/84/40 {counts}")
        check_passes(report, name)
        # The same with its pins fixed and a node floating: a tenth pass
        # looks for the node's place, finds none that routes, and fails.
        name = "fixed_conflict_node.pla"
        open(os.path.join(work, name), "w").write(
            "#$ DEVICE K820\n#$ PINS 5 clk:1 a:2 b:29 y:7 z:8\n#$ NODES 1 n\n.i 4\n.o 4\n.ilb a b clk n\n"
            ".ob y z n.d n.c\n.p 5\n11-1 1000\n1--- 0100\n-1-- 0100\n01-- 0010\n--1- 0001\n.e\n")
        rc, report, fit = fits(name, work, name, expect_fit=False)
        counts = [report.count(t) for t in ("Routing Failed on LAB", "Enabling option to switch",
                                            "PIM route failed on signal", "Reworking routing")]
        check(rc == 1 and counts == [9, 5, 1, 0], f"{name}: status {rc}, messages 44/45/84/40 {counts}")
        check_passes(report, name)
        # Feedback switched to the pin where a register feedback cannot be
        # routed: warning 15, and some of these designs fit after it.
        switched = 0
        for k in range(6):
            name = f"feedback_{k}.pla"
            open(os.path.join(work, name), "w").write(generate_feedback(rng, "K820"))
            rc, report, fit = fits(name, work, name, expect_fit=False)
            check(rc in (0, 1), f"{name}: status {rc}")
            if rc == 0 and re.search(r"Warning: Routing Congestion on y\d+, changing feedback \.Q -> \.PIN\.", report):
                switched += 1
        check(switched > 0, "no design fits after switching a feedback to its pin")
        # Two runs give the same report, -dbg1 the same fit.
        name = "K827_5.pla"
        rc1, t1, r1 = run(name, work, dump="a.txt")
        rc2, t2, r2 = run(name, work, dump="b.txt")
        rc3, t3, r3 = run(name, work, extra=["-dbg1"], dump="c.txt")
        check(masked(r1) == masked(r2), "two runs write different reports")
        check(t1 == t2 and t1 == t3, "-dbg1 or a second run gives another fit")
    finally:
        shutil.rmtree(work)
    return summary()


if __name__ == "__main__":
    sys.exit(main())
