#!/usr/bin/env python3
"""register_forms.py DATA WORKDIR: registers of every form through the chain.

Every form (D, T, J-K, R-S, each of every polarity) with a preset, a reset
or both, one register on an active-high pin (h) and one on an active-low
pin (l) in each design, on the K826 and K828 (whose fuse maps devplace
writes) and on the K810 and K61V8 (whose finals go to another fitter). The
register's polarity is that of its J or R function (of its main function
for D and T) as written. Every register's next state is a + b.Q, whose
complement a'.b' + a'.Q' has as many terms: the minimizer keeps the
polarity each register comes with, so a register that the first pass
gives the other polarity shows it, and each form holds what its D form of
that polarity holds.

The chain: eqtune's first pass, then the minimizer (plashell, all designs
in one run per round) and a later pass while the later pass asks for
another. The fuse maps are simulated (fusesim, in this process): each pin
at power-up, after the preset and after the reset. The finals of the other
devices are read as a fitter reads them: the term on each AP and AR line,
acting on the register of the name's SAVE_POL group. Every reading must be
what the macrocell model of tools/k82x/README.md gives the D form of the
register's polarity: power-up 0 for polarity 1 (1 for polarity 0), 1 after
the preset (0), 0 after the reset (1), each complemented on the active-low
pin.

Writes WORKDIR/jobs for placec --batch (every final against its input,
every decoded fuse map against its final); prints a line per failed check
and last "N checks, M failed"; exits 1 when a check failed.
"""
import itertools
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "fusesim"))
import fusesim  # noqa: E402

# Form: its columns. The register's polarity is its J or R column's.
FORMS = {"d": ".D", "dl": ".D-", "t": ".T", "tl": ".T-",
         "jk11": ".J .K", "jk10": ".J .K-", "jk01": ".J- .K", "jk00": ".J- .K-",
         "rs11": ".S .R", "rs10": ".S .R-", "rs01": ".S- .R", "rs00": ".S- .R-"}
VARIANTS = {"p": ("AP",), "r": ("AR",), "pr": ("AP", "AR")}
# Device: its pins, and whether its fuse map is simulated.
DEVICES = {"K826": ("clk:1 a:2 b:3 p:4 r:5 h:12 l-:13", True),
           "K828": ("clk:1 a:4 b:5 p:6 r:8 h:12 l-:13", True),
           "K810": ("clk:1 a:2 b:3 p:4 r:5 h:12 l-:13", False),
           "K61V8": ("clk:1 a:2 b:3 p:4 r:5 h:14 l-:15", False)}
ROUNDS = 6


def polarity(form):
    cols = FORMS[form].split()
    main = [c for c in cols if c.startswith((".R", ".J"))] or cols
    return 0 if main[0].endswith("-") else 1


def design(device, form, variant):
    """The PLA text of one design."""
    ilb = ["clk", "a", "b", "p", "r", "h.Q", "l.Q"]
    ob, rows = [], []
    for n in "hl":
        nxt = lambda a, b, q: a | (b & q)
        value = {".D": nxt, ".T": lambda a, b, q: q ^ nxt(a, b, q), ".J": nxt, ".S": nxt,
                 ".K": lambda a, b, q: 1 - nxt(a, b, q), ".R": lambda a, b, q: 1 - nxt(a, b, q)}
        for col in FORMS[form].split():
            ob.append(n + col)
            on = 0 if col.endswith("-") else 1
            for a, b, q in itertools.product((0, 1), repeat=3):
                if value[col.rstrip("-")](a, b, q) == on:
                    rows.append(("-%d%d--%s" % (a, b, "%d-" % q if n == "h" else "-%d" % q), [n + col]))
    for ctl, inputs in (("C", "1----"), ("AP", "---1-"), ("AR", "----1")):
        if ctl == "C" or ctl in VARIANTS[variant]:
            ob += ["h." + ctl, "l." + ctl]
            rows.append((inputs + "--", ["h." + ctl, "l." + ctl]))
    pins = DEVICES[device][0]
    text = ["#$ DEVICE %s" % device, "#$ PINS %d %s" % (len(pins.split()), pins),
            ".i %d" % len(ilb), ".o %d" % len(ob), ".ilb " + " ".join(ilb), ".ob " + " ".join(ob),
            ".p %d" % len(rows)]
    text += ["%s %s" % (i, "".join("1" if c in cols else "0" for c in ob)) for i, cols in rows]
    return "\n".join(text + [".e", ""])


def run(args, quiet=True):
    return subprocess.run(args, stdout=subprocess.DEVNULL if quiet else subprocess.PIPE,
                          stderr=subprocess.DEVNULL, universal_newlines=True)


def chain(data, stems):
    """eqtune's passes with the minimizer between them; the stems whose
    design became final (STEM.final.pla), and messages for the others."""
    failed, final, pending = [], [], []
    for s in stems:
        if run(["eqtune", s + ".pla", "-out", s + ".c0.pla", "-path", data, "-silent", "-rpt", s + ".r0"]).returncode:
            failed.append("%s: the first pass failed" % s)
        else:
            pending.append(s)
    for k in range(1, ROUNDS + 1):
        if not pending:
            break
        pairs = [f for s in pending for f in ("%s.c%d.pla" % (s, k - 1), "%s.m%d.pla" % (s, k - 1))]
        run(["plashell"] + pairs)
        next_round = []
        for s in pending:
            rc = run(["eqtune", "%s.m%d.pla" % (s, k - 1), "-pass", str(k + 1), "-rr_esp", "5", "-out",
                      "%s.c%d.pla" % (s, k), "-path", data, "-silent", "-rpt", "%s.r%d" % (s, k)]).returncode
            if rc == 0:
                os.replace("%s.c%d.pla" % (s, k), s + ".final.pla")
                final.append(s)
            elif rc == 5 and k < ROUNDS:
                next_round.append(s)
            else:
                failed.append("%s: later pass %d exits %d" % (s, k, rc))
        pending = next_round
    return final, failed


