#!/usr/bin/env python3
"""qdif2blif: turns a QDIF netlist written by vhsyn into BLIF, giving each gate
the function its master has in the cell library copied into the netlist (the
notation is described at the head of data/zyra.qdf).

  qdif2blif [-i NAME,...] NETLIST.qdf [OUT.blif]
  qdif2blif [-i NAME,...] A.qdf A.blif [-i NAME,...] B.qdf B.blif ...

The model, so that berkeley-abc can compare it combinationally with the
equations the netlist came from:
- every net is a BLIF signal of its name; VCC and GND are 1 and 0;
- a net that gates read and nothing drives is a primary input, and so is
  every name given with -i (so that both sides of a comparison have the
  same inputs);
- a pad terminal whose enable is 0 is the pin's input; one whose enable is 1
  drives its net, a primary output, with the drive value; with any other
  enable the outputs "NET.oe" and "NET" (the drive value) are written and
  the cell reads the pin as the primary input "NET.in";
- a register or latch output is a cut: its net is a primary input, and the
  terms that feed it are the primary outputs "NET.TERM" (NET the output's
  net, TERM the master's term: D, CLK, S, R, E), each as the gate has it; a
  reader of the cut gives S and R the library's meaning: each acts at once,
  and when both are 1 the reset wins;
- several drivers of one net are wired together: the net is their OR.
Each -i list holds for the netlists after it. Exit status: 0 when all are
written; 1 for a netlist it cannot read, a gate whose
master the library lacks, or a term the master does not have; 2 for usage.
"""
import re
import sys


class Failure(Exception):
    pass


TOKEN = re.compile(r"\s*(?:([A-Za-z_][A-Za-z0-9_]*|[01])|(.))")


def tokens_of(text):
    out = []
    for m in TOKEN.finditer(text):
        if m.group(1) is not None:
            out.append(m.group(1))
        elif m.group(2) is not None and not m.group(2).isspace():
            out.append(m.group(2))
    return out


def parse_expression(words):
    """Expression tree from tokens: ('t', name), ('c', 0|1), ('!', e), (op, a, b)."""
    pos = [0]

    def peek():
        return words[pos[0]] if pos[0] < len(words) else None

    def take():
        w = peek()
        if w is None:
            raise Failure("expression ends early: " + " ".join(words))
        pos[0] += 1
        return w

    def primary():
        w = take()
        if w == "!":
            return ("!", primary())
        if w == "(":
            e = binary(0)
            if take() != ")":
                raise Failure("missing ')' in " + " ".join(words))
            return e
        if w in ("0", "1"):
            return ("c", int(w))
        if re.match(r"[A-Za-z_]", w):
            return ("t", w.upper())
        raise Failure("unexpected '%s' in %s" % (w, " ".join(words)))

    levels = ["|", "^", "&"]

    def binary(level):
        if level == len(levels):
            return primary()
        e = binary(level + 1)
        while peek() == levels[level]:
            take()
            e = (levels[level], e, binary(level + 1))
        return e

    e = binary(0)
    if pos[0] != len(words):
        raise Failure("unexpected '%s' in %s" % (words[pos[0]], " ".join(words)))
    return e


def terms_of(e, into):
    if e[0] == "t":
        into.add(e[1])
    elif e[0] != "c":
        for x in e[1:]:
            terms_of(x, into)
    return into


class Master:
    def __init__(self, name):
        self.name = name
        self.terms = {}        # name -> direction
        self.functions = {}    # output term -> expression
        self.pads = {}         # term -> (enable, drive)
        self.states = {}       # output term -> {role: expression or term}


