#!/usr/bin/env python3
"""vhdlproof: proves a design's PLA against an independent synthesis of the
design's own VHDL.

    vhdlproof.py DESIGN.vif [-e ENTITY] -- [-r] A.pla [A2.pla ...]

The VHDL that `vifdump --vhdl` prints for DESIGN.vif (a three-state bit
port made std_logic, see adapt) is synthesized by `ghdl --synth
--out=verilog` and read by yosys into BLIF.
Every register is cut: its state becomes the primary input `in_NAME_Q`, its
data the output `NEXT`, its clock `C`, its asynchronous reset and preset
`AR` and `AP`; a three-state port gives its data as `COMB` and its enable
as `OE`; a register is named by the net yosys gives its output (the
port it drives). Ports are `in_NAME_PIN` and outputs `COMB`. The PLA side is
pla2blif's model of the PLA (-r: its .phase lines are requests to the
minimizer), whose inputs and outputs use the same names. berkeley-abc's
`cec` then proves the two networks equivalent.

Prints "equivalent" or "differs: why"; exit 0 when equivalent, 1 when they
differ, 2 when a tool fails (the reason on stderr). --keep DIR keeps the
work files in DIR; a later run with the same DIR reuses the synthesized
network (DIR/design.blif) while it is newer than the design file, so that
several PLA files of one design pay for ghdl and yosys once.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))


class ToolFailed(Exception):
    pass


def run(cmd, out=None, cwd=None):
    r = subprocess.run(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if r.returncode != 0:
        raise ToolFailed("%s failed (status %d): %s" % (cmd[0], r.returncode, (r.stderr or r.stdout).strip()[:2000]))
    if out:
        with open(out, "w") as f:
            f.write(r.stdout)
    return r.stdout


def adapt(text):
    """The printed VHDL as ghdl reads it. What the printed unit cannot carry:
    a three-state driver of a bit port (printed `t <= x WHEN oe ELSE 'Z';`,
    and bit has no 'Z'); the port becomes std_logic and the value is
    converted. A std_logic port is left as printed. Attribute
    specifications are left out (ghdl's synthesis drops them with a
    warning)."""
    tri = re.compile(r"^(\w+) <= (.+) WHEN (.+) ELSE 'Z';$", re.M)
    for port in set(m.group(1) for m in tri.finditer(text)):
        declaration = re.compile(r"^(\s*%s : (?:OUT|INOUT) )bit\b" % port, re.M)
        if not declaration.search(text):
            continue
        text = declaration.sub(r"\1std_logic", text)
        text = re.sub(r"^%s <= (.+) WHEN (.+) ELSE 'Z';$" % port, r"%s <= to_stdulogic(\1) WHEN \2 ELSE 'Z';" % port,
                      text, flags=re.M)
    # ghdl's synthesis keeps no attribute specification in its netlist and
    # warns of each on its output, which callers that merge its two streams
    # (bench/chain.py) read as Verilog.
    return re.sub(r"^\s*ATTRIBUTE \w+ of [^\n]*\n", "", text, flags=re.M | re.I)


def blif_lines(path):
    """The BLIF's logical lines (continuations joined, comments dropped)."""
    lines, cur = [], ""
    for raw in open(path):
        raw = raw.split("#", 1)[0].rstrip("\n")
        if raw.endswith("\\"):
            cur += raw[:-1] + " "
            continue
        cur += raw
        if cur.strip():
            lines.append(cur.strip())
        cur = ""
    return lines


# yosys's flip-flop cells: $_DFF_[C][R][V]_ (R: reset polarity, V: 0 reset,
# 1 preset) and $_DFFSR_[C][S][R]_.
DFF = re.compile(r"^\$_DFF_([PN])(?:([PN])([01]))?_$")
DFFSR = re.compile(r"^\$_DFFSR_([PN])([PN])([PN])_$")


