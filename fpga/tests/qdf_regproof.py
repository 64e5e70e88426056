#!/usr/bin/env python3
"""qdf_regproof: proves a netlist with state (qdif2blif's BLIF of a .qdf)
against ghdl's reading of the design, both with their registers and latches
cut.

    qdf_regproof.py DESIGN.vif NETLIST.blif WORK_DIR [DESIGN.vif NETLIST.blif WORK_DIR]...

The design side is vhdlproof's: ghdl and yosys synthesize the VHDL that
vifdump prints (with the library units its instances bind from the
directory "work" beside DESIGN.vif), every register is cut (in_NAME_Q its
state, NEXT, C, AR, AP its functions), a three-state port gives its data
(COMB) and enable (OE). A latch is cut like a register, its enable being
EN: yosys's latch cells, and instances of the latch primitive dsrlch, which
ghdl leaves as black boxes (no entity binds them). Each state element is
named by the port or signal it drives, through the plain assignments of
ghdl's output (yosys keeps one of the names); an element of a vector or
integer is NAME_INDEX on both sides, except a one-element vector or
one-bit integer, which yosys names NAME; an integer port of a range that
holds negative values has more bits of sign in the netlist than ghdl gives
it, and those are taken as the sign (read as ghdl's sign bit, compared with
it). A loop of logic (a latch written as an equation that reads itself) is
cut on both sides at the net of one name, its function the role NEXT (a loop
through an element of a vector port at the net the port copies, named after
the port; a design's loop that a port copies, where the netlist's loop
passes the port's net instead, named after the port; a further sign bit of
an integer that the netlist's loop holds as the design's sign; the loop of
an internal signal that no port reads left out, as vhsyn leaves it out).
The pad cells a designer instantiates
(tgincell, tgckcell) are modelled as the cell library has them, and a
signal that several of them drive (a pad group) is their OR, as in
qdif2blif. A name that Verilog keeps for itself (an entity "tri") goes
through ghdl and yosys masked. Where a state element has a reset and
a preset, on either side, its preset is compared as it acts: where the
reset is not (the cell library's reset wins when both are 1).

The netlist side takes qdif2blif's names: the output net of a register or
latch is an input, its pins "NET.D", ".CLK", ".E", ".R", ".S" outputs; the
output net is the signal's name, or "PORT_OUT" for one that drives a port.
A copy that buffer generation made of a register (a state element the
design does not have, whose pins read the same nets as one it has) shares
that register's state; a copy it made of a loop's logic (NET_B<k>, which
reads the loop and gives the cut net's next state) is the loop's value. A three-state pad gives "NET" and "NET.oe" and reads
"NET.in", which is what the pad drives while it is enabled, else the pin (as
the design reads its port back). A registered port must show the state; a three-state port's data
is compared where its enable is 1. A reset or preset only one side has is
the constant 0 on the other; a register's next state is compared where
neither its reset nor its preset holds it. berkeley-abc's cec decides; a
register that neither sets must then start alike at power-up: in the
design where its output port's initial value puts it, in the netlist at 0
(the cell library, data/zyra.qdf, does not say: the proofs take its
registers to hold 0 at power-up, as the 82x devices' registers do). Where the state
elements do not match by name (a state machine that vhsyn encodes apart),
vhdlproof's sequential proof from the reset state decides instead
(registers only).
Prints "equivalent", "differs at power-up: why", "differs: why",
"cannot decide: why" (a tool failed, or a form the proof does not read; one
line, the whole reason in WORK_DIR/reason) or "failed: why" (a fault of the
proof's own) ("WORK_DIR: " before
it for each of several proofs, which share one start of the interpreter).
Exit 0 when all are equivalent, else 2 when a tool failed, else 1.
"""
import contextlib
import io
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "vhdlproof"))
import vhdlproof  # noqa: E402

ROLES = {"D": "NEXT", "CLK": "C", "E": "EN", "R": "AR", "S": "AP"}

# The latch primitive: ghdl leaves an instance of a component that no
# entity binds as a black box, cut below like a register.
DSRLCH = "COMPONENT dsrlch\n\tPORT(d, s, r, e : IN bit; q : OUT bit);\nEND COMPONENT;\n"
TIES = ("LIBRARY ieee;\nUSE ieee.std_logic_1164.all;\n"
        "PACKAGE regproof_ties IS\n\tCONSTANT zero : bit := '0';\n\tCONSTANT one : bit := '1';\nEND regproof_ties;\n")


