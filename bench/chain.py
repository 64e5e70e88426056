#!/usr/bin/env python3
"""The chain benchmark (run it through bench/chain.sh, which sets the paths).

    chain.py [--size smoke|small|large] [--timeout S] [--no-proof] [--no-plot] OUTDIR

For every generated design (bench/chaingen.py) of the chosen size set, in
OUTDIR/NAME: our chain (mkvif, vhsyn, eqtune's first pass, then the minimizer
and a later pass while eqtune asks for one, devplace for the K826) and, side
by side, the flow a user would pick instead: the VHDL that `vifdump --vhdl`
prints for the design, made readable for ghdl as the proof tool makes it,
through `ghdl --synth --out=verilog` and yosys (`synth; dffunmap; abc -sop`).
Unless --no-proof, vhdlproof.py also proves eqtune's final PLA against the
design's VHDL, so that no figure stands for a wrong result.

Like with like: ghdl encodes an enumeration in binary, so a state machine's
row ("fsm") is our chain on the machine in sequential encoding; the same
machine one-hot, as the design asks, is a note of the row. A "tcounter" is
synthesized with T registers (vhsyn -ft). The minimizer between eqtune's
passes (plashell, the stand-in for the suite's shell) is timed apart:
"ours" is vhsyn, eqtune and devplace, "+min" ours with the minimizer, as a
user runs the chain; the ratios are each of them to the peer's. Below the
table, the growth of each program's time over the sizes of each kind: the
exponent k of n^k fitted (least squares, log-log) to the sizes where the
program took at least 0.05 s, and between the two largest such sizes.
After the chain's rows, the fitter's slow path: devplace alone on generated
designs that request up to every macrocell of the K828 (bench/fitgen.py),
with no peer.

Prints the table (OUTDIR/chain.txt), writes OUTDIR/chain.csv and, unless
--no-plot, OUTDIR/chain.png. Times are CPU seconds (user + system) of each
program and its children, which a loaded machine disturbs less than wall
time. Exit 0 when the table was made (designs that fail are rows of the
table with the reason in the notes), 2 when a tool is missing.
"""
import csv
import json
import os
import re
import resource
import shutil
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.dirname(here)
sys.path.insert(0, os.path.join(root, "tools", "vhdlproof"))
import vhdlproof  # noqa: E402  (the proof tool's adapter of the printed VHDL)

sys.path.insert(0, here)
import chaingen  # noqa: E402
import fitgen  # noqa: E402

SIZES = {
    "smoke": [("counter", 4), ("random", 8)],
    "small": [("counter", n) for n in (4, 8, 16, 32)] + [("tcounter", n) for n in (4, 8, 16)] +
             [("fsm", n) for n in (4, 8, 16)] + [("adder", n) for n in (4, 8)] + [("flatadder", 8)] +
             [("random", n) for n in (8, 16, 32, 1024)] + [("wideor", n) for n in (12, 16, 20)] +
             [("compare", n) for n in (4, 8, 16)] + [("parity", n) for n in (8, 12, 16)] +
             [("full", n) for n in (64, 128)],
    "large": [("counter", n) for n in (4, 8, 16, 32, 64)] + [("tcounter", n) for n in (4, 8, 16, 32)] +
             [("fsm", n) for n in (4, 8, 16, 32, 64)] + [("adder", n) for n in (4, 8, 16, 32)] +
             [("flatadder", n) for n in (8, 10, 12)] + [("random", n) for n in (8, 16, 24, 32, 1024, 5000)] +
             [("wideor", n) for n in (12, 16, 20)] +
             [("compare", n) for n in (4, 8, 12, 16, 24, 32)] + [("parity", n) for n in (8, 12, 16, 18, 24, 32)] +
             [("full", n) for n in (64, 96, 124, 128)],
}
# The default time-out of one program, by size set.
TIMEOUTS = {"smoke": 120, "small": 120, "large": 600}
# vhsyn's options by kind.
VHSYN_OPTIONS = {"tcounter": ["-ft"]}
TOOLS = ["mkvif", "vhsyn", "eqtune", "devplace", "vifdump", "plashell", "ghdl", "yosys", "berkeley-abc"]
PEER_SCRIPT = "read_verilog design.v; synth -top k826; dffunmap; abc -sop; opt_clean; stat; write_json peer.json"


