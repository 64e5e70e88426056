#!/usr/bin/env python3
"""qdf_regproof: proves a registered netlist (qdif2blif's BLIF of a .qdf)
against ghdl's reading of the design, both with registers cut.

    qdf_regproof.py DESIGN.vif NETLIST.blif WORK_DIR

The design side is vhdlproof's: ghdl and yosys synthesize the VHDL that
vifdump prints, every register is cut and named by the port it drives
(in_NAME_Q its state, NEXT, C, AR, AP its functions). The netlist side takes
qdif2blif's names: a register's output net "NAME_OUT" is an input, its pins
"NAME_OUT.D", ".CLK", ".R", ".S" outputs. The netlist is wrapped in those
names; a registered port must show the register's state. A reset or preset
only one side has is the constant 0 on the other. berkeley-abc's cec decides.
Exit 0 when equivalent, 1 when not, 2 when a tool fails.
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "vhdlproof"))
import vhdlproof  # noqa: E402

ROLES = {"D": "NEXT", "CLK": "C", "R": "AR", "S": "AP"}


def main(vif, netlist, work):
    os.makedirs(work, exist_ok=True)
    vhdlproof.synthesize(vif, None, work)
    v_inputs, v_outs, network = vhdlproof.cut(os.path.join(work, "design.blif"))
    lines = open(netlist).read().split("\n")
    n_inputs = next(l.split()[1:] for l in lines if l.startswith(".inputs"))
    n_outputs = next(l.split()[1:] for l in lines if l.startswith(".outputs"))
    body = [l for l in lines if not l.startswith((".model", ".inputs", ".outputs", ".end"))]
    registers = {o.split(".")[0] for o in n_outputs if o.endswith(".D")}

    wrap, n_outs = [], {}
    for x in n_inputs:
        name = "in_%s_Q" % vhdlproof.clean(x[:-4]) if x in registers else "in_%s_PIN" % vhdlproof.clean(x)
        wrap.append(".names %s %s\n1 1" % (name, x))
    for o in n_outputs:
        if "." in o:
            reg, pin = o.split(".", 1)
            n_outs["out_%s_%s" % (vhdlproof.clean(reg[:-4]), ROLES[pin])] = o
        else:
            n_outs["out_%s_COMB" % vhdlproof.clean(o)] = o
    # The design side: every function of the cut, active high; a registered
    # port shows the state.
    d_outs, d_lines = {}, []
    for (name, role), (net, high) in v_outs.items():
        if role == "FORMS":
            continue
        key = "out_%s_%s" % (name, role)
        d_outs[key] = True
        d_lines.append(".names %s %s\n%s 1" % (net, key, "1" if high else "0"))
    for name, role in v_outs:
        if role == "NEXT" and "out_%s_COMB" % name not in d_outs:
            d_outs["out_%s_COMB" % name] = True
            d_lines.append(".names in_%s_Q out_%s_COMB\n1 1" % (name, name))
    for key in set(n_outs) - set(d_outs):
        if key.rsplit("_", 1)[1] not in ("AR", "AP"):
            sys.stderr.write("only the netlist has %s\n" % key)
            return 1
        d_lines.append(".names %s" % key)
    for key in set(d_outs) - set(n_outs):
        if key.rsplit("_", 1)[1] not in ("AR", "AP"):
            sys.stderr.write("only the design has %s\n" % key)
            return 1
        wrap.append(".names %s" % key)
    for key, o in n_outs.items():
        wrap.append(".names %s %s\n1 1" % (o, key))
    inputs = sorted(set(v_inputs) | {l.split()[1] for l in wrap if l.startswith(".names in_")})
    outputs = sorted(set(d_outs) | set(n_outs))
    vhdlproof.write(os.path.join(work, "d.blif"), inputs, outputs, network + d_lines, [])
    vhdlproof.write(os.path.join(work, "n.blif"), inputs, outputs, body + wrap, [])
    r = subprocess.run(["berkeley-abc", "-c", "cec d.blif n.blif"], cwd=work, stdout=subprocess.PIPE,
                       stderr=subprocess.STDOUT, text=True)
    if "Networks are equivalent" in r.stdout:
        print("equivalent")
        return 0
    print("differs: " + r.stdout.strip()[-400:])
    return 1


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.stderr.write("usage: qdf_regproof.py DESIGN.vif NETLIST.blif WORK_DIR\n")
        sys.exit(2)
    try:
        sys.exit(main(*sys.argv[1:]))
    except vhdlproof.ToolFailed as e:
        sys.stderr.write("%s\n" % e)
        sys.exit(2)
