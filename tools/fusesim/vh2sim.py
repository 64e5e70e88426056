#!/usr/bin/env python3
"""vh2sim: vhsyn's post-synthesis model (.vh2) against the design's own
VHDL, both simulated by ghdl.

    vh2sim.py [--seed N] [--steps N] [--every] [--vhdl DIR] [--keep DIR]
              DESIGN.vif MODEL.vh2 [DESIGN2.vif MODEL2.vh2 ...]

The design's side is fuseproof's: the VHDL that `vifdump --vhdl` prints for
the design file, its ports, its stimulus (seeded random cycles from the
asynchronous controls' first assertion, not steered, the data at 1 for the
first steps so that a register of the model that loads them at time 0
shows it; or with --every each combination of the inputs of a design
without clocks) and its testbench, whose clocks start at their type's
default, as a user's testbench starts them. The model is
taken as vhsyn wrote it, with the packages it names analysed from the
installation (--vhdl, default $VANTREL_DIR/lib/common/vhdl: vantrel.vhd,
rtlpkg.vhd); its testbench drives the model's ports, which are the
design's port elements as vhsyn flattens them (NAME_IBV_i of an integer,
NAMESBV_k of an enumeration, NAME_FIELD of a record), with the same
vectors, and reads them after every step. The two are compared as
fuseproof compares a fuse map with the design (a register that no reset or
preset sets starts where its initial value, else its type's left value,
puts it in the design, and at 0 in the model, which holds a register that
starts at 1 complemented: a difference before every clock's first edge is
"differs at power-up"), except that an 'X' or 'U' of the model where the
design has a value is a difference. All designs of a run share one ghdl analysis and one
simulation.

Prints one line per design, "NAME: equivalent (...)", "NAME: differs at
power-up: ...", "NAME: differs: ..." or "NAME: cannot decide: why" (a model
or a design that ghdl does not take, a port that is not simulated); exit
status 0 when all are equivalent, 1 when one differs (also only at
power-up), 2 when one cannot be decided.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import fuseproof  # noqa: E402
from fuseproof import Failed, one_line, run  # noqa: E402


# The model's testbench writes its lines under this number plus the case's.
MODEL_TAG = 100000


class Model:
    """The model's entity: its name and ports [(name, mode, type)]."""

    def __init__(self, text, label):
        m = re.search(r"^ENTITY (\w+) IS\n\tPORT\((.*?)\n\t\);", text, flags=re.M | re.S)
        if not m:
            raise Failed("%s: the model holds no entity" % label)
        self.entity = m.group(1)
        self.ports = []
        for line in m.group(2).split(";"):
            p = re.match(r"^\s*(\w+) : (IN|OUT|INOUT|BUFFER) (\w+)\s*$", line)
            if not p:
                raise Failed("%s: a port of the model that is not simulated: %s" % (label, line.strip()))
            kind = p.group(3).lower()
            if kind not in ("bit", "boolean", "std_logic", "std_ulogic"):
                raise Failed("%s: port %s of the model has the type %s" % (label, p.group(1), p.group(3)))
            self.ports.append((p.group(1), p.group(2), kind))
        self.by_name = {n.lower(): (n, mode, kind) for n, mode, kind in self.ports}


class Replay:
    """The model's simulated values, step by step, where fuseproof's
    comparison expects a device."""

    what = "model"
    # The model is VHDL: an 'X' (or 'U') where the design has a value is
    # a value the model gives wrongly, not one that a device cannot tell.
    unknowns_differ = True

    def __init__(self, design, values):
        self.names = {}
        for j, (name, _) in enumerate(design.outputs):
            self.names[name.upper()] = ("out", j)
        for j, (name, _) in enumerate(design.inputs):
            self.names.setdefault(name.upper(), ("in", j))
        self.values = values
        self.at = 0

    def output_pins(self):
        return [p for p in self.names.values() if p[0] == "out"]

    def step(self, inputs):
        line = self.values.get(self.at, "")
        self.at += 1
        return {("out", j): (c if c in "01Z" else "X") for j, c in enumerate(line)}


def literal(kind, bit, weak=False):
    if kind == "boolean":
        return "true" if bit == "1" else "false"
    if weak:
        return "'H'" if bit == "1" else "'L'"
    return "'%s'" % bit


