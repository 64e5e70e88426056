"""vhdlproof's common ground: the tools it runs, the BLIF networks it reads
and writes, and the names both sides share (a net's spelling, the roles of a
register's functions)."""
import os
import re
import subprocess


class ToolFailed(Exception):
    pass


def run(cmd, out=None, cwd=None):
    try:
        r = subprocess.run(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                           errors="replace")
    except OSError as e:
        raise ToolFailed("%s: %s" % (cmd[0], e.strerror))
    if r.returncode != 0:
        raise ToolFailed("%s failed (status %d): %s" % (cmd[0], r.returncode, (r.stderr or r.stdout).strip()[:2000]))
    if out:
        with open(out, "w") as f:
            f.write(r.stdout)
    return r.stdout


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


def clean(text):
    """A net's name as both sides spell it: yosys's element of a vector or
    integer `q[0]` is the PLA's `q_0` (see element_names)."""
    return re.sub(r"[^A-Za-z0-9_]", "_", re.sub(r"\[(\d+)\]", r"_\1", text.lower()))


def write(path, inputs, outputs, network, buffers):
    with open(path, "w") as f:
        f.write(".model %s\n.inputs %s\n.outputs %s\n" % (
            os.path.basename(path).replace(".", "_"), " ".join(inputs), " ".join(outputs)))
        f.write("\n".join(network + buffers) + "\n.end\n")


# The roles of a register's functions in the cut.
REGISTER_ROLES = ("NEXT", "C", "AR", "AP", "FORMS")


def role_of(output):
    """The (name, role) of an output "out_NAME_ROLE"."""
    name, role = output[4:].rsplit("_", 1)
    return name, role


def gate(ins, out, rows):
    return ".names %s %s\n%s" % (" ".join(ins), out, "\n".join(rows))


def active(high, on=True):
    """The row character of a net that is `on` (active when `high`)."""
    return "1" if high == on else "0"


def network_fanin(network):
    """{net: (its inputs, its rows)} of a network's lines."""
    fanin = {}
    for line in network:
        head, *rows = line.split("\n")
        w = head.split()
        fanin[w[-1]] = (w[1:-1], rows)
    return fanin


def network_cone(fanin, net):
    """The nets that `net` reads, through any logic ({net: (inputs, rows)}),
    itself among them."""
    seen, todo = set(), [net]
    while todo:
        x = todo.pop()
        if x not in seen:
            seen.add(x)
            todo += fanin.get(x, ((), ()))[0]
    return seen


def copied_from(fanin, net):
    """(the net that `net` copies through plain buffers and inverters,
    whether it is inverted); (net, False) for none."""
    inverted = False
    while net in fanin and len(fanin[net][0]) == 1 and fanin[net][1] in (["1 1"], ["0 1"]):
        inverted ^= fanin[net][1] == ["0 1"]
        net = fanin[net][0][0]
    return net, inverted