def simulated(jed, data):
    """Each register pin at power-up, after the preset, after the reset."""
    dev = fusesim.Device(jed, data)
    names = ["clk", "a", "b", "p", "r"]
    pins = [dev.names.get(n.upper()) for n in names]
    shown = [dev.step({p: int(c) for p, c in zip(pins, line) if p is not None})
             for line in ("00000", "00010", "00000", "00001", "00000")]
    return {n: "".join(str(shown[k][dev.names[n.upper()]]) for k in (0, 2, 4)) for n in "hl"}


def lines(final):
    """Each register as a fitter reads its final: the value after the
    preset and after the reset ('-' where no line holds that term), from
    the AP and AR lines acting on the register of its SAVE_POL group."""
    ilb, ob, group, low, acts = [], [], {}, {}, {}
    for line in open(final):
        w = line.split()
        if w[:2] == ["#VNT", "GROUP"] and w[2] in ("SAVE_POL_AH", "SAVE_POL_AL"):
            for n in w[4:]:
                group[n.lower()] = 1 if w[2] == "SAVE_POL_AH" else 0
        elif w[:2] == ["#VNT", "PINS"]:
            for entry in w[3:]:
                name = entry.split(":")[0]
                low[name.rstrip("-+").lower()] = int(name.endswith("-"))
        elif w[:1] == [".ilb"]:
            ilb = w[1:]
        elif w[:1] == [".ob"]:
            ob = w[1:]
        elif len(w) == 2 and set(w[0]) <= set("01-") and set(w[1]) <= set("01"):
            lits = [(n, c) for n, c in zip(ilb, w[0]) if c != "-"]
            for name, c in zip(ob, w[1]):
                kind = name.split(".", 1)[-1]
                if c == "1" and kind.rstrip("-") in ("AP", "AR"):
                    term = lits[0][0] if lits in ([("p", "1")], [("r", "1")]) else "?"
                    acts.setdefault(name.split(".")[0].lower(), {})[term] = kind
    out = {}
    for n in "hl":
        ref = group.get(n)
        got = ""
        for term in "pr":
            kind = acts.get(n, {}).get(term)
            if kind is None:
                got += "-"
            elif kind in ("AP", "AR") and ref is not None:
                got += str((ref if kind == "AP" else 1 - ref) ^ low.get(n, 0))
            else:
                got += "?"
        out[n] = got + ("" if "?" not in acts.get(n, {}) else "?")
    return out


def expected(form, variant, pin, fuses):
    """What the D form of the register's polarity shows (see the head)."""
    low = int(pin == "l")
    preset = polarity(form) ^ low
    up = reset = 1 - preset
    if not fuses:
        return ("%d" % preset if "p" in variant else "-") + ("%d" % reset if "r" in variant else "-")
    after_p = preset if "p" in variant else up
    return "%d%d%d" % (up, after_p, reset if "r" in variant else after_p)


def main(argv):
    data, work = argv[1], argv[2]
    os.chdir(work)
    cases = [(d, f, v) for d in DEVICES for f in FORMS for v in VARIANTS]
    for d, f, v in cases:
        with open("%s_%s_%s.pla" % (d, f, v), "w") as out:
            out.write(design(d, f, v))
    final, failures = chain(data, ["%s_%s_%s" % c for c in cases])
    jobs = []
    readings = {}
    for d, f, v in cases:
        s = "%s_%s_%s" % (d, f, v)
        if s not in final:
            continue
        jobs.append("%s\t%s.pla\t-r %s.final.pla" % (s, s, s))
        if DEVICES[d][1]:
            if run(["devplace", s + ".final.pla", "-out", s + ".jed", "-path", data, "-silent",
                    "-rpt", s + ".rpt"]).returncode:
                failures.append("%s: devplace failed" % s)
                continue
            decoded = run(["jeddecode", s + ".jed"], quiet=False)
            with open(s + ".decoded.pla", "w") as out:
                out.write(decoded.stdout)
            jobs.append("%s.jed\t%s.final.pla\t%s.decoded.pla" % (s, s, s))
            readings[(d, f, v)] = simulated(s + ".jed", data)
        else:
            readings[(d, f, v)] = lines(s + ".final.pla")
    for (d, f, v), got in sorted(readings.items()):
        dform = "d" if polarity(f) else "dl"
        for pin in "hl":
            want = expected(f, v, pin, DEVICES[d][1])
            if got[pin] != want:
                shown = readings.get((d, dform, v), {}).get(pin)
                failures.append("%s %s %s, %s pin: %s %s, its D form (%s) %s, the model %s" % (
                    d, f, v, "active-low" if pin == "l" else "active-high",
                    "power-up, after preset, after reset" if DEVICES[d][1] else "after preset, after reset",
                    got[pin], dform, shown, want))
    with open("jobs", "w") as out:
        out.write("\n".join(jobs) + "\n")
    for message in failures:
        print("FAIL: " + message)
    # A check per design (its chain) and per register.
    print("%d checks, %d failed" % (len(cases) + 2 * len(readings), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
