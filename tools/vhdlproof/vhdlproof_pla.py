"""vhdlproof's PLA side: pla2blif's model of the PLA files, and what that
model and the VHDL's network say in other forms brought to one (latches,
integer ports' widths and sign bits, input registers, kept nodes, inputs
read in their range), the registers' next states where free, and their
power-up states."""
import importlib.util
import os
import re
import shutil

from vhdlproof_net import ToolFailed, blif_lines, clean, copied_from, gate, network_cone, network_fanin, role_of
from vhdlproof_vhdl import field_names, integer_ports, integer_widths, kept_signals, read_valid_codes

here = os.path.dirname(os.path.abspath(__file__))


def element_names(line):
    """The PLA model's names with the element of an integer `n_IBV_0` (the
    bit vector that stands for it) spelt as the element of a vector, `n_0`,
    as clean spells yosys's `n[0]`."""
    return re.sub(r"_ibv_(\d+)(?![0-9A-Za-z])", r"_\1", line, flags=re.I)


def model_names(text):
    """The PLA model's BLIF text with element_names's spelling. A name of
    the model's own that an element's new spelling would take (eqtune
    splits a sum of the integer port s into nodes S_1, S_2, ..., beside the
    port's bits s_IBV_1, s_IBV_2, ...) is kept apart: it gets a '$', which
    no name of the VHDL's side has."""
    role = re.compile(r"^(in|out)_(.+)_([A-Z]+)$")
    names = {m.group(2) for m in map(role.match, set(text.split())) if m}
    taken = {element_names(n) for n in names if element_names(n) != n} & names
    clash = re.compile(r"(?<![\w$])(in|out)_(%s)_([A-Z]+)(?![\w$])" % "|".join(map(re.escape, sorted(taken))))
    if taken:
        text = clash.sub(r"\1_\2$_\3", text)
    return element_names(text)


def pla_model(plas, requests, work):
    """pla2blif's model of the PLA files: WORK/pla.blif. Its state of a
    register is the value the name shows, and its AR and AP are what set
    that value to 0 and 1 (the register model of tools/k82x/README.md).
    Returns None where the device exchanges the preset and reset of the
    reader's active-low pins and nodes (the model keeps no record of what
    such a name's preset gives), else the next-state outputs
    (out_NAME_NEXT) of the registers that show 1 at power-up: the device's
    registers all hold 0 then, which a name shows as 1 where its macrocell
    has polarity 0 (an active-low pin's register, say)."""
    conv = os.path.join(here, "pla2blif.py")
    if not os.path.exists(conv):
        conv = shutil.which("pla2blif.py") or conv
    spec = importlib.util.spec_from_file_location("pla2blif", conv)
    pla2blif = importlib.util.module_from_spec(spec)
    try:
        spec.loader.exec_module(pla2blif)
    except OSError as e:
        raise ToolFailed("pla2blif.py: %s" % e.strerror)
    designs = []
    model = pla2blif.model

    def keep(design, *args):
        designs.append(design)
        return model(design, *args)
    pla2blif.model = keep
    try:
        pla2blif.convert(plas, plas, requests, requests, os.path.join(work, "pla.blif"),
                         os.path.join(work, "pla2.blif"))
    except (pla2blif.Refused, pla2blif.NotModelled) as e:
        raise ToolFailed("pla2blif: %s: %s" % (type(e).__name__.lower(), e))
    except OSError as e:
        raise ToolFailed("pla2blif: %s: %s" % (e.filename, e.strerror))
    d = designs[0]
    if d.inverted and (d.swap_apar or "SWOP_PST_RST" in d.options):
        return None
    return ["out_%s_NEXT" % pla2blif.clean(n) for n, role in pla2blif.roles(d) if role == "NEXT" and
            d.polarity(n) == 0]


def unread_loops(outs, network, loops, state):
    """The loops (names among `loops`) whose fed-back value, the input
    state(NAME), no output of another name reads, through any logic (one
    that only other such loops read counts as unread): `outs` {(name,
    role): (net, high)} over the network's lines."""
    fanin = network_fanin(network)
    read = {key: network_cone(fanin, net) for key, (net, _) in outs.items() if net is not None}
    dead = set()
    while True:
        more = {x for x in set(loops) - dead if not any(state(x) in nets for key, nets in read.items()
                                                       if key[0] not in dead and key[0] != x)}
        if not more:
            return dead
        dead |= more