# Verilog's keywords that VHDL lets a design use as names (VHDL's reserved
# words and the names of its predefined types and attributes left out):
# ghdl writes them into the Verilog as they are, and yosys refuses them.
VERILOG_KEYWORDS = set("""always assign automatic buf bufif0 bufif1 casex casez cell cmos config deassign defparam
    design disable edge endcase endconfig endfunction endgenerate endmodule endprimitive endspecify endtable
    endtask forever fork genvar highz0 highz1 ifnone incdir include initial input instance join large liblist
    localparam macromodule medium module negedge nmos noshowcancelled notif0 notif1 output pmos posedge primitive
    pull0 pull1 pulldown pullup pulsestyle_onevent pulsestyle_ondetect rcmos realtime reg repeat rnmos rpmos rtran
    rtranif0 rtranif1 scalared showcancelled small specify specparam strong0 strong1 supply0 supply1 table task
    tran tranif0 tranif1 tri tri0 tri1 triand trior trireg vectored wand weak0 weak1 wire wor""".split())
# The prefix that such a name wears through ghdl and yosys (taken off again
# in their outputs, so that both sides keep the design's names).
MASK = "vkw_"
IDENTIFIERS = re.compile(r'("(?:[^"\n]|"")*")|(\'.\')|\b([A-Za-z]\w*)\b')


def mask_keywords(text):
    return IDENTIFIERS.sub(lambda m: MASK + m.group(3) if m.group(3) and m.group(3).lower() in VERILOG_KEYWORDS
                           else m.group(0), text)


def unmask(path):
    with open(path) as f:
        text = f.read()
    with open(path, "w") as f:
        f.write(re.sub(r"\b" + MASK, "", text))


def with_primitives(text):
    """Declares the latch primitive where the printed architecture uses it
    undeclared, binds the pad cells to their models, gives the ties zero
    and one that the synthesis connects to its primitives, and masks the
    names that Verilog keeps for itself."""
    if re.search(r"^\s*\w+\s*:\s*dsrlch\b", text, flags=re.M | re.I) and \
            not re.search(r"^\s*COMPONENT dsrlch\b", text, flags=re.M | re.I):
        text = re.sub(r"^(ARCHITECTURE \w+ OF \w+ IS\n)", r"\1" + DSRLCH, text, flags=re.M | re.I)
    # Only where the printed VHDL ties a port to them: a design may name
    # its own objects or literals so.
    if not re.search(r"=>\s*(?:zero|one)\b", text, flags=re.I):
        return mask_keywords(vhdlproof.with_pad_models(text))
    text = re.sub(r"^(ENTITY \w+ IS)", r"USE work.regproof_ties.all;\n\1", text, flags=re.M)
    return mask_keywords(TIES + vhdlproof.with_pad_models(text))


LATCH = re.compile(r"^\$_DLATCH(SR)?_([PN01]+)_$")


def blocks_of(lines):
    """BLIF logical lines as [header words, rows] blocks."""
    blocks = []
    for line in lines:
        if line.startswith("."):
            blocks.append([line.split(), []])
        elif blocks:
            blocks[-1][1].append(line)
    return blocks


def lines_of(blocks):
    return [l for words, rows in blocks for l in [" ".join(words)] + rows]


