#!/usr/bin/env python3
"""vh2sim: vhsyn's post-synthesis model (.vh2) against the design's own
VHDL, both simulated by ghdl.

    vh2sim.py [--seed N] [--steps N] [--every] [--vhdl DIR] [--keep DIR]
              DESIGN.vif MODEL.vh2 [DESIGN2.vif MODEL2.vh2 ...]

The design's side is fuseproof's: the VHDL that `vifdump --vhdl` prints for
the design file, its ports, its stimulus (seeded random cycles from the
power-up, before any asynchronous control, not steered, the data at 1 for
the first steps so that a register of the model that loads them at time 0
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

A model that differs is simulated again with its registers' and latches'
sets and resets as they stand at the end of each time step (SETTLED):
where it then behaves as the design, the difference comes only from a
pulse of no duration there, the model's logic settling within one step
(as a device's can glitch), and the verdict is "hazard".

Prints one line per design, "NAME: equivalent (...)", "NAME: differs at
power-up: ...", "NAME: differs: ...", "NAME: hazard: ..." or "NAME: cannot
decide: why" (a model or a design that ghdl does not take, a port that is
not simulated); exit status 0 when all are equivalent, 1 when one differs
(also only at power-up), 2 when one cannot be decided, 3 when one is a
hazard and no other differs or cannot be decided.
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
    # The model is VHDL whose registers start at 0: an 'X' (or 'U') where
    # the design has a value is a value it gives wrongly, from power-up.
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
    """The model under the design's vectors (a testbench entity of
    unit_name "mbench"), writing "K STEP VALUES" per step, the values in the
    order of the design's outputs; its names begin with the design's
    prefix, as fuseproof's testbench's."""
    n = design.prefix
    bench = fuseproof.unit_name(design, "mbench", k)
    lines = ["library ieee;", "use ieee.std_logic_1164.all;", "entity %s is end entity;" % bench,
             "architecture sim of %s is" % bench]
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
        lines.append("  signal %sm_%s : %s%s;" % (n, name, kind, first))
    lines.append("  type %sstim_t is array (natural range <>) of string(1 to %d);" % (n, len(design.inputs)))
    vectors = ",\n    ".join('"%s"' % v for v in stim)
    lines.append("  constant %sstim : %sstim_t := (%s);" % (n, n, vectors if len(stim) > 1 else "0 => " + vectors))
    lines.append("begin")
    lines.append("  %sdut: entity work.%s port map (%s);" % (
        n, model.entity, ", ".join("%s => %sm_%s" % (name, n, name) for name, _, _ in model.ports)))
    i, o = n + "i", n + "o"
    lines += ["  %srun: process" % n, "    variable %sl : std.textio.line;" % n,
              "    variable %s : string(1 to %d);" % (o, max(1, len(design.outputs))), "  begin",
              "    for %s in %sstim'range loop" % (i, n)]
    for name, mode, kind in model.ports:
        if name not in drives:
            continue
        j, weak = drives[name]
        on, off = literal(kind, "1", weak), literal(kind, "0", weak)
        lines.append("      if %sstim(%s)(%d) = '1' then %sm_%s <= %s; else %sm_%s <= %s; end if;" % (
            n, i, j + 1, n, name, on, n, name, off))
    lines.append("      wait for 10 ns;")
    for j, (name, port) in enumerate(design.outputs):
        found = model.by_name.get(name.lower())
        if not found:
            lines.append("      %s(%d) := 'X';" % (o, j + 1))
            continue
        signal, kind = n + "m_" + found[0], found[2]
        if kind == "boolean":
            lines.append("      if %s then %s(%d) := '1'; else %s(%d) := '0'; end if;" % (signal, o, j + 1, o, j + 1))
        elif kind == "bit":
            lines.append("      if %s = '1' then %s(%d) := '1'; else %s(%d) := '0'; end if;" % (
                signal, o, j + 1, o, j + 1))
        elif port in design.inout_ports:
            # Only the testbench's weak value: the model drives none.
            lines.append("      case %s is when '0' => %s(%d) := '0'; when '1' => %s(%d) := '1'; "
                         "when 'Z' | 'L' | 'H' => %s(%d) := 'Z'; when others => %s(%d) := 'X'; end case;" % (
                             signal, o, j + 1, o, j + 1, o, j + 1, o, j + 1))
        else:
            lines.append("      case %s is when '0' | 'L' => %s(%d) := '0'; when '1' | 'H' => %s(%d) := '1'; "
                         "when 'Z' => %s(%d) := 'Z'; when others => %s(%d) := 'X'; end case;" % (
                             signal, o, j + 1, o, j + 1, o, j + 1, o, j + 1))
    lines += ['      std.textio.write(%sl, string\'("%d ") & integer\'image(%s) & " " & %s);' % (
        n, MODEL_TAG + k, i, o),
              "      std.textio.writeline(std.textio.output, %sl);" % n,
              "    end loop;", "    wait;", "  end process;", "end architecture;"]
    return "\n".join(lines) + "\n"


def simulate(work, top):
    """{K: {step: values}} of one simulation, and its failure (or None)."""
    r = subprocess.run([fuseproof.GHDL, "--elab-run", "--std=08", top], cwd=work, stdout=subprocess.PIPE,
                       stderr=subprocess.STDOUT, text=True, errors="replace")
    seen = fuseproof.values(r.stdout, {})
    if r.returncode == 0:
        return seen, None
    why = next((l for l in r.stdout.splitlines() if "error" in l), "status %d" % r.returncode)
    return seen, why.strip()


def analyse(work, files):
    run([fuseproof.GHDL, "-a", "--std=08"] + files, cwd=work)


# The statuses by weight: a run's is the weightiest of its designs' (cannot
# decide, differs, hazard, equivalent).
WEIGHT = {0: 0, 3: 1, 1: 2, 2: 3}

# rtlpkg's registers and latches with their set and reset as they stand at
# the end of each time step: a pulse of no duration (the model's logic
# settling within one step) does not pass the inertial delay of 1 fs; the
# rest is rtlpkg's own architecture. Analysed after rtlpkg, they are the
# architectures that the model's instances take.
SETTLED = "\n".join("""architecture settled of %s is
  signal s_end, r_end : bit;
