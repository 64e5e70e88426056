"""vhdlproof's sequential proof: both networks with their registers back,
each started in its reset state, and berkeley-abc's pdr proving that the
ports agree in every reachable state (see vhdlproof.py's head)."""
import os
import re

from vhdlproof_net import REGISTER_ROLES, ToolFailed, active, blif_lines, clean, gate, role_of, run, write
from vhdlproof_pla import internal_latches


def reclose(prefix, regs, ports, body, ones=(), start=None):
    """One side as a sequential network: `regs` {name: {role: (net, high)}}
    get latches on their state inputs in_NAME_Q, starting in their reset
    state (`start` {name: "0" or "1"} where given, see forced_start; a
    register without a reset or preset in its power-up state: 0, 1 for
    those named in `ones`); `ports` {output: (net, high)} are the outputs.
    Returns (outputs {name: net}, network lines)."""
    lines = list(body)
    outs = {}
    for out, (net, high) in ports.items():
        outs[out] = "%s_%s" % (prefix, out)
        lines.append(gate([net], outs[out], [active(high) + " 1"]))
    clocks = []
    for name in sorted(regs):
        fn = regs[name]
        d = "%s_d_%s" % (prefix, name)
        # Under the reset the register holds 0, else under the preset 1,
        # else it takes the next state.
        ins, calm, rows = [], "", []
        for role, value in (("AR", 0), ("AP", 1)):
            if role in fn:
                net, high = fn[role]
                ins.append(net)
                if value:
                    rows.append(calm + active(high))
                calm += active(high, False)
        nxt, high = fn["NEXT"]
        ins.append(nxt)
        rows.append(calm + active(high))
        rows = [r[:len(ins)] + "-" * (len(ins) - len(r)) + " 1" for r in rows]
        lines.append(gate(ins, d, rows))
        # It starts in its reset state.
        forced = [value for role, value in (("AR", 0), ("AP", 1)) if role in fn]
        init = "1" if (forced[0] if forced else name in ones) else "0"
        if start and name in start:
            init = start[name]
        lines.append(".latch %s in_%s_Q %s" % (d, name, init))
        if "C" in fn:
            clocks.append(fn["C"])
    # The clock of the first register, and 1 where every register has it.
    if clocks:
        first, high = clocks[0]
        outs["out__clock"] = "%s_clock" % prefix
        lines.append(gate([first], outs["out__clock"], [active(high) + " 1"]))
        agree = []
        for k, (net, h) in enumerate(clocks):
            a = "%s_clock%d" % (prefix, k)
            lines.append(gate([first, net], a, [active(high) + active(h) + " 1",
                                                active(high, False) + active(h, False) + " 1"]))
            agree.append(a)
        outs["out__clocks"] = "%s_clocks" % prefix
        lines.append(gate(agree, outs["out__clocks"], ["1" * len(agree) + " 1"]))
    return outs, lines


def evaluate(lines, values):
    """The values of a network's nets ({net: 0 or 1}) under `values` (its
    inputs; a net that nothing drives is 0)."""
    # A gate's rows may be lines of their own (the PLA's model).
    gates, fanin = [], {}
    for line in "\n".join(lines).split("\n"):
        if line.startswith(".names"):
            gates.append(line.split()[1:])
            fanin[gates[-1][-1]] = (gates[-1][:-1], [])
        elif gates and line and not line.startswith("."):
            fanin[gates[-1][-1]][1].append(line)
    known = dict(values)

    def value(net):
        stack = [net]
        while stack:
            x = stack[-1]
            if x in known:
                stack.pop()
                continue
            ins, rows = fanin.get(x, ((), ()))
            todo = [i for i in ins if i not in known]
            if todo:
                stack += todo
                continue
            stack.pop()
            known[x] = 0
            for row in rows:
                cube, _, out = row.rpartition(" ")
                if not ins:
                    known[x] = int(row.strip() == "1")
                elif all(c == "-" or int(c) == known[i] for c, i in zip(cube, ins)):
                    known[x] = int(out == "1")
                    break
        return known[net]
    return value