def cut(path):
    """The yosys BLIF with its registers cut: (inputs, {output key: source
    net}, network lines) with nets renamed so that they cannot meet the
    model's names."""
    lines = blif_lines(path)
    inputs, outputs, body = [], [], []
    regs = []  # (q net, next net, {role: (net, active high)})
    tbufs = []  # (pin, data, enable)
    i = 0
    while i < len(lines):
        w = lines[i].split()
        if w[0] == ".inputs":
            inputs += w[1:]
        elif w[0] == ".outputs":
            outputs += w[1:]
        elif w[0] == ".names":
            rows = []
            while i + 1 < len(lines) and not lines[i + 1].startswith("."):
                i += 1
                rows.append(lines[i])
            body.append((w[1:], rows))
        elif w[0] == ".latch":
            d, q = w[1], w[2]
            if len(w) < 5 or w[3] not in ("re", "fe"):
                raise ToolFailed("a register that is not edge-triggered: " + lines[i])
            regs.append((q, d, {"C": (w[4], w[3] == "re")}))
        elif w[0] == ".subckt":
            pins = dict(x.split("=", 1) for x in w[2:])
            m, s = DFF.match(w[1]), DFFSR.match(w[1])
            if w[1] == "$_TBUF_":
                tbufs.append((pins["Y"], pins["A"], pins["E"]))
                i += 1
                continue
            if m:
                ctl = {"C": (pins["C"], m.group(1) == "P")}
                if m.group(2):
                    ctl["AP" if m.group(3) == "1" else "AR"] = (pins["R"], m.group(2) == "P")
            elif s:
                ctl = {"C": (pins["C"], s.group(1) == "P"), "AP": (pins["S"], s.group(2) == "P"),
                       "AR": (pins["R"], s.group(3) == "P")}
            else:
                raise ToolFailed("a cell the proof does not model: " + w[1])
            regs.append((pins["Q"], pins["D"], ctl))
        elif w[0] in (".model", ".end"):
            pass
        else:
            raise ToolFailed("a BLIF line the proof does not model: " + lines[i])
        i += 1

    names = {}
    for x in inputs:
        names[x] = "in_%s_PIN" % clean(x)
    for q, _, _ in regs:
        names[q] = "in_%s_Q" % clean(q)
    count = [0]

    def net(x):
        if x not in names:
            count[0] += 1
            names[x] = "w%d" % count[0]
        return names[x]

    network = []
    for ins, rows in body:
        network.append(".names %s\n%s" % (" ".join(net(x) for x in ins), "\n".join(rows)))
    outs = {}
    registered = set()
    for q, d, ctl in regs:
        name = clean(q)
        registered.add(q)
        outs[(name, "NEXT")] = (net(d), True)
        outs[(name, "FORMS")] = (None, True)
        for role, (x, high) in ctl.items():
            outs[(name, role)] = (net(x), high)
    for y, a, e in tbufs:
        registered.add(y)
        outs[(clean(y), "COMB")] = (net(a), True)
        outs[(clean(y), "OE")] = (net(e), True)
    for o in outputs:
        if o not in registered:
            outs[(clean(o), "COMB")] = (net(o), True)
    return [names[x] for x in inputs] + ["in_%s_Q" % clean(q) for q, _, _ in regs], outs, network


def clean(text):
    return re.sub(r"[^A-Za-z0-9_]", "_", text.lower())


def write(path, inputs, outputs, network, buffers):
    with open(path, "w") as f:
        f.write(".model %s\n.inputs %s\n.outputs %s\n" % (
            os.path.basename(path).replace(".", "_"), " ".join(inputs), " ".join(outputs)))
        f.write("\n".join(network + buffers) + "\n.end\n")


def synthesize(vif, entity, work):
    """vifdump, ghdl and yosys: WORK/design.blif."""
    vhdl = run(["vifdump", "--vhdl", vif])
    with open(os.path.join(work, "design.vhd"), "w") as f:
        f.write(adapt(vhdl))
    if entity is None:
        found = re.findall(r"^ENTITY (\w+) IS", vhdl, flags=re.M)
        if not found:
            raise ToolFailed("the printed VHDL holds no entity")
        entity = found[-1]
    run(["ghdl", "--synth", "--std=08", "--out=verilog", "design.vhd", "-e", entity],
        out=os.path.join(work, "design.v"), cwd=work)
    run(["yosys", "-q", "-p", "read_verilog design.v; hierarchy -top %s; proc; flatten; tribuf; opt; techmap; opt; "
         "dffunmap; opt_clean -purge; write_blif design.blif" % entity], cwd=work)