def loop_cuts(blocks, choose):
    """Nets that cut every loop of the .names blocks (a latch written as an
    equation that reads itself), each chosen by choose(the nets of a loop)
    (None: the loop cannot be cut)."""
    feeds = {}
    for words, _ in blocks:
        if words[0] == ".names" and len(words) > 1:
            feeds[words[-1]] = set(words[1:-1])
    cuts = []
    while True:
        # Tarjan's strongly connected components, without recursion.
        index, low, stack, on, loop = {}, {}, [], set(), None
        for root in feeds:
            if root in index or loop:
                continue
            work = [(root, iter(feeds.get(root, ())))]
            index[root] = low[root] = len(index)
            stack.append(root)
            on.add(root)
            while work and not loop:
                v, it = work[-1]
                w = next(it, None)
                if w is None:
                    work.pop()
                    if work:
                        low[work[-1][0]] = min(low[work[-1][0]], low[v])
                    if low[v] == index[v]:
                        part = []
                        while True:
                            x = stack.pop()
                            on.discard(x)
                            part.append(x)
                            if x == v:
                                break
                        if len(part) > 1 or v in feeds.get(v, ()):
                            loop = part
                elif w not in feeds:
                    continue
                elif w not in index:
                    index[w] = low[w] = len(index)
                    stack.append(w)
                    on.add(w)
                    work.append((w, iter(feeds.get(w, ()))))
                elif w in on:
                    low[v] = min(low[v], index[w])
        if not loop:
            return cuts
        net = choose(sorted(loop))
        if net is None:
            raise vhdlproof.ToolFailed("a loop the proof cannot cut: " + " ".join(sorted(loop)))
        cuts.append(net)
        feeds[net] = set()


def settled_copies(work, blocks, cut_nets, inputs):
    """The copies that buffer generation made of a loop's logic (NET_B<k>,
    a "Duplicate" buffer of a latch written as an equation; and the port
    NAME of a loop cut at NAME_IN, the net that the latch's cells compute
    beside the port) read the loop's net and give its next value, which is the latch's value where
    the loop has settled: each one that the loop's cut shows to compute the
    cut net's next state (NET.D) is made the net itself, the state (the
    blocks changed in place)."""
    made = {words[-1] for words, _ in blocks if words[0] == ".names"}
    copies = sorted((c, net) for net in cut_nets for c in made
                    if re.fullmatch(re.escape(net) + r"_B\d+", c) or (net.upper().endswith("_IN") and c == net[:-3]))
    if not copies:
        return
    lines = lines_of(blocks) + [".names %s.D %s regproof_copy%d\n10 1\n01 1" % (net, c, k)
                                for k, (c, net) in enumerate(copies)]
    same = vhdlproof.never_active(work, inputs, lines, {k: ("regproof_copy%d" % k, True) for k in range(len(copies))})
    for k in sorted(same):
        c, net = copies[k]
        for words, _ in blocks:
            if words[0] == ".names" and words[-1] == c:
                words[-1] = c + "$copy"
        blocks.append([[".names", net, c], ["1 1"]])


def design_name_rank(net):
    """How well a net of the design's BLIF names what it carries: a name of
    the design before one of ghdl's (n12_o) or yosys's ($...)."""
    return 2 if net.startswith("$") else 1 if re.match(r"n\d+_o", net) else 0