begin
  s_end <= s after 1 fs;
  r_end <= r after 1 fs;
  primitive: entity work.%s(model) port map (d => d, s => s_end, r => r_end, %s => %s, q => q);
end architecture;
""" % (entity, entity, control, control) for entity, control in (("dsrff", "clk"), ("dsrlch", "e")))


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
            try:
                with open(vh2, errors="replace") as f:
                    text = f.read()
            except OSError as e:
                raise Failed("%s: %s" % (vh2, e.strerror))
            # The testbenches' names meet neither the design's nor the model's.
            design = fuseproof.Design(vhdl, label, report, others=(text,))
            design.undefined_start = undefined
            design.warnings = fuseproof.warnings_in(report)
            # The data start at 1: a register of the model that loads them
            # at time 0 shows it, since it starts at 0.
            stim = design.every() if every else design.stimulus(seed, steps, ones=True)
            model = Model(text, label)
        except Failed as e:
            said = one_line(e)
            undecided[k] = said[len(label) + 2:] if said.startswith(label + ": ") else said
            continue
        # Each model in a library of its own name space: its entity (and
        # its package) renamed for the shared analysis.
        entity = fuseproof.unit_name(design, "model", k)
        text = re.sub(r"\b%s\b" % re.escape(model.entity), entity, text, flags=re.I)
        text = re.sub(r"^PACKAGE \w+_RTL_PKG IS", "PACKAGE %s IS" % fuseproof.unit_name(design, "model", k, "pkg"),
                      text, flags=re.M)
        model.entity = entity
        files = {"dut_%d.vhd" % k: fuseproof.dut_text(vhdl, design, k),
                 "tb_%d.vhd" % k: fuseproof.testbench(k, design, stim, clocks_at_default=True),
                 "model_%d.vhd" % k: text,
                 "mtb_%d.vhd" % k: model_testbench(k, design, model, stim)}
        for name, content in files.items():
            with open(os.path.join(work, name), "w") as f:
                f.write(content)
        cases[k] = (label, design, stim, sorted(files))
    # The top, of a name that no design's or model's begins with.
    top_name = fuseproof.free_prefix(*(c[1].text for c in cases.values())) + "top"

    def write_top(where, benches):
        top = ["entity %s is end entity;" % top_name, "architecture all_of of %s is" % top_name, "begin"]
        top += ["  t%d: entity work.%s;" % (n, b) for n, b in enumerate(benches)]
        top.append("end architecture;")
        with open(os.path.join(where, "top.vhd"), "w") as f:
            f.write("\n".join(top) + "\n")

    def benches(k):
        return [fuseproof.unit_name(cases[k][1], "bench", k), fuseproof.unit_name(cases[k][1], "mbench", k)]

    # One analysis of all, the packages first and the top last (each run of
    # ghdl costs); where it fails, each design's on its own, then the top
    # of those it takes.
    write_top(work, [b for k in cases for b in benches(k)])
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
        write_top(work, [b for k in cases for b in benches(k)])
        analyse(work, ["top.vhd"])
    seen, why = simulate(work, top_name)
    stopped = {}
    if why:
        # One that stops (an integer of the design past its range, a model
        # that does not elaborate) stops the others too: each on its own.
        seen = {}
        for k in cases:
            for bench in benches(k):
                got, why = simulate(work, bench)
                seen.update(got)
                if why and k not in stopped:
                    side = "the model's" if "mbench" in bench else "the design's"
                    stopped[k] = "%s simulation stops: %s" % (side, why)
    verdicts = {}
    for k in cases:
        if k not in stopped:
            verdicts[k] = judge(cases[k], seen.get(MODEL_TAG + k, {}), seen.get(k, {}))
    # A model that differs: again, with its registers' and latches' sets
    # and resets as they stand at the end of each step. Where it then
    # behaves as the design, the difference comes only from a pulse of no
    # duration there (a hazard of the model's logic, as a device's logic
    # can glitch).
    differing = [k for k in verdicts if verdicts[k].startswith("differs: ")]
    if differing:
        settled = hazards(work, packages, {k: cases[k] for k in differing}, top_name, write_top)
        for k in differing:
            if k in settled:
                again = judge(cases[k], settled[k], seen.get(k, {}))
                if status_of(again) == 0:
                    verdicts[k] = "hazard: %s; only a set or reset pulse of no duration (the model's logic " \
                        "settling within one step) makes it: with such pulses filtered, %s" % (
                            verdicts[k][len("differs: "):], again)
    status, report = 0, []
    for k, label in enumerate(labels):
        if k not in cases:
            verdict = "cannot decide: %s" % undecided[k]
        elif k in stopped:
            verdict = "cannot decide: %s" % stopped[k]
        else:
            verdict = fuseproof.as_warned(verdicts[k], cases[k][1].warnings)
        status = max(status, status_of(verdict), key=WEIGHT.get)
        report.append("%s: %s" % (label, verdict))
    return status, report


def judge(case, model_values, design_values):
    """fuseproof's comparison of the model's values with the design's."""
    _, design, stim, _ = case
    # The model starts each register where the design does: a difference
    # before the first clock edge ("differs at power-up") is a difference
    # too.
    return fuseproof.compare(design, Replay(design, model_values), stim, design_values)


