#!/usr/bin/env python3
"""vhdlproof: proves a design's PLA against an independent synthesis of the
design's own VHDL.

    vhdlproof.py DESIGN.vif [-e ENTITY] [-L LIBDIR]... [--keep DIR] [--seq] -- [-r] A.pla [A2.pla ...]

The VHDL that `vifdump --vhdl` prints for DESIGN.vif (bit made std_ulogic,
see adapt), after that of the library units its instances bind (the design
files in each LIBDIR and in the directory "work" beside DESIGN.vif, see
library_units), is synthesized by `ghdl --synth --out=verilog` and read by
yosys into BLIF (a CASE's missing Verilog default made explicit, see
complete_cases). The entity's enumeration ports take vhsyn's codes (see
with_vhsyn_codes).
Every register is cut: its state becomes the primary input `in_NAME_Q`, its
data the output `NEXT`, its clock `C`, its asynchronous reset and preset
`AR` and `AP`; a three-state port gives its data as `COMB` and its enable
as `OE`; a register is named by the net yosys gives its output (the
port it drives). Ports are `in_NAME_PIN` and outputs `COMB`; an element of
a vector or integer is NAME_INDEX on both sides (see clean). A three-state
port that the design reads back reads the value it drives while it drives
it, else its pin. A latch (yosys's) and a loop of logic through an output
port (a latch written as logic) are combinational logic whose fed-back
value is the input in_NAME_PIN. The PLA side is pla2blif's model of the
PLA (-r: its .phase lines are requests to the minimizer), whose inputs and
outputs use the same names, brought to the VHDL's forms where the two
differ (see align: integer ports' widths, input registers, latches, kept
nodes). berkeley-abc's `cec` then proves the two networks equivalent, a
register's next state where neither its reset nor its preset holds it; a
register that neither sets must then start alike at power-up: in the VHDL
where its output port's initial value puts it (written out, see
with_initial_values), on the PLA side where the device's register, which
holds 0, shows it through its polarity (see pla_model, power_up). ghdl's
integer `/`, `rem` and `mod` are written signed (see signed_arithmetic).

Registers are matched by name. Where they cannot be (a register of an
internal signal gets a name of ghdl's own, like n30_q; a state machine
encoded apart has other registers), or with --seq, the proof is sequential
instead: both networks get their registers back, each starting in its
reset state (0 under an asynchronous reset, 1 under a preset, else its
power-up state: where the VHDL starts it, its initial value or its type's
leftmost, also where ghdl's network leaves that out (see start_values), and on
the PLA side 1 for a name that shows the complement of its register, as
the device's registers all hold 0 at power-up; the reset and preset act at
the next clock edge on both sides),
and berkeley-abc's `pdr` proves that the ports (each one's combinational
function, or else the state of the register of its name; output enables)
agree in every reachable state. All registers must share one clock; the
clock functions are compared too.

Prints "equivalent", "differs at power-up: why" or "differs: why"; exit 0
when equivalent, 1 when they differ, 2 when it cannot decide: "cannot
decide: why" in one line on stderr (a tool failed, the oracle among them,
or ghdl's network holds an unknown value), or "failed: why" for a fault of
the proof's own. --keep DIR keeps the
work files in DIR; a later run with the same DIR reuses the synthesized
network (DIR/design.blif) while it is newer than the design file, so that
several PLA files of one design pay for ghdl and yosys once.

The proof lives in modules beside this file, one for each thing it reads:
vhdlproof_vhdl (the VHDL side: the printed VHDL made ghdl's, its synthesis
and its network cut), vhdlproof_pla (the PLA side: pla2blif's model and
its alignment with the VHDL's network), vhdlproof_seq (the sequential
proof) and vhdlproof_net (the tools run and the BLIF read and written).
Their names are this module's too, for the tools that import it.
"""
import os
import shutil
import sys
import tempfile

# The modules beside this file, also where another tool loads it by path.
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from vhdlproof_net import *  # noqa: E402,F401,F403
from vhdlproof_vhdl import *  # noqa: E402,F401,F403
from vhdlproof_pla import *  # noqa: E402,F401,F403
from vhdlproof_seq import *  # noqa: E402,F401,F403


def undecided(e, keep):
    """The one line that says why the proof cannot decide (a tool, the
    oracle, failed, or the design is one it does not read); with --keep,
    the whole reason is in KEEP/reason."""
    said = str(e)
    if keep:
        with open(os.path.join(keep, "reason"), "w") as f:
            f.write(said + "\n")
    line = said.strip().split("\n")[0][:400]
    return line if line.startswith("cannot decide: ") else "cannot decide: " + line


def fault(e, keep):
    """A fault of the proof itself, in one line (with --keep, its
    traceback in KEEP/reason)."""
    import traceback
    if keep:
        with open(os.path.join(keep, "reason"), "w") as f:
            f.write(traceback.format_exc())
    where = traceback.extract_tb(e.__traceback__)[-1]
    return "%s: %s (%s line %d)" % (type(e).__name__, str(e).split("\n")[0][:300], os.path.basename(where.filename),
                                   where.lineno)