def pla_latches(p_outputs, p_body):
    """{name: "GATE" or "LOOP"} of what the PLA's model holds as latches: a
    latch (its GATE output), or a loop of logic (its COMB reads its own
    in_NAME_PIN)."""
    gates, rows = [], None
    for line in "\n".join(p_body).split("\n"):
        if line.startswith(".names"):
            rows = []
            gates.append((line.split()[1:], rows))
        elif rows is not None and line and not line.startswith("."):
            rows.append(line)
    fanin = {ins[-1]: (ins[:-1], rows) for ins, rows in gates}
    found = {role_of(o)[0]: "LOOP" for o in p_outputs if role_of(o)[1] == "COMB" and
             "in_%s_PIN" % role_of(o)[0] in network_cone(fanin, o)}
    found.update({role_of(o)[0]: "GATE" for o in p_outputs if role_of(o)[1] == "GATE"})
    return found


def complemented_latches(work, v_outs, p_inputs, p_outputs, p_body):
    """vhsyn holds a latch that starts at 1 as its complement, NAMEn (which
    starts at 0, as the device's cells do): where the VHDL has the latch
    NAME (or its further sign bit, see composite_fields) and the PLA has
    only NAMEn, a loop of logic, the PLA's loop becomes NAME's, its value
    and fed-back input both inverted; the arguments changed in place."""
    v_names = {n for n, _ in v_outs} | set(field_names(work)[1])
    p_names = {role_of(o)[0] for o in p_outputs}
    for name, kind in sorted(pla_latches(p_outputs, p_body).items()):
        bare = element_names(name[:-1])
        if kind != "LOOP" or not name.lower().endswith("n") or name in v_names or bare not in v_names or \
                bare in p_names:
            continue
        comb, pin = "out_%s_COMB" % name, "in_%s_PIN" % name
        for old, new in ((comb, name + "$held"), (pin, name + "$pin")):
            word = re.compile(r"(?<![\w$])%s(?![\w$])" % re.escape(old))
            p_body[:] = [word.sub(new, line) for line in p_body]
        p_body.append(".names %s$held out_%s_COMB\n0 1" % (name, bare))
        p_body.append(".names in_%s_PIN %s$pin\n0 1" % (bare, name))
        p_outputs[:] = [("out_%s_COMB" % bare if o == comb else o) for o in p_outputs]
        p_inputs[:] = [("in_%s_PIN" % bare if i == pin else i) for i in p_inputs]