def status_of(verdict):
    """A verdict's status: 0 equivalent, 1 differs (also at power-up only),
    2 cannot decide, 3 hazard; 0 too for a power-up difference that vhsyn
    warned of."""
    if verdict.startswith(("equivalent", fuseproof.AS_WARNED)):
        return 0
    return 1 if verdict.startswith("differs") else 3 if verdict.startswith("hazard") else 2


def hazards(work, packages, cases, top_name, write_top):
    """{K: {STEP: VALUES}} of the models of the cases simulated with
    SETTLED's registers and latches, in a library of their own (SETTLED's
    architectures analysed after rtlpkg's); {} where one does not take
    them."""
    where = os.path.join(work, "settled")
    os.makedirs(where, exist_ok=True)
    with open(os.path.join(where, "settled.vhd"), "w") as f:
        f.write(SETTLED)
    files = []
    for k, case in cases.items():
        files += [os.path.abspath(os.path.join(work, "%s_%d.vhd" % (f, k))) for f in ("model", "mtb")]
    write_top(where, [fuseproof.unit_name(case[1], "mbench", k) for k, case in cases.items()])
    try:
        analyse(where, packages + ["settled.vhd"] + files + ["top.vhd"])
    except Failed:
        return {}
    seen, why = simulate(where, top_name)
    return {} if why else {k: seen.get(MODEL_TAG + k, {}) for k in cases}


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