def parse_library(lines):
    masters = {}
    current = None
    for number, line in lines:
        words = line.split()
        if not words:
            continue
        if current is None:
            if words[0] == "master" and len(words) == 2:
                current = Master(words[1].upper())
                if current.name in masters:
                    raise Failure("line %d: master %s given twice" % (number, current.name))
                continue
            if words == ["end"]:
                return masters
            raise Failure("line %d: expected a master or 'end'" % number)
        if words == ["end"]:
            masters[current.name] = current
            current = None
            continue
        if words[-1] != "end" or len(words) < 3:
            raise Failure("line %d: a statement must end in 'end'" % number)
        body = words[1:-1]
        kind = words[0]
        if kind == "term":
            if len(body) != 2 or body[1] not in ("input", "output", "inout"):
                raise Failure("line %d: term NAME input|output|inout end" % number)
            current.terms[body[0].upper()] = body[1]
        elif kind == "function":
            current.functions[body[0].upper()] = parse_expression(tokens_of(" ".join(body[1:])))
        elif kind == "pad":
            text = " ".join(body[1:])
            m = re.match(r"enable (.*) drive (.*)$", text)
            if not m:
                raise Failure("line %d: pad TERM enable EXPR drive EXPR end" % number)
            current.pads[body[0].upper()] = (parse_expression(tokens_of(m.group(1))),
                                             parse_expression(tokens_of(m.group(2))))
        elif kind in ("register", "latch"):
            roles = {}
            rest = body[1:]
            keys = ("clock", "enable", "data", "set", "reset")
            i = 0
            while i < len(rest):
                if rest[i] not in keys:
                    raise Failure("line %d: unknown part '%s'" % (number, rest[i]))
                j = i + 1
                while j < len(rest) and rest[j] not in keys:
                    j += 1
                roles[rest[i]] = parse_expression(tokens_of(" ".join(rest[i + 1:j])))
                i = j
            if "data" not in roles or ("clock" if kind == "register" else "enable") not in roles:
                raise Failure("line %d: %s without data or %s" % (number, kind,
                                                                  "clock" if kind == "register" else "enable"))
            current.states[body[0].upper()] = roles
        else:
            raise Failure("line %d: unknown statement '%s'" % (number, kind))
    raise Failure("the library has no 'end'")


def check_master(m):
    for out, e in list(m.functions.items()) + [(t, x) for t, p in m.pads.items() for x in p]:
        if out not in m.terms:
            raise Failure("master %s: %s is not a term" % (m.name, out))
        for t in terms_of(e, set()):
            if t not in m.terms:
                raise Failure("master %s: %s is not a term" % (m.name, t))
    for out, roles in m.states.items():
        for e in roles.values():
            for t in terms_of(e, set()):
                if t not in m.terms:
                    raise Failure("master %s: %s is not a term" % (m.name, t))