def name_latches(work, v_inputs, v_outs, network, p_inputs, p_outputs, p_body):
    """The VHDL's latches (its loops, cut at a port or at an internal
    signal, see cut: NAME's value the output COMB over the fed-back input
    in_NAME_PIN) as the PLA has them; the arguments changed in place.
    - The latch of an internal signal that no port reads, through any
      logic, register or other latch (a field of a record that nothing
      reads), is no output: vhsyn drops it.
    - A latch that a port copies, or copies inverted, where the PLA has the
      latch (or a loop) under that port's name and not under the VHDL's
      (vhsyn keeps one of the names that hold the value, and may hold its
      complement; yosys another), takes the port's name: the port's latch
      is the VHDL's (complemented), over the fed-back input in_PORT_PIN
      (read complemented where it stands for the VHDL's latch).
    - What reads the latch from outside its loop reads its value where the
      PLA keeps it as a loop of logic (a node whose logic reads itself),
      whose readers the PLA's model gives its value too; where the PLA has
      a latch (GATE), whose readers read what it holds, they read the
      fed-back input (where the loop has settled the two are one).
    - A further sign bit that vhsyn gives an integer field of an internal
      record (see composite_fields) is a latch of the PLA that the VHDL
      does not have: it holds the sign, its value compared with the sign's
      and its fed-back input the sign's (as a register's further sign bits
      are compared, see align)."""
    kept = kept_signals(work)

    def internal(n):
        return any(n == k or n.startswith(k + "_") for k in kept)
    fanin = network_fanin(network)
    loops = {n for (n, role), (net, high) in v_outs.items() if role == "COMB" and high and net is not None and
             "in_%s_PIN" % n in network_cone(fanin, net)}
    for x in unread_loops(v_outs, network, {n for n in loops if internal(n)}, lambda x: "in_%s_PIN" % x):
        del v_outs[(x, "COMB")]
        loops.discard(x)
    theirs = pla_latches(p_outputs, p_body)
    taken = set(loops) & set(theirs)

    def replace(old, new, where=lambda head: True):
        word = re.compile(r"(?<![\w$])%s(?![\w$])" % re.escape(old))
        for k, line in enumerate(network):
            head, _, rows = line.partition("\n")
            if word.search(head) and where(head):
                network[k] = word.sub(new, head) + "\n" + rows
        for key, (net, high) in list(v_outs.items()):
            if net == old and where(None):
                v_outs[key] = (new, high)
    for x in sorted(loops):
        fanin = network_fanin(network)
        pin, (value, _) = "in_%s_PIN" % x, v_outs[(x, "COMB")]
        name, inverted = x, False
        if x not in theirs:
            ports = sorted((n, inv) for (n, role), (net, high) in v_outs.items() if role == "COMB" and high and
                           n in set(theirs) - taken for src, inv in [copied_from(fanin, net)] if src == pin)
            if not ports:
                continue
            name, inverted = ports[0]
            taken.add(name)
        if theirs[name] == "LOOP":
            loop = network_cone(fanin, value)
            replace(pin, value, lambda head: head is None or head.split()[-1] not in loop)
            v_outs[(x, "COMB")] = (value, True)
        if name == x:
            continue
        held = "in_%s_PIN" % name
        if inverted:
            network.append(".names %s %s$not\n0 1" % (held, held))
            network.append(".names %s %s$not\n0 1" % (value, value))
            held = held + "$not"
        replace(pin, held)
        v_inputs[:] = [i for i in v_inputs if i != pin] + ["in_%s_PIN" % name]
        del v_outs[(x, "COMB")]
        v_outs[(name, "COMB")] = (value + "$not" if inverted else value, True)
        if not internal(x):
            # The port that named the latch shows its value (see above).
            v_outs[(x, "COMB")] = (value if theirs[name] == "LOOP" else held, True)
    for extra, sign in sorted(field_names(work)[1].items()):
        if extra in theirs and (sign, "COMB") in v_outs and (extra, "COMB") not in v_outs and \
                "in_%s_PIN" % extra in p_inputs:
            v_outs[(extra, "COMB")] = v_outs[(sign, "COMB")]
            p_inputs.remove("in_%s_PIN" % extra)
            p_body.append(".names in_%s_PIN in_%s_PIN\n1 1" % (sign, extra))


def internal_latches(work, v_names, p_names):
    """The VHDL's latches of internal signals (their loops cut at the
    signals synthesize kept) among the names of its combinational outputs;
    ToolFailed where the other side has no latch of one's name (an
    enumeration's holds ghdl's own code, which has no counterpart): a latch
    of an internal signal is compared only where both sides name it alike."""
    try:
        with open(os.path.join(work, "kept")) as f:
            kept = {clean(k) for k in f.read().split()}
    except OSError:
        kept = set()
    latches = sorted(n for n in v_names if any(n == k or n.startswith(k + "_") for k in kept))
    unnamed = [n for n in latches if n not in p_names]
    if unnamed:
        raise ToolFailed("cannot decide: the PLA has no latch named as that of the internal signal %s" %
                         " ".join(unnamed))
    return latches


def next_where_free(outputs, *sides):
    """A register's next state counts only where neither its reset nor its
    preset holds it (those are compared themselves): vhsyn may write the
    value an asynchronous branch forces into it too. Each side is a list of
    the lists of lines that define its outputs (changed in place); the
    first gets the gate that keeps out_NAME_NEXT at 0 while out_NAME_AR or
    out_NAME_AP is 1."""
    for n in [n for n in outputs if n.endswith("_NEXT")]:
        controls = [n[:-len("NEXT")] + r for r in ("AR", "AP") if n[:-len("NEXT")] + r in outputs]
        word = re.compile(r"(?<![\w$])%s(?![\w$])" % re.escape(n))
        for side in sides:
            for lines in side:
                lines[:] = [word.sub("raw_" + n, line) for line in lines]
            side[0].append(".names raw_%s %s %s\n1%s 1" % (n, " ".join(controls), n, "0" * len(controls)))