def main(argv):
    keep = None
    seq = "--seq" in argv
    if seq:
        argv = [a for a in argv if a != "--seq"]
    if "--keep" in argv:
        k = argv.index("--keep")
        keep = os.path.abspath(argv[k + 1])
        del argv[k:k + 2]
    libraries = []
    while "-L" in argv[:argv.index("--") if "--" in argv else len(argv)]:
        k = argv.index("-L")
        libraries.append(os.path.abspath(argv[k + 1]) if k + 1 < len(argv) else "")
        del argv[k:k + 2]
    if "--" not in argv or argv.index("--") != 1 and argv.index("--") != 3 or "" in libraries:
        sys.stderr.write("usage: vhdlproof.py DESIGN.vif [-e ENTITY] [-L LIBDIR]... [--keep DIR] [--seq] "
                         "-- [-r] A.pla...\n")
        return 2
    vif = os.path.abspath(argv[0])
    libraries.append(os.path.join(os.path.dirname(vif), "work"))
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
            synthesize(vif, entity, work, libraries, ["--latches"])
        v_inputs, v_outs, network, v_inits = cut(synthesized)

        modelled = pla_model(plas, requests, work)
        # The power-up states' names take the model's spelling with it.
        p_lines = model_names(open(os.path.join(work, "pla.blif")).read() + "\n" +
                              " ".join(modelled or [])).split("\n")
        modelled = None if modelled is None else p_lines.pop().split()
        p_inputs = next(l.split()[1:] for l in p_lines if l.startswith(".inputs"))
        p_outputs = next(l.split()[1:] for l in p_lines if l.startswith(".outputs"))
        p_body = [l for l in p_lines if not l.startswith((".model", ".inputs", ".outputs", ".end"))]

        complemented_latches(work, v_outs, p_inputs, p_outputs, p_body)
        name_latches(work, v_inputs, v_outs, network, p_inputs, p_outputs, p_body)
        signs = align(work, entity, v_inputs, v_outs, v_inits, p_inputs, p_outputs, p_body)
        # A latch and a register are told apart whatever their names.
        apart = kinds_apart(v_outs, network, p_outputs, p_body)
        if apart:
            print("differs: " + apart)
            return 1
        with open(os.path.join(work, "design.vhd")) as f:
            p_inputs += [p for p in keep_in_range(f.read(), entity, [("v", network), ("p", p_body)])
                         if p not in p_inputs]
        # Registers that cannot be matched by name: the sequential proof.
        v_regs = {k[0] for k in v_outs if k[1] == "NEXT"}
        p_regs = {role_of(o)[0] for o in p_outputs if role_of(o)[1] == "NEXT"}
        if seq or v_regs != p_regs:
            return prove_sequentially(work, v_inputs, v_outs, network, p_inputs, p_outputs, p_body, modelled,
                                      v_inits=v_inits)
        for state, sign in signs.items():
            p_inputs.remove(state)
            p_body.append(".names %s %s\n1 1" % (sign, state))
        # A preset or reset that one side does not have is the constant 0.
        optional = ("AP", "AR", "FORMS")
        v_names = {"out_%s_%s" % k: k for k in v_outs}
        only_v = [n for n in v_names if n not in p_outputs and v_names[n][1] not in optional]
        only_p = [n for n in p_outputs if n not in v_names and n.rsplit("_", 1)[1] not in optional]
        internal_latches(work, [v_names[n][0] for n in v_names if v_names[n][1] == "COMB"],
                         [role_of(o)[0] for o in p_outputs if role_of(o)[1] == "COMB"])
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
        p_extra = [".names %s" % n for n in outputs if n not in p_outputs]
        next_where_free(outputs, [buffers], [p_body, p_extra])
        write(os.path.join(work, "vhdl.blif"), inputs, outputs, network, buffers)
        write(os.path.join(work, "pla_side.blif"), inputs, outputs, p_body, p_extra)
        verdict = run(["berkeley-abc", "-c", "cec vhdl.blif pla_side.blif"], cwd=work)
        if "Networks are equivalent" in verdict:
            said = power_up(v_regs, v_outs, v_inits, modelled)
            print(said)
            return 0 if said.startswith("equivalent") else 1
        if "NOT EQUIVALENT" in verdict:
            print("differs: " + " ".join(l.strip() for l in verdict.splitlines() if "EQUIVALENT" in l or "Output" in l))
            return 1
        raise ToolFailed("berkeley-abc gave no verdict: " + verdict.strip()[-500:])
    except ToolFailed as e:
        sys.stderr.write("vhdlproof: %s\n" % undecided(e, keep))
        return 2
    except Exception as e:  # noqa: B902 (a fault of the proof's own: one line, not a traceback)
        sys.stderr.write("vhdlproof: failed: %s\n" % fault(e, keep))
        return 2
    finally:
        if keep is None:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