class Step:
    """One program run: status, CPU seconds, output text; None status on a time-out.
    With apart set, the diagnostics stay out of the text (a program whose output is a file)."""

    def __init__(self, cmd, cwd, timeout, stdout=None, apart=False):
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        err = subprocess.PIPE if apart else subprocess.STDOUT
        self.errors = ""
        try:
            r = subprocess.run(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=err, timeout=timeout)
            self.status, self.text = r.returncode, r.stdout.decode("latin-1")
            if apart:
                self.errors = r.stderr.decode("latin-1")
        except subprocess.TimeoutExpired as e:
            self.status, self.text = None, (e.stdout or b"").decode("latin-1")
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        self.cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
        if stdout and self.status is not None:
            with open(os.path.join(cwd, stdout), "w") as f:
                f.write(self.text)

    def failed(self):
        return self.status != 0

    def why(self, program, timeout):
        if self.status is None:
            return "%s: no result within %d s" % (program, timeout)
        lines = [l.strip() for l in (self.errors + self.text).splitlines() if re.search(r"error|fatal|failed|stopped|^[\w.]+:\d+:\d+:", l, re.I)]
        return "%s: status %d%s" % (program, self.status, (": " + lines[0][:150]) if lines else "")


# A register's clock, asynchronous reset and preset: pins of the flip-flop on
# the peer's side, so left out of the counts on ours too.
CONTROLS = ("C", "AR", "AP")


def suffix(column):
    """A PLA column's modifier (q0.D -> D), without its polarity mark."""
    return column.split(".", 1)[1].rstrip("-+").upper() if "." in column else ""


def pla_counts(path):
    """Product terms and literals of a PLA file, counted per output column
    (a row that feeds two outputs is two product terms, as two macrocells
    each need their own) except the register controls, and the registers
    (outputs with a .D, .T, .J, .K, .R or .S column). The .ilb and .ob
    lists run over as many lines as the .i and .o counts ask."""
    terms = lits = 0
    regs = set()
    size = {".i": 0, ".o": 0}
    outs, want, into = [], 0, []
    for line in open(path, encoding="latin-1"):
        w = line.split()
        if not w or w[0].startswith("#"):
            continue
        if want:
            into += w[:want]
            want -= len(w[:want])
        elif w[0] in size and len(w) > 1 and w[1].isdigit():
            size[w[0]] = int(w[1])
        elif w[0] in (".ilb", ".ob"):
            n = size[".i" if w[0] == ".ilb" else ".o"]
            into = [] if w[0] == ".ilb" else outs
            del into[:]
            into += w[1:n + 1]
            want = n - len(into)
        elif len(w) == 2 and set(w[0]) <= set("01-~?") and set(w[1]) <= set("01-~?"):
            n = sum(1 for c in w[0] if c in "01")
            for o, c in zip(outs, w[1]):
                if c == "1" and suffix(o) not in CONTROLS:
                    terms += 1
                    lits += n
        if not want:
            regs.update(o.split(".", 1)[0] for o in outs if suffix(o) in ("D", "T", "J", "K", "R", "S"))
    return terms, lits, len(regs)


def peer_counts(path):
    """Product terms and literals of yosys's $sop cells, and its flip-flops."""
    terms = lits = ffs = 0
    for mod in json.load(open(path))["modules"].values():
        for cell in mod["cells"].values():
            if cell["type"] == "$sop":
                p = cell["parameters"]
                depth, width, table = int(p["DEPTH"], 2), int(p["WIDTH"], 2), p["TABLE"]
                terms += depth
                lits += sum(1 for k in range(0, 2 * width * depth, 2) if table[k:k + 2] != "00")
            elif "DFF" in cell["type"]:
                ffs += 1
    return terms, lits, ffs