def cut_design(work):
    """vhdlproof's cut of WORK/design.blif, latches (yosys's cells and the
    dsrlch black box) cut as registers with the role EN for their enable.
    A register or latch with a reset and a preset gives its preset as it
    acts: where the reset is not (the reset wins)."""
    latches = set()
    out = []
    fields = vhdlproof.field_names(work)[0]

    def spell(net):
        # As vhdlproof.cut spells it: a bit of an internal record by its field.
        return fields.get(vhdlproof.clean(net), vhdlproof.clean(net))
    blocks = blocks_of(vhdlproof.blif_lines(os.path.join(work, "design.blif")))
    outs_line = next(words for words, _ in blocks if words[0] == ".outputs")
    ins_line = next(words for words, _ in blocks if words[0] == ".inputs")
    # A latch written as an equation that reads itself: its loop is cut at
    # a named net, its equation the net's NEXT (a register on no clock
    # whose clock is left out below).
    # A loop through a port that ghdl reads by a net of its own (an element
    # of a vector) passes the net that the port copies: cut there, it takes
    # the port's name; so too one through an internal signal that
    # vhdlproof's synthesis kept (see vhdlproof.keep_looped_signals).
    try:
        with open(os.path.join(work, "kept")) as f:
            kept = set(f.read().split())
    except OSError:
        kept = set()
    copied = {}
    for words, rows in blocks:
        if words[0] == ".names" and len(words) == 3 and rows == ["1 1"] and \
                (words[2] in outs_line or re.sub(r"\[\d+\]$", "", words[2]) in kept) \
                and words[1] not in outs_line and words[1] not in ins_line:
            copied.setdefault(words[1], words[2])
    loops = loop_cuts(blocks, lambda nets: min(nets, key=lambda n: (n not in copied, design_name_rank(n), n)))
    for k, net in enumerate(loops):
        if net in copied:
            port = copied[net]
            blocks = [[[port if x == net else x.replace("=" + net, "=" + port) if x.endswith("=" + net) else x
                        for x in words], rows] for words, rows in blocks if words != [".names", net, port]]
            net = loops[k] = port
        for words, _ in blocks:
            if words[0] == ".names" and words[-1] == net:
                words[-1] = net + "$loop"
        if k == 0:
            blocks.append([[".names", "$loopclock"], []])
        blocks.append([[".subckt", "$_DFF_P_", "C=$loopclock", "D=%s$loop" % net, "Q=" + net], []])
    for line in lines_of(blocks):
        w = line.split()
        if w[0] == ".subckt" and len(w) > 1:
            m = LATCH.match(w[1])
            pins = dict(p.split("=", 1) for p in w[2:])
            if w[1].lower() == "dsrlch":
                pins = {"C": pins.get("e"), "D": pins.get("d"), "Q": pins.get("q"), "S": pins.get("s"),
                        "R": pins.get("r")}
                cell = "$_DFFSR_PPP_"
            elif m:
                pins = {"C" if p == "E" else p: n for p, n in pins.items()}
                cell = "$_DFF%s_%s_" % (m.group(1) or "", m.group(2))
            else:
                cell = None
            if cell:
                if None in pins.values():
                    raise vhdlproof.ToolFailed("a latch without all its pins: " + line)
                latches.add(spell(pins["Q"]))
                line = " ".join([".subckt", cell] + ["%s=%s" % p for p in pins.items()])
        out.append(line)
    with open(os.path.join(work, "design_cut.blif"), "w") as f:
        f.write("\n".join(out) + "\n")
    inputs, outs, network, inits = vhdlproof.cut(os.path.join(work, "design_cut.blif"))
    for name in sorted({n for n, role in outs if role == "AR" and (n, "AP") in outs}):
        (ar, ar_high), (ap, ap_high) = outs[(name, "AR")], outs[(name, "AP")]
        network.append(".names %s %s set_%s\n%s%s 1" % (ar, ap, name, vhdlproof.active(ar_high, False),
                                                       vhdlproof.active(ap_high)))
        outs[(name, "AP")] = ("set_%s" % name, True)
    loops = {spell(n) for n in loops}
    return inputs, {(n, "EN" if role == "C" and n in latches else role): v for (n, role), v in outs.items()
                    if not (n in loops and role == "C")}, network, loops, inits


def renamed_loop(old, new, network, v_outs, v_inits, ports):
    """The design's loop OLD named NEW, a port that copies it (the lists
    changed in place): its state is in_NEW_Q, and a port OLD shows it."""
    word = re.compile(r"(?<![\w$])in_%s_Q(?![\w$])" % re.escape(old))
    network[:] = [word.sub("in_%s_Q" % new, line) for line in network]
    v_outs.pop((new, "COMB"), None)
    for (name, role), (net, high) in list(v_outs.items()):
        net = "in_%s_Q" % new if net == "in_%s_Q" % old else net
        del v_outs[(name, role)]
        v_outs[(new if name == old else name, role)] = (net, high)
    if old in ports:
        v_outs[(old, "COMB")] = ("in_%s_Q" % new, True)
    if old in v_inits:
        v_inits[new] = v_inits.pop(old)


# The one-element vectors and one-bit integers of the proof running: the
# netlist names the element (A_0, CI_IBV_0), ghdl and yosys the port (a, ci).
single_elements = {}


def name_of(net):
    """A netlist's net as the design side names it (an integer's element
    `N_IBV_0` as `n_0`, see vhdlproof.clean; the element of a one-element
    vector as the vector)."""
    name = vhdlproof.element_names(vhdlproof.clean(net))
    m = re.match(r"(.*)_\d+(_out)?$", name)
    return single_elements[m.group(1)] + (m.group(2) or "") if m and m.group(1) in single_elements else name