def power_up(v_regs, v_outs, v_inits, modelled, other="PLA", other_state=None):
    """The verdict on the power-up states of the registers matched by name
    whose next states are proven equal: a register that neither a reset nor
    a preset sets in the VHDL starts where the VHDL's initial value puts it
    (cut's `v_inits`); on the other side where pla_model's `modelled` says
    (or `other_state`, a function of the name)."""
    compared = sorted(n for n in v_regs if n in v_inits and (n, "AR") not in v_outs and (n, "AP") not in v_outs)
    if other_state is None:
        if modelled is None:
            if compared:
                return "equivalent (the power-up states of %s are not compared: the device exchanges the preset " \
                       "and reset of active-low registers)" % " ".join(compared)
            return "equivalent"
        other_state = lambda n: "1" if "out_%s_NEXT" % n in modelled else "0"  # noqa: E731
    apart = ["%s is %s in the VHDL, %s in the %s" % (n, v_inits[n], other_state(n), other) for n in compared
             if v_inits[n] != other_state(n)]
    return "differs at power-up: " + "; ".join(apart) if apart else "equivalent"


def interval_cubes(low, high, width, prefix=""):
    """The cubes (most significant bit first, '-' for either) that cover
    the unsigned codes of `width` bits from low to high, and no other."""
    top = (1 << width) - 1
    if high < 0 or low > top or low > high:
        return []
    if low <= 0 and high >= top:
        return [prefix + "-" * width]
    half = 1 << (width - 1)
    return interval_cubes(low, min(high, half - 1), width - 1, prefix + "0") + \
        interval_cubes(low - half, high - half, width - 1, prefix + "1")


def keep_in_range(vhdl, entity, sides):
    """Each integer input port read only at the codes of its range, on
    every side alike: VHDL gives the port no other value, and a proof that
    compared the others would find vhsyn's use of them as don't-cares. A
    code outside the range reads as the code of the range's low bound.
    `sides`: [(prefix, lines)], each side's network, changed in place, its
    pins spelt in_NAME_K_PIN (in_NAME_PIN for one bit) in ghdl's code.
    Returns the pins the networks now read (each side must have them as
    inputs)."""
    ports = integer_ports(vhdl, entity, ("IN",))
    read = []
    for prefix, lines in sides:
        nets, more = {}, []
        for name, (ghdl, _) in sorted(integer_widths(vhdl, entity, ("IN",)).items()):
            low, high = ports[name]
            pins = ["in_%s_PIN" % name] if ghdl == 1 else ["in_%s_%d_PIN" % (name, k) for k in range(ghdl)]
            # A range holding negative values in two's complement: its
            # codes in order once the sign bit is turned.
            offset = 1 << (ghdl - 1) if low < 0 else 0
            cubes = interval_cubes(low + offset, high + offset, ghdl)
            if cubes == ["-" * ghdl]:
                continue
            if offset:
                cubes = [{"0": "1", "1": "0"}.get(c[0], c[0]) + c[1:] for c in cubes]
            valid = "%s_%s_inrange" % (prefix, name)
            more.append(gate(pins[::-1], valid, [c + " 1" for c in cubes]))
            code = low % (1 << ghdl)
            for k, pin in enumerate(pins):
                nets[pin] = "%s_%s_inrange_%d" % (prefix, name, k)
                more.append(gate([valid, pin], nets[pin], ["11 1"] + (["0- 1"] if code >> k & 1 else [])))
            read += [p for p in pins if p not in read]
        if nets:
            pin = re.compile(r"(?<![\w$])(%s)(?![\w$])" % "|".join(map(re.escape, nets)))
            lines[:] = [pin.sub(lambda m: nets[m.group(1)], line) for line in lines] + more
    return read


def sign_bits(vhdl, entity, v_outs, wider_only=False):
    """{vhsyn's name: ghdl's} of the bits of the entity's integer ports that
    the two name apart: a bit beyond ghdl's width is the sign, and a port of
    one bit is a scalar to ghdl. The VHDL's outputs (`v_outs`, {(name,
    role): value}) get vhsyn's names too, a scalar's own dropped.
    wider_only: only the ports to which vhsyn gives more bits than ghdl."""
    bits = {}
    for name, (ghdl, vhsyn) in integer_widths(vhdl, entity).items():
        if wider_only and vhsyn <= ghdl:
            continue
        for k in range(vhsyn):
            own, bit = "%s_%d" % (name, k), name if ghdl == 1 else "%s_%d" % (name, min(k, ghdl - 1))
            if own == bit:
                continue
            bits[own] = bit
            for (n, role), value in list(v_outs.items()):
                if n == bit:
                    v_outs.setdefault((own, role), value)
        if ghdl == 1:
            for key in [key for key in v_outs if key[0] == name]:
                del v_outs[key]
    return bits