def read_netlist(text):
    lines = list(enumerate(text.split("\n"), 1))
    masters = {}
    i = 0
    design = None
    while i < len(lines):
        number, line = lines[i]
        words = line.split()
        i += 1
        if not words or words[0].startswith("#"):
            continue
        if words[0] == "tools":
            while i < len(lines) and lines[i][1].split() != ["end"]:
                i += 1
            i += 1
        elif words[0] == "library" and len(words) == 2:
            # Up to the "end" that closes the library: masters open a level.
            body = []
            depth = 1
            while i < len(lines) and depth > 0:
                n, l = lines[i]
                i += 1
                ws = l.split()
                if not ws or ws[0].startswith("#"):
                    continue
                body.append((n, l))
                if ws[0] == "master" and len(ws) == 2:
                    depth += 1
                elif ws == ["end"]:
                    depth -= 1
            lib = parse_library(body)
            for m in lib.values():
                check_master(m)
            masters.update(lib)
        elif words == ["logical", "QDIF"]:
            design = lines[i:]
            break
        elif words[0] in ("QDIF", "file", "package"):
            continue
        else:
            raise Failure("line %d: unexpected '%s'" % (number, line.strip()))
    if design is None:
        raise Failure("no 'logical QDIF' part")
    gates = {}
    order = []
    nets = {}
    net = None
    ended = False
    for number, line in design:
        words = line.split()
        if not words:
            continue
        if ended:
            raise Failure("line %d: text after the netlist's end" % number)
        if net is not None:
            if words == ["end"]:
                net = None
            elif len(words) == 5 and words[0] == "gate" and words[2] == "term" and words[4] == "end":
                if words[1] not in gates:
                    raise Failure("line %d: net %s names the unknown gate %s" % (number, net, words[1]))
                g = gates[words[1]]
                term = words[3].upper()
                if term not in masters[g["master"]].terms:
                    raise Failure("line %d: master %s has no term %s" % (number, g["master"], term))
                if term in g["pins"]:
                    raise Failure("line %d: term %s of gate %s is on two nets" % (number, term, words[1]))
                g["pins"][term] = net
            else:
                raise Failure("line %d: expected a terminal or 'end'" % number)
            continue
        if words[0] in ("gates", "nets") and len(words) == 2 and words[1].isdigit():
            continue
        if words[0] == "gate":
            if len(words) < 5 or words[2] != "master" or words[-1] != "end":
                raise Failure("line %d: gate NAME master MASTER [cell LOCATION] [pack] end" % number)
            extra = words[4:-1]
            if extra not in ([], ["pack"]) and not (len(extra) >= 2 and extra[0] == "cell" and extra[2:] in ([], ["pack"])):
                raise Failure("line %d: gate NAME master MASTER [cell LOCATION] [pack] end" % number)
            master = words[3].upper()
            if master not in masters:
                raise Failure("line %d: gate %s: the library has no master %s" % (number, words[1], master))
            if words[1] in gates:
                raise Failure("line %d: gate %s given twice" % (number, words[1]))
            gates[words[1]] = {"name": words[1], "master": master, "pins": {}}
            order.append(words[1])
        elif words[0] == "net" and len(words) == 2:
            net = words[1]
            if net in nets:
                raise Failure("line %d: net %s given twice" % (number, net))
            nets[net] = True
        elif words == ["end"]:
            ended = True
        else:
            raise Failure("line %d: unexpected '%s'" % (number, line.strip()))
    if net is not None or not ended:
        raise Failure("the netlist has no 'end'")
    return masters, [gates[n] for n in order]


class Blif:
    def __init__(self):
        self.lines = []
        self.count = 0

    def fresh(self):
        self.count += 1
        return "_n%d" % self.count

    def node(self, inputs, output, rows):
        self.lines.append(".names %s %s" % (" ".join(inputs), output) if inputs else ".names %s" % output)
        self.lines.extend(rows)

    def expression(self, e, signal_of):
        if e[0] == "c":
            out = self.fresh()
            self.node([], out, ["1"] if e[1] else [])
            return out
        if e[0] == "t":
            return signal_of(e[1])
        if e[0] == "!":
            a = self.expression(e[1], signal_of)
            out = self.fresh()
            self.node([a], out, ["0 1"])
            return out
        a = self.expression(e[1], signal_of)
        b = self.expression(e[2], signal_of)
        out = self.fresh()
        rows = {"&": ["11 1"], "|": ["1- 1", "-1 1"], "^": ["10 1", "01 1"]}[e[0]]
        self.node([a, b], out, rows)
        return out


def constant_of(e, known):
    """0 or 1 when the terms of known (term -> 0/1) decide e, else None."""
    if e[0] == "c":
        return e[1]
    if e[0] == "t":
        return known.get(e[1])
    if e[0] == "!":
        v = constant_of(e[1], known)
        return None if v is None else 1 - v
    a, b = constant_of(e[1], known), constant_of(e[2], known)
    if e[0] == "&":
        if a == 0 or b == 0:
            return 0
        return 1 if a == 1 and b == 1 else None
    if e[0] == "|":
        if a == 1 or b == 1:
            return 1
        return 0 if a == 0 and b == 0 else None
    return None if a is None or b is None else a ^ b