def forced_start(sides, inputs):
    """The reset state of both sides where registers have several
    asynchronous controls (a reset branch and IFs without a clock edge that
    force them): the state that one input vector forces, alike on both
    sides, so that their starts agree (taking each register's reset alone
    would start a register with a reset and a preset at 0, where its
    counterpart in another encoding is preset). The vector is all inputs at
    0 or one input at 1, the one that forces the most registers of the
    VHDL; a register it leaves free starts as reclose says. `sides`: [(regs
    {name: {role: (net, high)}}, network lines)]. Returns a {name: "0" or
    "1"} per side, or None where no register has two controls."""
    if not any("AR" in fn and "AP" in fn for regs, _ in sides for fn in regs.values()):
        return None
    best, best_count = None, 0
    for vector in [None] + sorted(inputs):
        values = {i: int(i == vector) for i in inputs}
        starts = []
        for regs, lines in sides:
            value = evaluate(lines, values)
            start = {}
            for name, fn in regs.items():
                for role, bit in (("AR", "0"), ("AP", "1")):
                    if role in fn and value(fn[role][0]) == int(fn[role][1]):
                        start[name] = bit
                        break
            starts.append(start)
        if len(starts[0]) > best_count:
            best, best_count = starts, len(starts[0])
    return best


def never_active(work, inputs, lines, controls):
    """The keys of `controls` {key: (net, high)} whose net is never active
    (berkeley-abc's fraig finds the constants): a reset output the PLA keeps
    without terms is no reset."""
    keys = sorted(controls)
    outs = ["ctl%d" % k for k in range(len(keys))]
    write(os.path.join(work, "controls.blif"), inputs, outs, lines,
          [gate([controls[key][0]], o, [active(controls[key][1]) + " 1"]) for key, o in zip(keys, outs)])
    fraig = os.path.join(work, "controls_fraig.blif")
    if os.path.exists(fraig):
        os.remove(fraig)
    said = run(["berkeley-abc", "-c", "read controls.blif; strash; fraig; write_blif controls_fraig.blif"], cwd=work)
    if not os.path.exists(fraig):
        raise ToolFailed("berkeley-abc gave no network of the resets and presets: " + " ".join(said.split())[-300:])
    lines = blif_lines(fraig)
    zero = set()
    for k, line in enumerate(lines):
        w = line.split()
        if w[0] == ".names" and len(w) == 2 and (k + 1 == len(lines) or lines[k + 1].startswith(".") or
                                                 lines[k + 1] == "0"):
            zero.add(w[1])
    return {key for key, o in zip(keys, outs) if o in zero}