def main(argv):
    keep = None
    if "--keep" in argv:
        k = argv.index("--keep")
        keep = os.path.abspath(argv[k + 1])
        del argv[k:k + 2]
    if "--" not in argv or argv.index("--") != 1 and argv.index("--") != 3:
        sys.stderr.write("usage: vhdlproof.py DESIGN.vif [-e ENTITY] [--keep DIR] -- [-r] A.pla...\n")
        return 2
    vif = os.path.abspath(argv[0])
    entity = argv[2] if argv[1] == "-e" else None
    plas = argv[argv.index("--") + 1:]
    requests = bool(plas) and plas[0] == "-r"
    plas = [os.path.abspath(p) for p in (plas[1:] if requests else plas)]
    if not plas:
        sys.stderr.write("vhdlproof: no PLA file\n")
        return 2
    work = keep or tempfile.mkdtemp(prefix="vhdlproof.")
    os.makedirs(work, exist_ok=True)
    try:
        synthesized = os.path.join(work, "design.blif")
        if keep is None or not os.path.exists(synthesized) or \
                os.path.getmtime(synthesized) < os.path.getmtime(vif):
            synthesize(vif, entity, work)
        v_inputs, v_outs, network = cut(synthesized)

        conv = os.path.join(here, "pla2blif.py")
        if not os.path.exists(conv):
            conv = shutil.which("pla2blif.py") or conv
        cmd = [sys.executable, conv, "--a"] + plas + ["--b"] + plas + [
            "--a-blif", os.path.join(work, "pla.blif"), "--b-blif", os.path.join(work, "pla2.blif")]
        if requests:
            cmd += ["--a-requests", "--b-requests"]
        run(cmd, cwd=work)
        p_lines = open(os.path.join(work, "pla.blif")).read().split("\n")
        p_inputs = next(l.split()[1:] for l in p_lines if l.startswith(".inputs"))
        p_outputs = next(l.split()[1:] for l in p_lines if l.startswith(".outputs"))
        p_body = [l for l in p_lines if not l.startswith((".model", ".inputs", ".outputs", ".end"))]

        # A preset or reset that one side does not have is the constant 0.
        optional = ("AP", "AR", "FORMS")
        v_names = {"out_%s_%s" % k: k for k in v_outs}
        only_v = [n for n in v_names if n not in p_outputs and v_names[n][1] not in optional]
        only_p = [n for n in p_outputs if n not in v_names and n.rsplit("_", 1)[1] not in optional]
        if only_v or only_p:
            print("differs: " + "; ".join(["%s only in the VHDL" % n for n in sorted(only_v)] +
                                           ["%s only in the PLA" % n for n in sorted(only_p)]))
            return 1
        inputs = sorted(set(v_inputs) | set(p_inputs))
        outputs = sorted(set(v_names) | set(p_outputs))
        buffers = []
        for n in outputs:
            if n not in v_names:
                buffers.append(".names %s" % n)  # constant 0
                continue
            src, high = v_outs[v_names[n]]
            buffers.append(".names %s" % n if src is None else ".names %s %s\n%s 1" % (src, n, "1" if high else "0"))
        write(os.path.join(work, "vhdl.blif"), inputs, outputs, network, buffers)
        p_extra = [".names %s" % n for n in outputs if n not in p_outputs]
        write(os.path.join(work, "pla_side.blif"), inputs, outputs, p_body, p_extra)
        verdict = run(["berkeley-abc", "-c", "cec vhdl.blif pla_side.blif"], cwd=work)
        if "Networks are equivalent" in verdict:
            print("equivalent")
            return 0
        if "NOT EQUIVALENT" in verdict:
            print("differs: " + " ".join(l.strip() for l in verdict.splitlines() if "EQUIVALENT" in l or "Output" in l))
            return 1
        raise ToolFailed("berkeley-abc gave no verdict: " + verdict.strip()[-500:])
    except ToolFailed as e:
        sys.stderr.write("vhdlproof: %s\n" % e)
        return 2
    finally:
        if keep is None:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