def ours(d, name, timeout, notes, options=()):
    """Our chain in directory d; a dict of figures."""
    res = {}
    s = Step(["vhsyn", name, "-q"] + list(options), d, timeout)
    res["vhsyn"] = s.cpu
    if s.failed() or not os.path.exists(os.path.join(d, name + ".pla")) or os.path.getsize(os.path.join(d, name + ".pla")) == 0:
        rpt = os.path.join(d, name + ".rpt")
        why = s.why("vhsyn", timeout)
        if s.status is not None and os.path.exists(rpt):
            errs = [l.strip() for l in open(rpt, encoding="latin-1") if re.search(r"\((E|F)\d+\)|rror", l)]
            if errs:
                why = "vhsyn: status %d: %s" % (s.status, errs[0][:150])
        notes.append(why)
        return res
    data = os.path.join(os.environ["VANTREL_DIR"], "bin")
    cpu = 0.0
    s = Step(["eqtune", name + ".pla", "-out", "c0.pla", "-path", data, "-silent", "-rpt", "eqtune.r0"], d, timeout)
    cpu += s.cpu
    if s.failed():
        res["eqtune"] = cpu
        notes.append(s.why("eqtune", timeout))
        return res
    # After the first pass: the minimizer and a later pass, again while the
    # later pass exits 5 (at most 6 rounds, as chainrun runs them).
    rounds = 0
    while True:
        m = Step(["plashell", "c%d.pla" % rounds, "m%d.pla" % rounds], d, timeout)
        res["minimizer"] = res.get("minimizer", 0.0) + m.cpu
        if m.failed():
            res["eqtune"] = cpu
            notes.append(m.why("minimizer", timeout))
            return res
        rounds += 1
        s = Step(["eqtune", "m%d.pla" % (rounds - 1), "-pass", str(rounds + 1), "-rr_esp", "5", "-out", "c%d.pla" % rounds,
                  "-path", data, "-silent", "-rpt", "eqtune.r%d" % rounds], d, timeout)
        cpu += s.cpu
        if s.status == 5 and rounds < 6:
            continue
        break
    res["eqtune"] = cpu
    if s.failed():
        notes.append(s.why("eqtune", timeout))
        return res
    final = os.path.join(d, "final.pla")
    shutil.copy(os.path.join(d, "c%d.pla" % rounds), final)
    res["pt"], res["lit"], res["ff"] = pla_counts(final)
    fit(d, "final.pla", name + ".jed", res, timeout, notes)
    return res


# Why a design does not fit, from devplace's first error: the column says
# which resource ran out ("no" where the error names none of them).
UNFIT = [(r"too many product terms", "terms"), (r"PRESET/RESET|AP/AR", "pairs"),
         (r"PIN signals|Input signal .* could not be assigned|pins", "pins"),
         (r"Output signal .* could not be assigned|macrocells|output signals", "cells"),
         (r"input signals", "inputs"), (r"route|PIM", "routing")]


def unfit_reason(error):
    return next((word for pattern, word in UNFIT if re.search(pattern, error, re.I)), "no")


def fit(d, pla, jed, res, timeout, notes):
    """devplace on a PLA file in directory d: its time and the fit into res
    (macrocells used of the device's, or why it does not fit)."""
    s = Step(["devplace", pla, "-out", jed, "-silent"], d, timeout)
    res["devplace"] = s.cpu
    rpt = os.path.join(d, "$DEVPLACE.RPT")
    if s.status == 0:
        m = re.search(r"^\s*Macrocells Used\s+(\d+)\s+(\d+)\s*$", open(rpt, encoding="latin-1").read(), re.M) \
            if os.path.exists(rpt) else None
        res["fit"] = "%s/%s" % m.groups() if m else "yes"
    else:
        errs = [l.strip() for l in open(rpt, encoding="latin-1") if re.match(r"\s*Error:", l)] if os.path.exists(rpt) else []
        res["fit"] = unfit_reason(errs[0] if errs else "")
        notes.append("devplace: status %s%s" % (s.status if s.status is not None else "time-out",
                                                (": " + errs[0][:150]) if errs else ""))
    return res


def peer(d, name, timeout, notes):
    res = {}
    s = Step(["vifdump", "--vhdl", name + ".vif"], d, timeout)
    if s.failed():
        notes.append(s.why("vifdump --vhdl", timeout))
        return res
    vhdl = vhdlproof.adapt(s.text)
    with open(os.path.join(d, "design.vhd"), "w") as f:
        f.write(vhdl)
    s = Step(["ghdl", "--synth", "--std=08", "--out=verilog", "design.vhd", "-e", "k826"], d, timeout, apart=True)
    res["ghdl"] = s.cpu
    if s.failed():
        notes.append(s.why("ghdl --synth", timeout))
        res["failed"] = True
        return res
    with open(os.path.join(d, "design.v"), "w") as f:
        f.write(s.text)
    s = Step(["yosys", "-q", "-p", PEER_SCRIPT], d, timeout)
    res["yosys"] = s.cpu
    if s.failed():
        notes.append(s.why("yosys", timeout))
        return res
    res["pt"], res["lit"], res["ff"] = peer_counts(os.path.join(d, "peer.json"))
    return res