def convert(masters, gates, extra_inputs, model):
    blif = Blif()
    drivers = {}     # net -> [signal]
    read = set()
    outputs = []
    inputs = set(extra_inputs)

    def constant_nets(g):
        return {t: {"VCC": 1, "GND": 0}[n] for t, n in g["pins"].items() if n in ("VCC", "GND")}

    for g in gates:
        m = masters[g["master"]]
        pins = g["pins"]
        pad_reads = {}

        def signal_of(term, g=g, m=m, pad_reads=pad_reads):
            if term in pad_reads:
                return pad_reads[term]
            if term not in g["pins"]:
                raise Failure("gate %s: term %s is used but on no net" % (g["name"], term))
            read.add(g["pins"][term])
            return g["pins"][term]

        for term, (enable, drive) in m.pads.items():
            if term not in pins:
                continue
            net = pins[term]
            on = constant_of(enable, constant_nets(g))
            if on == 0:
                pad_reads[term] = net
                read.add(net)
            elif on == 1:
                value = blif.expression(drive, signal_of)
                drivers.setdefault(net, []).append(value)
                outputs.append(net)
                pad_reads[term] = value
            else:
                value = blif.expression(drive, signal_of)
                drivers.setdefault(net, []).append(value)
                outputs.append(net)
                oe = blif.expression(enable, signal_of)
                blif.node([oe], net + ".oe", ["1 1"])
                outputs.append(net + ".oe")
                pad_reads[term] = net + ".in"
                inputs.add(net + ".in")
        for term, e in m.functions.items():
            if term not in pins:
                continue
            drivers.setdefault(pins[term], []).append(blif.expression(e, signal_of))
        for term, roles in m.states.items():
            if term not in pins:
                continue
            net = pins[term]
            inputs.add(net)
            for role, e in roles.items():
                for t in sorted(terms_of(e, set())):
                    name = net + "." + t
                    if name in outputs:
                        continue
                    blif.node([signal_of(t)], name, ["1 1"])
                    outputs.append(name)
    for net, sources in drivers.items():
        if net in inputs:
            raise Failure("net %s is driven by a gate and by a register or pad input" % net)
        if net in ("VCC", "GND"):
            raise Failure("the constant net %s is driven by a gate" % net)
        blif.node(sources, net, ["".join("1" if k == j else "-" for k in range(len(sources))) + " 1"
                                 for j in range(len(sources))])
    for net in sorted(read):
        if net in drivers or net in inputs:
            continue
        if net == "VCC":
            blif.node([], net, ["1"])
        elif net == "GND":
            blif.node([], net, [])
        else:
            inputs.add(net)
    seen = set()
    unique_outputs = [o for o in outputs if not (o in seen or seen.add(o))]
    text = [".model " + model, ".inputs " + " ".join(sorted(inputs)), ".outputs " + " ".join(unique_outputs)]
    return "\n".join(text + blif.lines + [".end", ""])


def convert_file(source, target, extra):
    try:
        with open(source, encoding="latin-1") as f:
            text = f.read()
    except OSError as e:
        sys.stderr.write("qdif2blif: %s\n" % e)
        return 1
    try:
        masters, gates = read_netlist(text)
        model = re.sub(r"[^A-Za-z0-9_]", "_", source.rsplit("/", 1)[-1].rsplit(".", 1)[0]) or "netlist"
        blif = convert(masters, gates, extra, model)
    except Failure as e:
        sys.stderr.write("qdif2blif: %s: %s\n" % (source, e))
        return 1
    if target is None:
        sys.stdout.write(blif)
        return 0
    try:
        with open(target, "w") as f:
            f.write(blif)
    except OSError as e:
        sys.stderr.write("qdif2blif: %s\n" % e)
        return 1
    return 0


def main(argv):
    # Pairs of netlist and BLIF file, each with the -i list given before it
    # (one start of the interpreter for many netlists).
    args = argv[1:]
    jobs = []
    extra = []
    pending = []
    i = 0
    while i < len(args):
        if args[i] == "-i" and i + 1 < len(args):
            extra = [n for n in args[i + 1].split(",") if n]
            i += 2
            continue
        pending.append(args[i])
        if len(pending) == 2:
            jobs.append((pending[0], pending[1], extra))
            pending = []
        i += 1
    if pending and not jobs:
        jobs.append((pending[0], None, extra))
    elif pending or not jobs:
        sys.stderr.write("usage: qdif2blif [-i NAME,...] NETLIST.qdf [OUT.blif] [[-i NAME,...] NETLIST.qdf OUT.blif]...\n")
        return 2
    status = 0
    for source, target, names in jobs:
        status = max(status, convert_file(source, target, names))
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
