#!/usr/bin/env python3
"""pla2blif: turns the PLA files of eqtune and devplace into BLIF so that
berkeley-abc can prove that two designs compute the same functions.

    pla2blif.py --a IN.pla [IN2.pla ...] --b OUT.pla --a-blif a.blif --b-blif b.blif
                [--b-requests] [--a-requests]
    pla2blif.py --batch JOBS      (many pairs in one run; see --help)

Each side is one design made of all its files (several sections and files
merge as the system's reader merges them). Both BLIF models get the same
primary inputs (the union of both sides' inputs) and one primary output per
(signal, role):

  * the combinational value of a signal (its COMB equation, or X1 xor X2);
  * the next state of a register in D form (D, D.X1 xor D.X2, Q xor T,
    Q xor T.X1 xor T.X2, Q xnor Tbar, J/K and R/S folded with Q);
  * every control function (AP, AR, C, OE, ...) and every other role by itself.

Reading follows the system's reader: a trailing '-' on a column marks
polarity 0; a '.phase' of '0' on an output without terms yet inverts the
output's polarity, otherwise it makes OFF-set rows; a row without literals is
constant 1, or constant 0 when it holds '?'; pins and nodes marked active low
count as one more inversion of every input of that name and of its main
output functions (this is the form in which the reader's fix-ups keep the
function). With --X-requests the '.phase' of that side is taken as the
writer's request to the minimizer and not as part of the function.

Register feedback (.Q) and input registers (.QI) stay primary inputs. A pin
or .CMB input of a signal that has a combinational output and no output
enable is that output (internal nodes), unless that would close a loop.

Exit status 0; 3 when the two sides do not have the same outputs (the
differences are listed on stderr; the missing side's output is 0); 2 for a
file that cannot be read.
"""
import argparse
import re
import sys

IN_TYPES = {"": "PIN", "PIN": "PIN", "Q": "Q", "CMB": "CMB", "QI": "QI", "QD": "Q", "QT": "Q"}
MAIN_TYPES = {"COMB", "D", "T", "J", "K", "R", "S", "TBAR", "X1", "X2", "D.X1", "D.X2", "T.X1", "T.X2"}


def split_column(word):
    pol = 1
    if word.endswith("-"):
        pol, word = 0, word[:-1]
    elif word.endswith("+"):
        word = word[:-1]
    name, _, mod = word.partition(".")
    return name.lower(), mod.upper(), pol