def model_testbench(k, design, model, stim):
    """mtb_K: the model under the design's vectors, writing "K STEP VALUES"
    per step, the values in the order of the design's outputs."""
    lines = ["library ieee;", "use ieee.std_logic_1164.all;", "use std.textio.all;",
             "entity mtb_%d is end entity;" % k, "architecture sim of mtb_%d is" % k]
    # Which element of the vector drives each model port.
    drives = {}
    for j, (name, port) in enumerate(design.inputs):
        found = model.by_name.get(name.lower())
        if found:
            drives[found[0]] = (j, port in design.inout_ports)
    for name, mode, kind in model.ports:
        first = ""
        # A clock starts at its type's default, as the design's (see
        # fuseproof.testbench).
        if name in drives and name.lower() not in design.clocks:
            j, weak = drives[name]
            first = " := " + literal(kind, stim[0][j], weak)
        lines.append("  signal m_%s : %s%s;" % (name, kind, first))
    lines.append("  type stim_t is array (natural range <>) of string(1 to %d);" % len(design.inputs))
    vectors = ",\n    ".join('"%s"' % v for v in stim)
    lines.append("  constant stim : stim_t := (%s);" % (vectors if len(stim) > 1 else "0 => " + vectors))
    lines.append("begin")
    lines.append("  dut: entity work.%s port map (%s);" % (
        model.entity, ", ".join("%s => m_%s" % (n, n) for n, _, _ in model.ports)))
    lines += ["  run: process", "    variable l : line;",
              "    variable o : string(1 to %d);" % max(1, len(design.outputs)), "  begin",
              "    for i in stim'range loop"]
    for name, mode, kind in model.ports:
        if name not in drives:
            continue
        j, weak = drives[name]
        on, off = literal(kind, "1", weak), literal(kind, "0", weak)
        lines.append("      if stim(i)(%d) = '1' then m_%s <= %s; else m_%s <= %s; end if;" % (
            j + 1, name, on, name, off))
    lines.append("      wait for 10 ns;")
    for j, (name, port) in enumerate(design.outputs):
        found = model.by_name.get(name.lower())
        if not found:
            lines.append("      o(%d) := 'X';" % (j + 1))
            continue
        signal, kind = "m_" + found[0], found[2]
        if kind == "boolean":
            lines.append("      if %s then o(%d) := '1'; else o(%d) := '0'; end if;" % (signal, j + 1, j + 1))
        elif kind == "bit":
            lines.append("      if %s = '1' then o(%d) := '1'; else o(%d) := '0'; end if;" % (signal, j + 1, j + 1))
        elif port in design.inout_ports:
            # Only the testbench's weak value: the model drives none.
            lines.append("      case %s is when '0' => o(%d) := '0'; when '1' => o(%d) := '1'; "
                         "when 'Z' | 'L' | 'H' => o(%d) := 'Z'; when others => o(%d) := 'X'; end case;" % (
                             signal, j + 1, j + 1, j + 1, j + 1))
        else:
            lines.append("      case %s is when '0' | 'L' => o(%d) := '0'; when '1' | 'H' => o(%d) := '1'; "
                         "when 'Z' => o(%d) := 'Z'; when others => o(%d) := 'X'; end case;" % (
                             signal, j + 1, j + 1, j + 1, j + 1))
    lines += ['      write(l, string\'("%d ") & integer\'image(i) & " " & o);' % (MODEL_TAG + k), "      writeline(output, l);",
              "    end loop;", "    wait;", "  end process;", "end architecture;"]
    return "\n".join(lines) + "\n"


def simulate(work, top):
    """{K: {step: values}} of one simulation, and its failure (or None)."""
    r = subprocess.run([fuseproof.GHDL, "--elab-run", "--std=08", top], cwd=work, stdout=subprocess.PIPE,
                       stderr=subprocess.STDOUT, text=True, errors="replace")
    seen = {}
    for line in r.stdout.splitlines():
        w = line.split()
        if len(w) == 3 and w[0].isdigit() and w[1].isdigit():
            seen.setdefault(int(w[0]), {})[int(w[1])] = w[2]
    if r.returncode == 0:
        return seen, None
    why = next((l for l in r.stdout.splitlines() if "error" in l), "status %d" % r.returncode)
    return seen, why.strip()


def analyse(work, files):
    run([fuseproof.GHDL, "-a", "--std=08"] + files, cwd=work)