def prove(d, name, timeout, notes):
    s = Step([sys.executable, os.path.join(root, "tools", "vhdlproof", "vhdlproof.py"), name + ".vif",
              "--keep", "vhdlproof", "--", "-r", "final.pla"], d, timeout)
    if s.status == 0:
        return "holds"
    said = [l.strip() for l in s.text.splitlines() if l.startswith(("differs", "vhdlproof:"))]
    notes.append("proof: " + (said[0][:150] if said else s.why("vhdlproof", timeout)))
    return "differs" if s.status == 1 else "failed"


COLUMNS = ["design", "ff", "pt", "lit", "peer_ff", "peer_pt", "peer_lit", "fit", "proof",
           "vhsyn", "eqtune", "devplace", "ours", "minimizer", "total", "ghdl", "yosys", "peer", "ratio", "total_ratio",
           "notes"]


def fmt_time(x):
    return "-" if x is None else "%.2f" % x


def programs(o):
    """The CPU seconds of our programs, the minimizer stand-in left out;
    None unless the chain reached its final PLA."""
    return sum(o.get(k) or 0.0 for k in ("vhsyn", "eqtune", "devplace")) if "pt" in o else None


def run_design(kind, size, out, timeout, proof):
    name = "%s%d" % (kind, size)
    d = os.path.join(out, name)
    shutil.rmtree(d, ignore_errors=True)
    os.makedirs(d)
    notes = []
    row = {"design": name, "kind": kind, "size": size}
    if kind == "full":
        # devplace alone on the K828.
        with open(os.path.join(d, name + ".pla"), "w") as f:
            f.write(fitgen.design(size))
        o = {}
        fit(d, name + ".pla", name + ".jed", o, timeout, notes)
        row["fit"], row["devplace"] = o.get("fit"), o.get("devplace")
        row["ours"] = o.get("devplace")
        row["notes"] = notes
        return row
    # A state machine runs in the peer's (binary) encoding, sequential; as
    # the design asks, one-hot, it is a note.
    design = "fsmseq%d" % size if kind == "fsm" else name
    with open(os.path.join(d, design + ".recipe"), "w") as f:
        f.write(chaingen.KINDS["fsmseq" if kind == "fsm" else kind](size))
    s = Step(["mkvif", design + ".recipe", design + ".vif"], d, timeout)
    if s.failed():
        notes.append(s.why("mkvif", timeout))
    else:
        o = ours(d, design, timeout, notes, VHSYN_OPTIONS.get(kind, ()))
        p = peer(d, design, timeout, notes)
        for k in ("ff", "pt", "lit", "fit", "vhsyn", "eqtune", "minimizer", "devplace"):
            row[k] = o.get(k)
        for k in ("ff", "pt", "lit"):
            row["peer_" + k] = p.get(k)
        row["ghdl"], row["yosys"] = p.get("ghdl"), p.get("yosys")
        row["ours"] = programs(o)
        if "pt" in p:
            row["peer"] = p["ghdl"] + p["yosys"]
        if row.get("ours") is not None:
            row["total"] = row["ours"] + (row.get("minimizer") or 0.0)
        if row.get("ours") is not None and row.get("peer"):
            row["ratio"] = row["ours"] / row["peer"]
            row["total_ratio"] = row["total"] / row["peer"]
        # The proof reads the same VHDL as ghdl on the peer's side: where
        # that failed, the peer's note says why.
        if proof and "pt" in o and "ghdl" in p and "failed" not in p:
            row["proof"] = prove(d, design, timeout, notes)
        if kind == "fsm":
            one_hot(os.path.join(d, "onehot"), size, timeout, notes)
    row["notes"] = notes
    return row