def find_single_elements(design_names, nets):
    """The netlist's one-bit vectors: NAME_INDEX of a vector with no other
    element, where the design has NAME and not NAME_INDEX."""
    single_elements.clear()
    elements = {}
    for net in nets:
        m = re.match(r"(.*)_(\d+)$", name_of(net.rpartition(".")[0] or net))
        if m and m.group(0) not in design_names and m.group(1) in design_names:
            elements.setdefault(m.group(1), set()).add(m.group(2))
    single_elements.update({base: base for base, indexes in elements.items() if len(indexes) == 1})


def design_aliases(work):
    """Name -> the names ghdl's output makes equal to it (assign a = b)."""
    group = {}
    for a, b in re.findall(r"^\s*assign (\w+) = (\w+);", open(os.path.join(work, "design.v")).read(), flags=re.M):
        merged = group.get(a, {a}) | group.get(b, {b})
        for n in merged:
            group[n] = merged
    return group


def synthesize(vif, work):
    """vhdlproof's synthesis (WORK/design.blif) with the latch primitive
    declared; ghdl may keep latches."""
    vhdlproof.synthesize(vif, None, work, [os.path.join(os.path.dirname(os.path.abspath(vif)), "work")],
                         ["--latches"], with_primitives)
    for f in ("design.v", "design.blif"):
        unmask(os.path.join(work, f))


