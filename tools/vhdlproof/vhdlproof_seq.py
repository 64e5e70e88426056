"""vhdlproof's sequential proof: both networks with their registers back,
each started at power-up, and berkeley-abc's pdr proving that the
ports agree in every reachable state (see vhdlproof.py's head)."""
import os
import re

from vhdlproof_net import REGISTER_ROLES, ToolFailed, active, blif_lines, clean, gate, role_of, run, write
from vhdlproof_pla import internal_latches


def reclose(prefix, regs, ports, body, ones=()):
    """One side as a sequential network: `regs` {name: {role: (net, high)}}
    get latches on their state inputs in_NAME_Q, each starting in its
    power-up state (1 for those named in `ones`, else 0), resets and
    presets included: a register starts where power-up puts it, before
    any control is asserted; `ports` {output: (net, high)} are the outputs.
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
        lines.append(".latch %s in_%s_Q %s" % (d, name, "1" if name in ones else "0"))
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
                       v_inits=None, latches_apart=()):
    """The sequential proof (see the head of this file): 0 equivalent, 1
    differs; prints the verdict. `modelled`: pla_model's answer (in the
    proof's spelling); `other` names the side that is not the VHDL;
    `v_inits`: cut's initial states of the VHDL's registers (one that has
    none starts at 0); `latches_apart`: the latches that start apart (see
    latch_starts), named with the registers that do."""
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
    # Both sides start at power-up.
    v_ones = {n for n, v in (v_inits or {}).items() if v == "1"}
    p_ones = {role_of(o)[0] for o in modelled}
    unmatched = "registers not matched by name: %s (VHDL), %s (%s)" % (
        " ".join(sorted(set(v_regs) - set(p_regs))) or "none", " ".join(sorted(set(p_regs) - set(v_regs))) or "none",
        other)

    def pdr(ones):
        # (0, "") where the ports agree from the starts that `ones` gives
        # the other side, else (1, where they first differ).
        v_o, v_seq = reclose("v", v_regs, v_ports, v_lines, v_ones)
        p_o, p_seq = reclose("p", p_regs, p_ports, p_lines, ones)
        if set(v_o) != set(p_o):
            return 1, "differs: clocked registers on one side only"
        outputs = sorted(v_o)
        # The PLA's model drives the out_ names itself: the ports are seq_.
        po = ["seq" + o[3:] for o in outputs]
        states = {"in_%s_Q" % n for n in v_regs} | {"in_%s_Q" % n for n in p_regs}
        inputs = sorted((set(v_inputs) | set(p_inputs)) - states)
        for path, outs, lines in (("vhdl_seq.blif", v_o, v_seq), ("pla_seq.blif", p_o, p_seq)):
            write(os.path.join(work, path), inputs, po, lines,
                  [gate([outs[o]], x, ["1 1"]) for o, x in zip(outputs, po)])
        verdict = run(["berkeley-abc", "-c", "miter -m vhdl_seq.blif pla_seq.blif; pdr -T 300"], cwd=work)
        if "Property proved" in verdict:
            return 0, ""
        m = re.search(r"Output (\d+) of miter .* was asserted in frame (\d+)", verdict)
        if m:
            return 1, "differs (sequentially from power-up): %s in clock cycle %s; %s" % (
                outputs[int(m.group(1))], m.group(2), unmatched)
        raise ToolFailed("berkeley-abc's pdr gave no verdict: " + verdict.strip()[-500:])

    status, said = pdr(p_ones)
    if status == 0 and latches_apart:
        print("differs at power-up: " + "; ".join(latches_apart))
        return 1
    if status == 0:
        print("equivalent (sequentially from power-up; %s)" % unmatched)
        return 0
    # Registers of one name on both sides that start apart are named (a
    # warning of vhsyn's or eqtune's may name them) where they are all
    # that differs: started alike, the ports agree. (A name alone does not
    # make two registers one: an enumeration's bits are ghdl's code on one
    # side and vhsyn's on the other, hence the proof from power-up first.)
    apart = [n for n in sorted(set(v_regs) & set(p_regs)) if (n in v_ones) != (n in p_ones)]
    if apart and not said.startswith("differs: ") and pdr((p_ones - set(apart)) | (v_ones & set(apart)))[0] == 0:
        print("differs at power-up: " + "; ".join(["%s is %d in the VHDL, %d in the %s" % (
            n, n in v_ones, n in p_ones, other) for n in apart] + list(latches_apart)))
        return 1
    print(said)
    return 1