def align(work, entity, v_inputs, v_outs, v_inits, p_inputs, p_outputs, p_body):
    """What the PLA's model and the VHDL's network say in other forms,
    brought to one (the lists changed in place):
    - an enumeration input port's code reads as the VHDL decodes it (see
      read_valid_codes);
    - an integer port of a range that holds negative values has one bit of
      sign in ghdl's code and as many as its magnitude's width leaves in
      vhsyn's: the PLA's further bits are the sign, of an input read as the
      VHDL's sign bit, of an output compared with it; an integer port of
      one bit is a scalar to ghdl; of a register, the further bits' next
      state, reset, preset and power-up state are each compared with the
      sign's, so that with the registers cut each one's state is the
      sign's (the returned {state input: the sign's}; a register never
      holds another);
    - an input register of pin P (the model's in_P_QI with its CI, ARI,
      API) is a register P_qi that loads the pin;
    - a latch of the PLA (GATE) where the VHDL has logic of that name (a
      latch written as a loop of logic, or one that yosys cut) is that
      logic, /AR.(AP + /GATE.NEXT + GATE.F), F the value fed back, the
      input in_NAME_PIN on both sides;
    - a combinational node that the PLA keeps (a signal of the design,
      kept by "synthesis_off") is no port: its readers' input is wired to
      its logic, and it is not compared; an output port that the PLA reads
      back from its pin (always driven) is wired so too, and compared."""
    def wire(source, target):
        p_body.append(".names %s %s\n1 1" % (source, target))

    def take_input(old, new):
        if old in p_inputs:
            p_inputs.remove(old)
            wire(new, old)
        if new not in p_inputs:
            p_inputs.append(new)

    with open(os.path.join(work, "design.vhd")) as f:
        bits = sign_bits(f.read(), entity, v_outs)
    signs = {}
    read_valid_codes(work, p_body, "p")
    for pla, bit in bits.items():
        if "in_%s_PIN" % pla in p_inputs:
            take_input("in_%s_PIN" % pla, "in_%s_PIN" % bit)
        if "in_%s_Q" % pla in p_inputs and (bit, "NEXT") in v_outs:
            signs["in_%s_Q" % pla] = "in_%s_Q" % bit
        # A further sign bit of a register (sign_bits gave the VHDL one)
        # starts where the sign does, also where the PLA holds the bit in
        # logic or in another register.
        if (pla, "NEXT") in v_outs and bit in v_inits:
            v_inits[pla] = v_inits[bit]

    for out in [o for o in p_outputs if o.endswith("_CI")]:
        pin = out[len("out_"):-len("_CI")]
        if "in_%s_QI" % pin not in p_inputs:
            continue
        reg = "%s_qi" % pin
        for role, control in (("C", "CI"), ("AR", "ARI"), ("AP", "API"), (None, "SPI"), (None, "SRI")):
            o = "out_%s_%s" % (pin, control)
            if o not in p_outputs:
                continue
            if role is None:
                raise ToolFailed("the input register of %s has a synchronous preset or reset (not modelled)" % pin)
            p_outputs.remove(o)
            p_outputs.append("out_%s_%s" % (reg, role))
            wire(o, "out_%s_%s" % (reg, role))
        if "in_%s_PIN" % pin not in p_inputs:
            p_inputs.append("in_%s_PIN" % pin)
        p_outputs.append("out_%s_NEXT" % reg)
        # The pin reads what the name drives onto it while it does: an
        # output pin without an enable always.
        shown = next((x for x in ("out_%s_COMB" % pin, "in_%s_Q" % pin) if x in p_outputs + p_inputs), None)
        if "out_%s_OE" % pin in p_outputs and shown:
            p_body.append(".names out_%s_OE %s in_%s_PIN out_%s_NEXT\n11- 1\n0-1 1" % (pin, shown, pin, reg))
        elif shown:
            wire(shown, "out_%s_NEXT" % reg)
        else:
            wire("in_%s_PIN" % pin, "out_%s_NEXT" % reg)
        take_input("in_%s_QI" % pin, "in_%s_Q" % reg)

    for gate in [o for o in p_outputs if o.endswith("_GATE")]:
        name = gate[len("out_"):-len("_GATE")]
        if (name, "COMB") not in v_outs or (name, "NEXT") in v_outs or "out_%s_NEXT" % name not in p_outputs:
            continue
        roles = {r: "out_%s_%s" % (name, r) for r in ("GATE", "NEXT", "AR", "AP", "FORMS")}
        ins = [roles[r] for r in ("AR", "AP", "GATE", "NEXT") if roles[r] in p_outputs]
        present = [r for r in ("AR", "AP", "GATE", "NEXT") if roles[r] in p_outputs]
        rows = []
        # Held (GATE) the fed-back value F, else NEXT; the preset sets it;
        # the reset, over all, clears it.
        for r_ap, r_gate, r_next, r_f in (("1", "-", "-", "-"), ("0", "0", "1", "-"), ("0", "1", "-", "1")):
            row = {"AR": "0", "AP": r_ap, "GATE": r_gate, "NEXT": r_next}
            if r_ap == "1" and "AP" not in present:
                continue
            if "AP" not in present:
                row.pop("AP")
            rows.append("".join(row[r] for r in present) + r_f + " 1")
        comb = "out_%s_COMB" % name
        p_body.append(".names %s in_%s_Q %s\n%s" % (" ".join(ins), name, comb, "\n".join(rows)))
        for o in roles.values():
            if o in p_outputs:
                p_outputs.remove(o)
        p_outputs.append(comb)
        take_input("in_%s_Q" % name, "in_%s_PIN" % name)
    # A latch's further sign bit, now logic over its fed-back value, holds
    # the sign: that value is the sign's, as a register's state is.
    for pla, bit in bits.items():
        if "in_%s_PIN" % pla in p_inputs and "in_%s_PIN" % pla not in v_inputs:
            take_input("in_%s_PIN" % pla, "in_%s_PIN" % bit)

    v_names = {"out_%s_%s" % k for k in v_outs}
    ports = {clean(x) for line in blif_lines(os.path.join(work, "design.blif")) if line.startswith(".outputs")
             for x in line.split()[1:]}
    for n in [n for n in p_outputs if n not in v_names and n.endswith("_COMB")]:
        node = n[len("out_"):-len("_COMB")]
        read = [i for i in ("in_%s_PIN" % node, "in_%s_CMB" % node) if i in p_inputs and i not in v_inputs]
        if not read:
            continue
        # An output port that the logic reads back (the VHDL may name a
        # register after it) stays a port: its pin shows what it drives.
        port = node in ports
        if port and "out_%s_OE" % node in p_outputs:
            continue
        if not port:
            p_outputs.remove(n)
        for i in read:
            p_inputs.remove(i)
            wire(n, i)
    return signs