def prove_sequentially(work, v_inputs, v_outs, network, p_inputs, p_outputs, p_body, modelled, other="PLA",
                       v_inits=None):
    """The sequential proof (see the head of this file): 0 equivalent, 1
    differs; prints the verdict. `modelled`: pla_model's answer (in the
    proof's spelling); `other` names the side that is not the VHDL;
    `v_inits`: cut's initial states of the VHDL's registers (one that has
    none starts at 0)."""
    v_regs, v_comb = {}, {}
    for (name, role), (net, high) in v_outs.items():
        if role in REGISTER_ROLES:
            if role != "FORMS":
                v_regs.setdefault(name, {})[role] = (net, high)
        else:
            v_comb["out_%s_%s" % (name, role)] = (net, high)
    p_regs, p_comb, p_forms = {}, {}, []
    for o in p_outputs:
        name, role = role_of(o)
        if role == "FORMS":
            p_forms.append(o)
        elif role in REGISTER_ROLES:
            p_regs.setdefault(name, {})[role] = (o, True)
        else:
            p_comb[o] = (o, True)
    for regs, side in ((v_regs, "VHDL"), (p_regs, other)):
        for name, fn in regs.items():
            if "NEXT" not in fn:
                raise ToolFailed("the %s's register %s has no next state" % (side, name))
    if modelled is None:
        raise ToolFailed("the device exchanges the preset and reset of active-low registers: "
                         "their reset state is not modelled")
    # A reset or preset that is never active is none (its register's reset
    # state is then given by the other one).
    for regs, inputs, lines, tag in ((v_regs, v_inputs, network, "v"), (p_regs, p_inputs, p_body, "p")):
        controls = {(n, r): fn[r] for n, fn in regs.items() for r in ("AR", "AP") if r in fn}
        for n, r in never_active(os.path.join(work), inputs, lines, controls) if controls else ():
            del regs[n][r]
    v_clocks = {v_regs[n]["C"] for n in v_regs if "C" in v_regs[n]}
    if len(v_clocks) > 1:
        raise ToolFailed("a sequential proof needs one clock; the VHDL has %d" % len(v_clocks))
    # A port's value: its combinational function, or else the state of the
    # register of its name (on either side: eqtune may put a state register
    # onto a port that decodes it). The VHDL's ports are yosys's outputs.
    ports = {clean(o) for o in next((l.split()[1:] for l in blif_lines(os.path.join(work, "design.blif"))
                                      if l.startswith(".outputs")), [])}
    # The latches of internal signals are compared as ports are.
    ports |= set(internal_latches(work, [role_of(o)[0] for o in v_comb if role_of(o)[1] == "COMB"],
                                  [role_of(o)[0] for o in p_comb if role_of(o)[1] == "COMB"]))
    # A port that both sides hold only as elements NAME_k (an integer of
    # one bit whose range holds -1, which the other side and the alignment
    # widen) is compared by its elements.
    def has(comb, regs, name):
        return "out_%s_COMB" % name in comb or name in regs or "out_%s_OE" % name in comb

    def elements(comb, name):
        return any(re.fullmatch(r"out_%s_\d+_COMB" % re.escape(name), k) for k in comb)
    ports -= {n for n in ports if not has(v_comb, v_regs, n) and not has(p_comb, p_regs, n) and
              elements(v_comb, n) and elements(p_comb, n)}
    v_ports, p_ports, missing = {}, {}, []
    for name in sorted(ports | {role_of(o)[0] for o in p_comb}):
        for comb, regs, out, side in ((v_comb, v_regs, v_ports, "VHDL"), (p_comb, p_regs, p_ports, other)):
            key = "out_%s_COMB" % name
            if key in comb:
                out[key] = comb[key]
            elif name in regs:
                out[key] = ("in_%s_Q" % name, True)
            elif "out_%s_OE" % name not in comb:
                missing.append("port %s only in the %s" % (name, other if side == "VHDL" else "VHDL"))
            key = "out_%s_OE" % name
            if key in comb:
                out[key] = comb[key]
    missing += ["%s only in the %s" % (n, "VHDL" if n in v_ports else other) for n in sorted(set(v_ports) ^ set(p_ports))
                if role_of(n)[1] == "OE"]
    if missing:
        print("differs: " + "; ".join(missing))
        return 1
    # 1 where the PLA's register forms disagree; the VHDL has one form.
    v_lines, p_lines = list(network), list(p_body)
    if p_forms:
        p_ports["out__forms"] = ("p_forms", True)
        p_lines.append(gate(p_forms, "p_forms", ["0" * len(p_forms) + " 0"]))
        v_ports["out__forms"] = ("v_forms", True)
        v_lines.append(".names v_forms")
    starts = forced_start([(v_regs, v_lines), (p_regs, p_lines)],
                          sorted((set(v_inputs) | set(p_inputs)) - {"in_%s_Q" % n for n in set(v_regs) | set(p_regs)}))
    v_start, p_start = starts or (None, None)
    v_o, v_lines = reclose("v", v_regs, v_ports, v_lines, {n for n, v in (v_inits or {}).items() if v == "1"},
                           v_start)
    p_o, p_lines = reclose("p", p_regs, p_ports, p_lines, {role_of(o)[0] for o in modelled}, p_start)
    if set(v_o) != set(p_o):
        print("differs: clocked registers on one side only")
        return 1
    outputs = sorted(v_o)
    # The PLA's model drives the out_ names itself: the ports are seq_.
    po = ["seq" + o[3:] for o in outputs]
    states = {"in_%s_Q" % n for n in v_regs} | {"in_%s_Q" % n for n in p_regs}
    inputs = sorted((set(v_inputs) | set(p_inputs)) - states)
    for path, outs, lines in (("vhdl_seq.blif", v_o, v_lines), ("pla_seq.blif", p_o, p_lines)):
        write(os.path.join(work, path), inputs, po, lines,
              [gate([outs[o]], x, ["1 1"]) for o, x in zip(outputs, po)])
    verdict = run(["berkeley-abc", "-c", "miter -m vhdl_seq.blif pla_seq.blif; pdr -T 300"], cwd=work)
    unmatched = "registers not matched by name: %s (VHDL), %s (%s)" % (
        " ".join(sorted(set(v_regs) - set(p_regs))) or "none", " ".join(sorted(set(p_regs) - set(v_regs))) or "none",
        other)
    if "Property proved" in verdict:
        print("equivalent (sequentially from the reset state; %s)" % unmatched)
        return 0
    m = re.search(r"Output (\d+) of miter .* was asserted in frame (\d+)", verdict)
    if m:
        print("differs (sequentially from the reset state): %s in clock cycle %s; %s" % (
            outputs[int(m.group(1))], m.group(2), unmatched))
        return 1
    raise ToolFailed("berkeley-abc's pdr gave no verdict: " + verdict.strip()[-500:])