def prove(vif, netlist, work):
    """(0, "equivalent") or (1, why they differ); ToolFailed when a tool
    fails."""
    os.makedirs(work, exist_ok=True)
    synthesize(vif, work)
    v_inputs, v_outs, network, loops, v_inits = cut_design(work)
    # The loop of an internal signal that no port reads (a field of a
    # record latch that nothing reads) is none: vhsyn drops it.
    kept = vhdlproof.kept_signals(work)
    for name in vhdlproof.unread_loops(v_outs, network, {n for n in loops if any(
            n == k or n.startswith(k + "_") for k in kept)}, lambda n: "in_%s_Q" % n):
        loops.discard(name)
        for key in [key for key in v_outs if key[0] == name]:
            del v_outs[key]
    # An integer port of a range that holds negative values has more bits
    # of sign in the netlist than in ghdl's code: the further bits of an
    # input are read as ghdl's sign bit, those of an output compared with
    # it (as vhdlproof aligns them). An integer of one bit whose range holds
    # no negative value is a one-element vector here (find_single_elements).
    with open(os.path.join(work, "design.vhd")) as f:
        signs = vhdlproof.sign_bits(f.read(), None, v_outs, wider_only=True)
    # A further sign bit of a register starts where the sign does.
    for own, bit in signs.items():
        if bit in v_inits:
            v_inits.setdefault(own, v_inits[bit])
    ports = {vhdlproof.clean(x) for l in vhdlproof.blif_lines(os.path.join(work, "design.blif"))
             if l.startswith(".outputs") for x in l.split()[1:]}
    ports |= {element for element, bit in signs.items() if bit in ports}
    aliases = design_aliases(work)
    states = sorted({name for name, role in v_outs if role == "NEXT"})

    lines = open(netlist).read().split("\n")
    n_inputs = next(l.split()[1:] for l in lines if l.startswith(".inputs"))
    n_outputs = next(l.split()[1:] for l in lines if l.startswith(".outputs"))
    body = [l for l in lines if not l.startswith((".model", ".inputs", ".outputs", ".end"))]
    design_inputs = {vhdlproof.clean(x) for l in vhdlproof.blif_lines(os.path.join(work, "design.blif"))
                     if l.startswith(".inputs") for x in l.split()[1:]}
    find_single_elements(ports | design_inputs | set(states), n_inputs + n_outputs)

    # The design's state element of each netlist one: by name (also NAME_OUT
    # and NAME_IN), else the one a register copy reads the same nets as (a
    # pin on GND is no pin). An element of a vector takes the names of the
    # vector's aliases.
    def design_name(net):
        net = name_of(net)
        for n in (net, net[:-4] if net.endswith("_out") else None, net[:-3] if net.endswith("_in") else None):
            for s in states:
                base, _, index = s.rpartition("_")
                names = aliases.get(s, set()) | ({"%s_%s" % (a, index) for a in aliases.get(base, ())}
                                                 if base and index.isdigit() else set())
                if n and (n == s or n in names):
                    return s
        return None

    n_blocks = blocks_of([l for l in body if l.strip()])
    # A latch cell where the design has a latch written as logic (the FPGA
    # path builds such a loop as a latch cell, which starts at 0): the cell
    # read as that logic, its next state /R (S + E D + /E Q) the loop's
    # (role NEXT).
    held = {}
    for o in n_outputs:
        net, _, pin = o.rpartition(".")
        if net and pin in ROLES:
            held.setdefault(net, set()).add(pin)
    for net, have in held.items():
        if "E" not in have or "D" not in have or design_name(net) not in loops:
            continue
        for words, _ in n_blocks:
            if words[0] == ".names" and words[-1].rpartition(".")[0] == net and words[-1].rpartition(".")[2] in have:
                words[-1] += "$latch"
        order = [p for p in ("R", "S", "E", "D") if p in have]
        rows = [{"R": "0", "S": "1"}, {"R": "0", "E": "1", "D": "1"}, {"R": "0", "E": "0", "Q": "1"}]
        rows = [r for r in rows if all(p in have or p == "Q" or v == "0" for p, v in r.items())]
        n_blocks.append([[".names"] + ["%s.%s$latch" % (net, p) for p in order] + [net, net + ".D"],
                         ["".join(r.get(p, "-") for p in order + ["Q"]) + " 1" for r in rows]])
        n_outputs[:] = [o for o in n_outputs if o not in ("%s.%s" % (net, p) for p in ("E", "S", "R"))]
    # The loops the design's were cut at: at the net of the same name, or
    # of a port that copies the design's loop (vhsyn keeps one of the names
    # that hold a latch's value, yosys another): that loop then takes the
    # port's name (see renamed_loop).
    fanin = vhdlproof.network_fanin(network)
    states_of = {"in_%s_Q" % x: x for x in loops}
    copies = {n: states_of[src] for (n, role), (net, high) in v_outs.items()
              if role == "COMB" and high and n not in loops and net is not None
              for src, inverted in [vhdlproof.copied_from(fanin, net)] if src in states_of and not inverted}
    renames = {}

    # A further sign bit that vhsyn gives an integer field of an internal
    # record (vhdlproof.composite_fields) is a loop of the netlist that the
    # design does not have: cut there, it holds the sign (as the further
    # sign bits of a register, below).
    # So too one of an integer port that is such a loop or copies one.
    field_signs = {extra: sign for extra, sign in vhdlproof.field_names(work)[1].items() if sign in loops}
    field_signs.update({extra: sign for extra, sign in signs.items() if sign in copies or sign in loops})
    extras = set()

    def cut_at(nets):
        found = next((n for n in nets if design_name(n) in loops), None)
        for n in nets if found is None else ():
            name = re.sub(r"_(out|in)$", "", name_of(n))
            if name in copies and copies[name] not in renames:
                renames[copies[name]] = name
                return n
            if name in field_signs:
                extras.add(name)
                return n
        return found
    cut_nets = loop_cuts(n_blocks, cut_at)
    for old, new in renames.items():
        renamed_loop(old, new, network, v_outs, v_inits, ports)
        loops = (loops - {old}) | {new}
    for extra in sorted(extras):
        v_outs.pop((extra, "COMB"), None)
        for (name, role), value in list(v_outs.items()):
            if name == field_signs[extra]:
                v_outs.setdefault((extra, role), value)
        signs[extra] = field_signs[extra]
        loops.add(extra)
    states = sorted({name for name, role in v_outs if role == "NEXT"})
    for net in cut_nets:
        for words, _ in n_blocks:
            if words[0] == ".names" and words[-1] == net:
                words[-1] = net + ".D"
        n_inputs.append(net)
        n_outputs.append(net + ".D")
    settled_copies(work, n_blocks, cut_nets, n_inputs)
    body = lines_of(n_blocks)
    pins = {}  # state net -> {pin: the net it reads}
    for o in n_outputs:
        net, _, pin = o.rpartition(".")
        if net and pin in ROLES:
            pins.setdefault(net, {})[pin] = None
    for i, l in enumerate(body):
        w = l.split()
        if len(w) == 3 and w[0] == ".names" and i + 1 < len(body) and body[i + 1] == "1 1":
            net, _, pin = w[2].rpartition(".")
            if net in pins and pin in pins[net]:
                pins[net][pin] = w[1]

    def reads(net):
        return {p: n for p, n in pins[net].items() if n != "GND"}

    state_of = {net: design_name(net) for net in pins}
    copies = set()
    for net in pins:
        if state_of[net] is None:
            for other in pins:
                if design_name(other) and reads(other) == reads(net):
                    state_of[net] = state_of[other]
                    copies.add(net)
                    break

    # A latch cell and a register cell are told apart whatever their names:
    # one that holds a state element of the other kind, or of a kind the
    # design has none of, is a wrong result, not one to leave undecided.
    clocked = {name for name, role in v_outs if role == "C"}
    latched = set(loops) | {name for name, role in v_outs if role == "EN"}
    for net in sorted(pins):
        kind = "latch" if "E" in pins[net] else "register" if "CLK" in pins[net] else None
        name = state_of[net]
        if kind == "latch" and (name in clocked or not latched):
            return 1, "differs: the netlist's %s is a latch where the design has %s" % (
                name_of(net), "the register %s" % name if name in clocked else "no latch")
        if kind == "register" and (name in latched or not clocked):
            return 1, "differs: the netlist's %s is a register where the design has %s" % (
                name_of(net), "the latch %s" % name if name in latched else "no register")
    wrap, n_outs, enables = [], {}, {}
    primary = set()
    for x in n_inputs:
        if x in pins:
            name = "in_%s_Q" % (state_of[x] or name_of(x))
        elif x.endswith(".in"):
            name = "in_%s_PIN" % signs.get(name_of(x[:-3]), name_of(x[:-3]))
            if x[:-3] + ".oe" in n_outputs:
                # An enabled pad's pin shows what the pad drives (as the
                # design reads its port back).
                wrap.append(".names %s.oe %s %s %s\n11- 1\n0-1 1" % (x[:-3], x[:-3], name, x))
                primary.add(name)
                continue
        else:
            name = "in_%s_PIN" % signs.get(name_of(x), name_of(x))
        wrap.append(".names %s %s\n1 1" % (name, x))
        primary.add(name)
    for o in n_outputs:
        net, _, pin = o.rpartition(".")
        if net in pins and pin in ROLES:
            if net not in copies:
                n_outs["out_%s_%s" % (state_of[net] or name_of(net), ROLES[pin])] = o
        elif net and pin == "oe":
            n_outs["out_%s_OE" % name_of(net)] = o
            enables[name_of(net)] = True
        else:
            n_outs["out_%s_COMB" % name_of(o)] = o
    # The design side: every function of the cut, active high; a registered
    # port shows the state. A three-state port's data counts where it is
    # enabled: its COMB is data and OE on both sides.
    d_outs, d_lines = {}, []
    for (name, role), (net, high) in v_outs.items():
        if role == "FORMS":
            continue
        key = "out_%s_%s" % (name, role)
        d_outs[key] = True
        if role == "COMB" and name in enables:
            d_lines.append(".names %s out_%s_OE %s\n%s1 1" % (net, name, key, "1" if high else "0"))
        else:
            d_lines.append(".names %s %s\n%s 1" % (net, key, "1" if high else "0"))
    for name, role in v_outs:
        if role == "NEXT" and name in ports and "out_%s_COMB" % name not in d_outs:
            d_outs["out_%s_COMB" % name] = True
            d_lines.append(".names in_%s_Q out_%s_COMB\n1 1" % (name, name))
    for key, o in n_outs.items():
        name, role = vhdlproof.role_of(key)
        if role == "COMB" and name in enables:
            wrap.append(".names %s %s %s\n11 1" % (o, n_outs["out_%s_OE" % name], key))
        elif role == "AP" and "out_%s_AR" % name in n_outs:
            # The reset wins (the library's register and latch).
            wrap.append(".names %s %s %s\n01 1" % (n_outs["out_%s_AR" % name], o, key))
        else:
            wrap.append(".names %s %s\n1 1" % (o, key))
    vhdlproof.read_valid_codes(work, wrap, "n")
    # Each integer input read only at the codes of its range, on both sides.
    with open(os.path.join(work, "design.vhd")) as f:
        primary.update(vhdlproof.keep_in_range(f.read(), None, [("v", network), ("n", wrap)]))
    n_inputs = sorted(primary)
    # State elements that do not match by name (a state machine that vhsyn
    # encoded otherwise than ghdl): the sequential proof from the reset state.
    if any(state_of[n] is None for n in pins) or set(states) != {state_of[n] for n in pins}:
        if any(role == "EN" for _, role in v_outs) or any("E" in p for p in pins.values()):
            raise vhdlproof.ToolFailed("latches that do not match by name: no sequential proof of latches")
        # A three-state port's data where it is enabled, as above.
        seq = {**v_outs, **{(n, "COMB"): ("out_%s_COMB" % n, True) for n in enables if (n, "COMB") in v_outs}}
        said = io.StringIO()
        with contextlib.redirect_stdout(said):
            status = vhdlproof.prove_sequentially(work, v_inputs, seq, network + d_lines, n_inputs, sorted(n_outs),
                                                  body + wrap, [], "netlist", v_inits)
        return status, said.getvalue().strip()
    # With the registers cut, a register's further bits of sign take the
    # state of its sign (their next state, reset, preset and power-up state
    # are compared with the sign's: the register holds no other state).
    for own, bit in signs.items():
        if own in states and bit in states and "in_%s_Q" % own in primary:
            word = re.compile(r"(?<![\w$])in_%s_Q(?![\w$])" % re.escape(own))
            wrap = [word.sub("in_%s_Q" % bit, w) for w in wrap]
            d_lines = [word.sub("in_%s_Q" % bit, w) for w in d_lines]
            primary.discard("in_%s_Q" % own)
            if bit in v_inits:
                v_inits[own] = v_inits[bit]
    n_inputs = sorted(primary)
    for key in set(n_outs) - set(d_outs):
        if key.rsplit("_", 1)[1] not in ("AR", "AP"):
            return 1, "differs: only the netlist has %s" % key
        d_lines.append(".names %s" % key)
    for key in set(d_outs) - set(n_outs):
        if key.rsplit("_", 1)[1] not in ("AR", "AP"):
            return 1, "differs: only the design has %s" % key
        wrap.append(".names %s" % key)
    inputs = sorted(set(v_inputs) | set(n_inputs))
    outputs = sorted(set(d_outs) | set(n_outs))
    vhdlproof.next_where_free(outputs, [d_lines], [wrap])
    vhdlproof.write(os.path.join(work, "d.blif"), inputs, outputs, network + d_lines, [])
    vhdlproof.write(os.path.join(work, "n.blif"), inputs, outputs, body + wrap, [])
    verdict = vhdlproof.run(["berkeley-abc", "-c", "cec d.blif n.blif"], cwd=work)
    if "Networks are equivalent" in verdict:
        # The netlist's registers hold 0 at power-up.
        said = vhdlproof.power_up(states, v_outs, v_inits, None, "netlist", lambda name: "0")
        return (0 if said.startswith("equivalent") else 1), said
    if "NOT EQUIVALENT" in verdict:
        return 1, "differs: " + " ".join(l.strip() for l in verdict.splitlines() if "EQUIVALENT" in l or "Output" in l)
    raise vhdlproof.ToolFailed("berkeley-abc gave no verdict: " + verdict.strip()[-400:])


def main(args):
    status = 0
    for i in range(0, len(args), 3):
        try:
            s, verdict = prove(*args[i:i + 3])
        except vhdlproof.ToolFailed as e:
            s, verdict = 2, vhdlproof.undecided(e, args[i + 2] if os.path.isdir(args[i + 2]) else None)
        except Exception as e:  # noqa: B902 (a fault of the proof's own: one line, not a traceback)
            s, verdict = 2, "failed: %s" % vhdlproof.fault(e, args[i + 2] if os.path.isdir(args[i + 2]) else None)
        status = max(status, s)
        print(verdict if len(args) == 3 else "%s: %s" % (args[i + 2], verdict), flush=True)
    return status


if __name__ == "__main__":
    if len(sys.argv) < 4 or (len(sys.argv) - 1) % 3:
        sys.stderr.write("usage: qdf_regproof.py DESIGN.vif NETLIST.blif WORK_DIR"
                         " [DESIGN.vif NETLIST.blif WORK_DIR]...\n")
        sys.exit(2)
    sys.exit(main(sys.argv[1:]))