def one_hot(d, size, timeout, notes):
    """Our chain on the one-hot machine: its figures as a note."""
    name = "fsm%d" % size
    os.makedirs(d)
    with open(os.path.join(d, name + ".recipe"), "w") as f:
        f.write(chaingen.KINDS["fsm"](size))
    said = []
    o = ours(d, name, timeout, said) if not Step(["mkvif", name + ".recipe", name + ".vif"], d, timeout).failed() else {}
    if programs(o) is None:
        notes.append("one-hot: no result (%s)" % ("; ".join(said) or "mkvif failed"))
        return
    notes.append("one-hot: %d registers, %d terms, %d literals, fit %s; %.2f s (minimizer %.2f s)" % (
        o["ff"], o["pt"], o["lit"], o.get("fit") or "-", programs(o), o.get("minimizer") or 0.0))


def table(rows):
    head = ("%-10s | %4s %6s %7s | %4s %6s %7s | %-7s %-7s | %7s %7s %8s %7s | %7s %7s | %6s %6s %6s | %6s %6s" %
            ("design", "ff", "terms", "literal", "ff", "terms", "literal", "fit", "PLA",
             "vhsyn", "eqtune", "devplace", "ours", "minimiz", "+min", "ghdl", "yosys", "peer", "ours", "+min"))
    group = "%-10s | %-19s | %-19s | %-15s | %-32s | %-15s | %-20s | %s" % (
        "", "our final PLA", "peer: yosys's SOP", "device  final", "CPU seconds of our programs", "shell, sum",
        "CPU seconds of peer", "ratio to peer")
    lines = [group, head, "-" * len(head)]
    notes = []

    def v(x, f="%d"):
        return "-" if x is None else f % x

    for r in rows:
        marks = ""
        for n in r["notes"]:
            # One note for one reason, whatever line of a file it names.
            n = re.sub(r"\bdesign\.vhd:\d+:\d+: ", "", n)
            if n.startswith("one-hot:"):
                n = "%s %s" % (r["design"], n)
            if n not in notes:
                notes.append(n)
            marks += "[%d]" % (notes.index(n) + 1)
        lines.append("%-10s | %4s %6s %7s | %4s %6s %7s | %-7s %-7s | %7s %7s %8s %7s | %7s %7s | %6s %6s %6s | %6s %6s %s" % (
            r["design"], v(r.get("ff")), v(r.get("pt")), v(r.get("lit")),
            v(r.get("peer_ff")), v(r.get("peer_pt")), v(r.get("peer_lit")),
            r.get("fit") or "-", r.get("proof") or "-",
            fmt_time(r.get("vhsyn")), fmt_time(r.get("eqtune")), fmt_time(r.get("devplace")), fmt_time(r.get("ours")),
            fmt_time(r.get("minimizer")), fmt_time(r.get("total")), fmt_time(r.get("ghdl")), fmt_time(r.get("yosys")),
            fmt_time(r.get("peer")), v(r.get("ratio"), "%.2f"), v(r.get("total_ratio"), "%.2f"), marks))
    lines.append("")
    lines += ["[%d] %s" % (i + 1, n) for i, n in enumerate(notes)]
    lines += [""] + growth(rows)
    return "\n".join(lines) + "\n"


# Times below this are mostly a program's start-up: they say nothing of growth.
GROWTH_FLOOR = 0.05
GROWTH_PROGRAMS = ["vhsyn", "eqtune", "minimizer", "devplace", "ours", "total", "peer"]


def exponents(points):
    """(fitted, top) exponents k of time = c n^k over (size, seconds) points
    at or above the floor; None where fewer than two are left."""
    import math
    pts = [(math.log(n), math.log(t)) for n, t in points if t is not None and t >= GROWTH_FLOOR]
    if len(pts) < 2:
        return None, None
    mx, my = sum(x for x, _ in pts) / len(pts), sum(y for _, y in pts) / len(pts)
    sxx = sum((x - mx) ** 2 for x, _ in pts)
    fitted = sum((x - mx) * (y - my) for x, y in pts) / sxx if sxx else None
    (x1, y1), (x2, y2) = pts[-2], pts[-1]
    return fitted, ((y2 - y1) / (x2 - x1) if x2 != x1 else None)


def growth(rows):
    """The growth table: per kind, each program's exponent over the kind's
    sizes (fitted / between the two largest sizes)."""
    head = "%-10s | %s" % ("growth n^k", " ".join("%11s" % p for p in GROWTH_PROGRAMS))
    lines = ["%s   (fitted/top two, sizes with at least %.2f s)" % (head, GROWTH_FLOOR), "-" * len(head)]
    kinds = []
    for r in rows:
        if r["kind"] not in kinds:
            kinds.append(r["kind"])
    for kind in kinds:
        rs = sorted((r for r in rows if r["kind"] == kind), key=lambda r: r["size"])
        cells = []
        for p in GROWTH_PROGRAMS:
            fitted, top = exponents([(r["size"], r.get(p)) for r in rs])
            cells.append("%11s" % ("-" if fitted is None else "%.2f/%.2f" % (fitted, top)))
        lines.append("%-10s | %s" % (kind, " ".join(cells)))
    return lines