def prove(pairs, seed, steps, every, vhdl_dir, work):
    labels, undecided, cases = [], {}, {}
    packages = [os.path.join(vhdl_dir, "vantrel.vhd"), os.path.join(vhdl_dir, "rtlpkg.vhd")]
    for k, (vif, vh2) in enumerate(pairs):
        label = os.path.splitext(os.path.basename(vif))[0]
        labels.append(label)
        try:
            vhdl, undefined = fuseproof.printed(vif)
            try:
                with open(os.path.splitext(vif)[0] + ".rpt", errors="replace") as f:
                    report = f.read()
            except OSError:
                report = ""
            design = fuseproof.Design(vhdl, label, report)
            design.undefined_start = undefined
            # The data start at 1: a register of the model that loads them
            # at time 0 shows it, since it starts at 0.
            stim = design.every() if every else design.stimulus(seed, steps, ones=True)
            try:
                with open(vh2, errors="replace") as f:
                    text = f.read()
            except OSError as e:
                raise Failed("%s: %s" % (vh2, e.strerror))
            model = Model(text, label)
        except Failed as e:
            said = one_line(e)
            undecided[k] = said[len(label) + 2:] if said.startswith(label + ": ") else said
            continue
        # Each model in a library of its own name space: its entity (and
        # its package) renamed for the shared analysis.
        text = re.sub(r"\b%s\b" % re.escape(model.entity), "model_%d" % k, text, flags=re.I)
        text = re.sub(r"^PACKAGE \w+_RTL_PKG IS", "PACKAGE model_%d_pkg IS" % k, text, flags=re.M)
        model.entity = "model_%d" % k
        files = {"dut_%d.vhd" % k: fuseproof.dut_text(vhdl, design, k),
                 "tb_%d.vhd" % k: fuseproof.testbench(k, design, stim, clocks_at_default=True),
                 "model_%d.vhd" % k: text,
                 "mtb_%d.vhd" % k: model_testbench(k, design, model, stim)}
        for name, content in files.items():
            with open(os.path.join(work, name), "w") as f:
                f.write(content)
        cases[k] = (label, design, stim, sorted(files))

    def write_top():
        top = ["entity vh2sim_top is end entity;", "architecture all_of of vh2sim_top is", "begin"]
        top += ["  t%d: entity work.tb_%d;\n  m%d: entity work.mtb_%d;" % (k, k, k, k) for k in cases]
        top.append("end architecture;")
        with open(os.path.join(work, "top.vhd"), "w") as f:
            f.write("\n".join(top) + "\n")

    # One analysis of all, the packages first and the top last (each run of
    # ghdl costs); where it fails, each design's on its own, then the top
    # of those it takes.
    write_top()
    try:
        analyse(work, packages + [f for k in cases for f in cases[k][3]] + ["top.vhd"])
    except Failed:
        analyse(work, packages)
        for k in list(cases):
            for name in cases[k][3]:
                try:
                    analyse(work, [name])
                except Failed as e:
                    side = "the model" if name.startswith("model") else "the design's VHDL"
                    undecided[k] = "ghdl cannot analyse %s: %s" % (
                        side, one_line(e).split("failed (status 1): ")[-1])
                    del cases[k]
                    break
        write_top()
        analyse(work, ["top.vhd"])
    seen, why = simulate(work, "vh2sim_top")
    stopped = {}
    if why:
        # One that stops (an integer of the design past its range, a model
        # that does not elaborate) stops the others too: each on its own.
        seen = {}
        for k in cases:
            for bench in ("tb_%d" % k, "mtb_%d" % k):
                got, why = simulate(work, bench)
                seen.update(got)
                if why and k not in stopped:
                    side = "the model's" if bench.startswith("m") else "the design's"
                    stopped[k] = "%s simulation stops: %s" % (side, why)
    status, report = 0, []
    for k, label in enumerate(labels):
        if k not in cases:
            status = max(status, 2)
            report.append("%s: cannot decide: %s" % (label, undecided[k]))
            continue
        label, design, stim, _ = cases[k]
        if k in stopped:
            status = max(status, 2)
            report.append("%s: cannot decide: %s" % (label, stopped[k]))
            continue
        # The model starts each register where the design does: a
        # difference before the first clock edge ("differs at power-up")
        # is a difference too.
        verdict = fuseproof.compare(design, Replay(design, seen.get(MODEL_TAG + k, {})), stim, seen.get(k, {}))
        if verdict.startswith("differs"):
            status = max(status, 1)
        elif verdict.startswith("cannot decide"):
            status = max(status, 2)
        report.append("%s: %s" % (label, verdict))
    return status, report


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--steps", type=int, default=400)
    ap.add_argument("--every", action="store_true", help="every input combination (designs without clocks)")
    ap.add_argument("--vhdl", default=os.path.join(os.environ.get("VANTREL_DIR", ""), "lib", "common", "vhdl"))
    ap.add_argument("--keep")
    ap.add_argument("files", nargs="+")
    args = ap.parse_args(argv[1:])
    if len(args.files) % 2:
        ap.error("DESIGN.vif MODEL.vh2 pairs expected")
    pairs = list(zip(args.files[0::2], args.files[1::2]))
    work = args.keep or tempfile.mkdtemp(prefix="vh2sim.")
    os.makedirs(work, exist_ok=True)
    try:
        # ghdl runs in the work directory: a directory given relative to
        # here is taken from here.
        status, report = prove(pairs, args.seed, args.steps, args.every, os.path.abspath(args.vhdl), work)
    except Failed as e:
        sys.stderr.write("vh2sim: cannot decide: %s\n" % one_line(e))
        return 2
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)
    for line in report:
        print(line)
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