class Design:
    def __init__(self, requests):
        self.requests = requests
        self.pinpol = {}          # name -> polarity of its pin/node entry
        self.inputs = set()       # (name, type)
        self.outputs = {}         # (name, type) -> {"pol": p, "terms": [(lits, cover)]}
        self.phase = None

    # ---------------------------------------------------------------- reading
    def read(self, path):
        try:
            text = open(path, encoding="latin-1").read()
        except OSError as e:
            sys.stderr.write("pla2blif: cannot read %s: %s\n" % (path, e))
            sys.exit(2)
        words = []  # (word, line number)
        for n, line in enumerate(text.splitlines()):
            for w in line.split():
                words.append((w, n))
        self.words, self.pos = words, 0
        ilb, ob = [], []
        ni = no = 0
        while self.pos < len(words):
            w, line = self.next()
            if w.startswith("#"):
                if w.upper() in ("#VNT", "#$", "#MINC"):
                    self.header(line)
                else:
                    self.skip_line(line)
            elif w == ".type":
                self.next()
            elif w == ".i":
                ni = int(self.next()[0])
            elif w == ".o":
                no = int(self.next()[0])
            elif w == ".ilb":
                ilb = [self.list_word() for _ in range(ni)]
            elif w == ".ob":
                ob = [self.list_word() for _ in range(no)]
            elif w == ".phase":
                self.phase = self.next()[0]
            elif w == ".p":
                rows = int(self.next()[0])
                self.section(ilb, ob, [(self.next()[0], self.next()[0]) for _ in range(rows)])
            elif w == ".e":
                pass

    IREG_ROLES = {"CI": "C", "SRI": "SR", "SPI": "SP", "ARI": "AR", "API": "AP"}

    def canonical(self):
        """Input registers named by their data pin: an output written with
        ".DI" (one literal of a pin p) makes its register p's input register;
        when p has one already it is an output register (D, C, SR, ...).
        Controls of an input register that no input uses are dropped."""
        for (q, t) in [k for k in self.outputs if k[1] == "DI"]:
            terms = self.outputs[(q, t)]["terms"]
            if len(terms) != 1 or not terms[0][0] or terms[0][0] == "ZERO" or len(terms[0][0]) != 1:
                continue
            (p, pt, ppol), bit = terms[0][0][0]
            negative = (not bit) ^ (ppol == 0) ^ (self.outputs[(q, t)]["pol"] == 0)
            if (p, "QI") in self.inputs and p != q:
                self.rename(lambda k: (q, "Q") if k == (q, "QI") else k,
                            lambda k: (q, "D") if k == (q, "DI") else
                            (q, self.IREG_ROLES[k[1]]) if k[0] == q and k[1] in self.IREG_ROLES else k, set())
            else:
                self.rename(lambda k: (p, "QI") if k == (q, "QI") else k,
                            lambda k: (p, k[1]) if k[0] == q and k[1] in self.IREG_ROLES else k,
                            {(q, "QI")} if negative else set())
                del self.outputs[(q, "DI")]
        for k in [k for k in self.outputs if k[1] in self.IREG_ROLES and (k[0], "QI") not in self.inputs]:
            del self.outputs[k]

    def rename(self, in_map, out_map, flip):
        self.inputs = {in_map(k) for k in self.inputs}
        outputs = {}
        for k, out in self.outputs.items():
            for i, (term, cover) in enumerate(out["terms"]):
                if isinstance(term, list):
                    out["terms"][i] = (
                        [((in_map((n, t))[0], in_map((n, t))[1], pol), bit ^ ((n, t) in flip)) for (n, t, pol), bit in term],
                        cover)
            outputs[out_map(k)] = out
        self.outputs = outputs

    def next(self):
        w = self.words[self.pos]
        self.pos += 1
        return w

    def list_word(self):
        w = self.next()[0]
        while w == "#":
            w = self.next()[0]
        return w

    def skip_line(self, line):
        while self.pos < len(self.words) and self.words[self.pos][1] == line:
            self.pos += 1

    def header(self, line):
        if self.pos >= len(self.words) or self.words[self.pos][1] != line:
            return
        key = self.next()[0].upper()
        if key in ("PINS", "NODES", "NODE_PINS", "PIN", "NODE"):
            count = int(self.next()[0])
            for _ in range(count):
                entry = self.list_word().lstrip("#")
                name = entry.split(":")[0]
                pol = 0 if name.endswith("-") else 1
                self.pinpol.setdefault(name.rstrip("-+").lower(), pol)
            return
        self.skip_line(line)

    def section(self, ilb, ob, rows):
        cols_in = []
        for w in ilb:
            name, mod, pol = split_column(w)
            t = IN_TYPES.get(mod, mod)
            self.inputs.add((name, t))
            cols_in.append((name, t, pol))
        phase = list(self.phase if self.phase and not self.requests else "1" * len(ob))
        keys = []
        for k, w in enumerate(ob):
            name, mod, pol = split_column(w)
            key = (name, mod or "COMB")
            out = self.outputs.get(key)
            if out is None:
                out = self.outputs[key] = {"pol": pol, "terms": []}
            ph = phase[k] if k < len(phase) else "1"
            inverted = pol != out["pol"]
            if not out["terms"] and ph == "0":
                out["pol"] ^= 1
                ph = "1"
            if inverted:
                ph = "0" if ph == "1" else "1"
            phase[k] = ph
            keys.append(key)
        for inp, outp in rows:
            lits = []
            question = "?" in inp
            for c, (name, t, pol) in zip(inp, cols_in):
                if c in "01":
                    lits.append(((name, t, pol), c == "1"))
            for k, c in enumerate(outp):
                if c != "1" or k >= len(keys):
                    continue
                cover = 1 if phase[k] == "1" else 0
                if lits:
                    term = lits
                else:
                    one = (cover == 1) != question
                    term = None if one else "ZERO"
                self.outputs[keys[k]]["terms"].append((term, cover))