def plot(rows, path):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    kinds = []
    rows = [r for r in rows if r["kind"] != "full"]
    for r in rows:
        if r["kind"] not in kinds:
            kinds.append(r["kind"])
    fig, axes = plt.subplots(2, len(kinds), figsize=(3.6 * len(kinds), 6.5), squeeze=False)
    for c, kind in enumerate(kinds):
        rs = [r for r in rows if r["kind"] == kind]
        for row, (ours_key, peer_key, label) in enumerate((("pt", "peer_pt", "product terms"),
                                                            ("ours", "peer", "CPU seconds"))):
            ax = axes[row][c]
            for key, style, who in ((ours_key, "o-", "our chain"), (peer_key, "s--", "ghdl + yosys")):
                pts = [(r["size"], r[key]) for r in rs if r.get(key)]
                if pts:
                    ax.plot([p[0] for p in pts], [p[1] for p in pts], style, label=who)
            # Our designs that the K826 does not take: a red ring around the point.
            unfit = [(r["size"], r[ours_key]) for r in rs if r.get(ours_key) and "/" not in (r.get("fit") or "/")]
            if unfit:
                ax.plot([p[0] for p in unfit], [p[1] for p in unfit], "o", markersize=11, markerfacecolor="none",
                        markeredgecolor="red", label="does not fit the K826")
            failed = [r["size"] for r in rs if not r.get(ours_key)]
            for x in failed:
                ax.axvline(x, color="red", alpha=0.3, linestyle=":")
            ax.set_xscale("log", base=2)
            ax.set_xticks([r["size"] for r in rs])
            ax.set_xticklabels([str(r["size"]) for r in rs])
            ax.minorticks_off()
            ax.set_yscale("log")
            ax.set_xlabel("%s size" % kind)
            ax.set_ylabel(label)
            ax.grid(True, alpha=0.3)
            if row == 0:
                ax.set_title(kind)
            if row == 0:
                ax.legend(fontsize="x-small")
    fig.suptitle("our chain beside ghdl + yosys (red dotted: our chain gave no result)")
    fig.tight_layout()
    fig.savefig(path, dpi=90)


def main(argv):
    size, timeout, proof, draw = "small", None, True, True
    args = list(argv)
    out = None
    while args:
        a = args.pop(0)
        if a == "--size" and args:
            size = args.pop(0)
        elif a == "--timeout" and args:
            timeout = int(args.pop(0))
        elif a == "--no-proof":
            proof = False
        elif a == "--no-plot":
            draw = False
        elif not a.startswith("-") and out is None:
            out = a
        else:
            out = None
            break
    if out is None or size not in SIZES:
        sys.stderr.write("usage: chain.py [--size %s] [--timeout S] [--no-proof] [--no-plot] OUTDIR\n" % "|".join(SIZES))
        return 2
    timeout = timeout or TIMEOUTS[size]
    missing = [t for t in TOOLS if shutil.which(t) is None]
    if missing or "VANTREL_DIR" not in os.environ:
        sys.stderr.write("chain.py: missing %s\n" % ", ".join(missing or ["VANTREL_DIR"]))
        return 2
    os.makedirs(out, exist_ok=True)
    rows = []
    for kind, n in SIZES[size]:
        sys.stderr.write("chain: %s%d\n" % (kind, n))
        rows.append(run_design(kind, n, out, timeout, proof))
    text = table(rows)
    sys.stdout.write(text)
    with open(os.path.join(out, "chain.txt"), "w") as f:
        f.write(text)
    with open(os.path.join(out, "chain.csv"), "w", newline="") as f:
        w = csv.writer(f)
        w.writerow(COLUMNS)
        for r in rows:
            w.writerow([("; ".join(r[k]) if k == "notes" else "" if r.get(k) is None else r[k]) for k in COLUMNS])
    if draw:
        plot(rows, os.path.join(out, "chain.png"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