def kinds_apart(v_outs, network, p_outputs, p_body):
    """Why the PLA holds a latch where the VHDL has a register, or the other
    way round, whatever their names (None where it does not): a name that
    is a register on one side and a latch on the other; a latch of the
    PLA (GATE) where the VHDL has none, or none where it has some; a
    clocked register of the PLA where the VHDL has none. (Called once the
    latches are named alike, see name_latches and align.)"""
    fanin = network_fanin(network)
    v_latches = {n for (n, role), (net, _) in v_outs.items() if role == "COMB" and net is not None and
                 "in_%s_PIN" % n in network_cone(fanin, net)}
    v_clocked = {n for n, role in v_outs if role == "C"}
    p_latches = pla_latches(p_outputs, p_body)
    p_gates = {n for n, kind in p_latches.items() if kind == "GATE"}
    p_clocked = {role_of(o)[0] for o in p_outputs if role_of(o)[1] == "C"}
    said = ["%s is a latch in the VHDL, a register in the PLA" % n for n in sorted(p_clocked & v_latches)]
    said += ["%s is a register in the VHDL, a latch in the PLA" % n for n in sorted(p_gates & v_clocked)]
    if not said and p_gates and not v_latches:
        said.append("the PLA has latches (%s), the VHDL none" % " ".join(sorted(p_gates)))
    if not said and v_latches and not p_latches:
        said.append("the VHDL has latches (%s), the PLA none" % " ".join(sorted(v_latches)))
    if not said and p_clocked and not v_clocked:
        said.append("the PLA has clocked registers (%s), the VHDL none" % " ".join(sorted(p_clocked)))
    return "; ".join(said) or None