class Blif:
    def __init__(self):
        self.lines = []
        self.count = 0

    def fresh(self, stem):
        self.count += 1
        return "n%d_%s" % (self.count, re.sub(r"[^A-Za-z0-9_]", "_", stem))

    def const(self, value):
        s = self.fresh("const%d" % value)
        self.lines.append(".names %s\n%s" % (s, "1" if value else ""))
        return s

    def gate(self, inputs, rows, stem):
        s = self.fresh(stem)
        self.lines.append(".names %s %s\n%s" % (" ".join(inputs), s, "\n".join(rows)))
        return s

    def inv(self, a, stem="inv"):
        return self.gate([a], ["0 1"], stem)

    def xor(self, a, b, stem="xor"):
        return self.gate([a, b], ["01 1", "10 1"], stem)

    def buf(self, a, name):
        self.lines.append(".names %s %s\n1 1" % (a, name))


def model(design, inputs, out_keys, path):
    """Writes design as BLIF with the given primary inputs and outputs."""
    blif = Blif()
    pi = {k: "in_%s_%s" % (re.sub(r"[^A-Za-z0-9_]", "_", k[0]), k[1].replace(".", "_")) for k in inputs}
    has = design.outputs
    pp = lambda name: design.pinpol.get(name, 1)

    def value(key, stack):
        """The signal that carries the output key's value."""
        name, t = key
        out = has[key]
        on, off = [], []
        for term, cover in out["terms"]:
            (on if cover else off).append(term)

        def sop(terms, stem):
            if not terms:
                return blif.const(0)
            rows, sigs = [], []
            for term in terms:
                if term is None:
                    return blif.const(1)
                if term == "ZERO":
                    continue
                rows.append(term)
                for lit, _ in term:
                    if lit not in sigs:
                        sigs.append(lit)
            if not rows:
                return blif.const(0)
            names = [literal(l, stack) for l in sigs]
            cover = []
            for term in rows:
                cube = ["-"] * len(sigs)
                contradictory = False
                for lit, bit in term:
                    i = sigs.index(lit)
                    want = "1" if bit else "0"
                    if cube[i] not in ("-", want):
                        contradictory = True
                    cube[i] = want
                if not contradictory:
                    cover.append("".join(cube) + " 1")
            if not cover:
                return blif.const(0)
            return blif.gate(names, cover, stem)

        stem = name + "_" + t
        if on and off:
            e = blif.gate([sop(on, stem), sop(off, stem)], ["1- 1", "-0 1"], stem)
        elif off:
            e = blif.inv(sop(off, stem))
        else:
            e = sop(on, stem)
        invert = (out["pol"] == 0) ^ (pp(name) == 0 and t in MAIN_TYPES)
        return blif.inv(e) if invert else e

    comb_cache = {}

    def comb(name, stack):
        """The combinational value of a signal, or None."""
        if (name, "COMB") in has:
            return value((name, "COMB"), stack)
        if (name, "X1") in has and (name, "X2") in has:
            return blif.xor(value((name, "X1"), stack), value((name, "X2"), stack))
        return None

    def base(key, stack):
        name, t = key
        if t in ("PIN", "CMB") and (name, "OE") not in has and name not in stack:
            if name in comb_cache:
                return comb_cache[name]
            s = comb(name, stack | {name})
            if s is not None:
                comb_cache[name] = s
                return s
        return pi[key]

    def literal(lit, stack):
        name, t, pol = lit
        s = base((name, t), stack)
        return blif.inv(s) if (pol == 0) ^ (pp(name) == 0) else s

    def po(key):
        name, role = key
        q = pi.get((name, "Q"))
        v = lambda t: value((name, t), frozenset())
        if role == "COMB":
            return comb(name, frozenset({name}))
        if role == "NEXT":
            if (name, "D") in has:
                return v("D")
            if (name, "D.X1") in has:
                return blif.xor(v("D.X1"), v("D.X2") if (name, "D.X2") in has else blif.const(0))
            if q is None:
                q = blif.const(0)
            if (name, "T") in has:
                return blif.xor(q, v("T"))
            if (name, "T.X1") in has:
                return blif.xor(q, blif.xor(v("T.X1"), v("T.X2") if (name, "T.X2") in has else blif.const(0)))
            if (name, "TBAR") in has:
                return blif.xor(q, blif.inv(v("TBAR")))
            if (name, "J") in has or (name, "K") in has:
                j = v("J") if (name, "J") in has else blif.const(0)
                k = v("K") if (name, "K") in has else blif.const(0)
                return blif.gate([j, k, q], ["1-0 1", "-01 1"], "jk")
            s = v("S") if (name, "S") in has else blif.const(0)
            r = v("R") if (name, "R") in has else blif.const(0)
            return blif.gate([s, r, q], ["1-- 1", "-01 1"], "rs")
        return v(role)

    for key in out_keys:
        s = po(key) if key in design_roles(design) else blif.const(0)
        blif.buf(s, "out_%s_%s" % (re.sub(r"[^A-Za-z0-9_]", "_", key[0]), key[1].replace(".", "_")))
    with open(path, "w") as f:
        f.write(".model %s\n" % re.sub(r"[^A-Za-z0-9_]", "_", path))
        f.write(".inputs %s\n" % " ".join(pi[k] for k in inputs))
        f.write(".outputs %s\n" % " ".join(
            "out_%s_%s" % (re.sub(r"[^A-Za-z0-9_]", "_", k[0]), k[1].replace(".", "_")) for k in out_keys))
        f.write("\n".join(blif.lines) + "\n.end\n")


NEXT_ROLES = {"D", "D.X1", "D.X2", "T", "T.X1", "T.X2", "TBAR", "J", "K", "R", "S"}


def design_roles(design):
    roles = set()
    for name, t in design.outputs:
        if t in ("COMB", "X1", "X2"):
            roles.add((name, "COMB"))
        elif t in NEXT_ROLES:
            roles.add((name, "NEXT"))
        else:
            roles.add((name, t))
    return roles


def convert(a_files, b_files, a_requests, b_requests, a_blif, b_blif):
    """Writes both models; returns the list of output differences."""
    a, b = Design(a_requests), Design(b_requests)
    for f in a_files:
        a.read(f)
    for f in b_files:
        b.read(f)
    a.canonical()
    b.canonical()
    ra, rb = design_roles(a), design_roles(b)
    inputs = sorted(a.inputs | b.inputs | {(n, "Q") for n, r in ra | rb if r == "NEXT"})
    outs = sorted(ra | rb)
    model(a, inputs, outs, a_blif)
    model(b, inputs, outs, b_blif)
    return (["output %s.%s only in the first design" % k for k in sorted(ra - rb)] +
            ["output %s.%s only in the second design" % k for k in sorted(rb - ra)])


def side(words):
    requests = bool(words) and words[0] == "-r"
    return (words[1:] if requests else words), requests


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--a", nargs="+")
    ap.add_argument("--b", nargs="+")
    ap.add_argument("--a-blif")
    ap.add_argument("--b-blif")
    ap.add_argument("--a-requests", action="store_true")
    ap.add_argument("--b-requests", action="store_true")
    ap.add_argument("--batch", help="a file of jobs, one a line: STEM<tab>[-r] A files<tab>[-r] B files; "
                    "writes STEM.a.blif and STEM.b.blif and prints 'STEM ok' or 'STEM differs: ...'")
    args = ap.parse_args()
    if args.batch:
        status = 0
        for line in open(args.batch):
            if not line.strip():
                continue
            stem, a_words, b_words = line.rstrip("\n").split("\t")
            (a_files, a_req), (b_files, b_req) = side(a_words.split()), side(b_words.split())
            diffs = convert(a_files, b_files, a_req, b_req, stem + ".a.blif", stem + ".b.blif")
            print("%s %s" % (stem, "differs: " + "; ".join(diffs) if diffs else "ok"))
            status = status or (3 if diffs else 0)
        return status
    if not (args.a and args.b and args.a_blif and args.b_blif):
        ap.error("--a, --b, --a-blif and --b-blif are needed without --batch")
    diffs = convert(args.a, args.b, args.a_requests, args.b_requests, args.a_blif, args.b_blif)
    for d in diffs:
        sys.stderr.write("pla2blif: %s\n" % d)
    return 3 if diffs else 0


if __name__ == "__main__":
    sys.exit(main())
