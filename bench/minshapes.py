#!/usr/bin/env python3
"""Functions whose covering tables double with every input bit (where the
minimizer's time grows fastest), written at any width N.

    minshapes.py recipe tcount|mixed|lt N DEVICE NAME -> NAME.recipe (a design for vhsyn)
    minshapes.py section counter|compare N FILE      -> FILE (an eqtune section for plashell)

tcount: the terminal count of an N-bit up/down counter,
    tc_n <= not (en and ((up and q(0) and ... ) or (not up and not q(0) and ...)));
mixed: "neither all zeros nor all ones", mixed <= q /= "0...0" and q /= "1...1";
lt: the compare of two N-bit vectors, lt <= a < b (a boolean), whose node
    sections after eqtune's first pass have small ON and large OFF sets;
counter: the section of the top bit's D input that eqtune's first pass makes
    of a loadable up/down counter of N bits (hold, toggle up, toggle down, load),
    minimized in both phases (-Dso_both);
compare: a node section of a registered compare of two N-bit vectors: 16
    minterms of 2N inputs, minimized in both phases.
"""
import sys


def recipe(kind, n, device, name):
    lines = ["design " + name, "entity " + name]
    if kind == "tcount":
        lines += ["port en, up : in bit", "port q : in bit_vector(%d downto 0)" % (n - 1), "port tc_n : out bit"]
        ups = " and ".join("q(%d)" % i for i in range(n))
        downs = " and ".join("not q(%d)" % i for i in range(n))
        body = "tc_n <= not (en and ((up and %s) or (not up and %s)))" % (ups, downs)
    elif kind == "mixed":
        lines += ["port q : in bit_vector(%d downto 0)" % (n - 1), "port mixed : out boolean"]
        body = 'mixed <= q /= "%s" and q /= "%s"' % ("0" * n, "1" * n)
    elif kind == "lt":
        lines += ["port a, b : in bit_vector(%d downto 0)" % (n - 1), "port lt : out boolean"]
        body = "lt <= a < b"
    else:
        raise SystemExit("unknown design kind " + kind)
    lines.append('attribute part_name of %s : entity is "%s"' % (name, device))
    if device == "K828":
        lines.append('attribute order_code of %s : entity is "KV2K828-125JC"' % name)
    lines += ["end " + name, "architecture rtl of " + name, "begin", body, "end rtl"]
    with open(name + ".recipe", "w") as f:
        f.write("\n".join(lines) + "\n")


def header(inputs, output):
    text = "#VNT COMMAND ESPRESSO 1 -Dso_both\n.type f\n.i %d\n.o 1\n.ilb" % len(inputs)
    for i, name in enumerate(inputs):
        text += ("\n    " if i and i % 10 == 0 else " ") + name
    return text + "\n.ob %s\n.phase 1\n" % output


def counter_section(n):
    # Inputs: en up q(n-1) ... q(0) ld d; the output is q(n-1)'s D input.
    k = n - 1
    inputs = ["en", "up"] + ["cnt_%d.Q" % i for i in range(k, -1, -1)] + ["ld", "d_%d" % k]

    def row(**bits):
        r = ["-"] * len(inputs)
        for name, v in bits.items():
            r[inputs.index(name)] = v
        return "".join(r)

    low = ["cnt_%d.Q" % i for i in range(k - 1, -1, -1)]
    top = "cnt_%d.Q" % k
    rows = []
    # Hold: the lower bits are not all equal (a ring of unequal neighbours).
    for i in range(k):
        rows.append(row(**{top: "1", low[i]: "1", low[(i + 1) % k]: "0", "ld": "0"}))
    rows.append(row(up="0", **{top: "1", low[k // 2]: "1", "ld": "0"}))  # no borrow
    rows.append(row(up="1", **{top: "1", low[0]: "0", "ld": "0"}))  # no carry
    rows.append(row(en="1", up="0", ld="0", **{top: "0"}, **{b: "0" for b in low}))  # toggle down
    rows.append(row(en="1", up="1", ld="0", **{top: "0"}, **{b: "1" for b in low}))  # toggle up
    rows.append(row(ld="1", **{"d_%d" % k: "1"}))
    rows.append(row(en="0", ld="0", **{top: "1"}))
    return header(inputs, "cnt_%d.D" % k) + ".p %d\n" % len(rows) + "".join("  %s    1\n" % r for r in rows) + ".e\n"


def compare_section(n):
    # Inputs a(n-1..3), b(n-1..3), then a2 b2 a1 a0 b1 b0; rows where the
    # high halves are equal: the 16 values of the top four bits over a
    # fixed pattern of the rest.
    hi = n - 3
    inputs = ["a_%d" % i for i in range(n - 1, 2, -1)] + ["b_%d" % i for i in range(n - 1, 2, -1)]
    inputs += ["a_2", "b_2", "a_1", "a_0", "b_1", "b_0"]
    rows = []
    for v in range(16):
        top = format(v, "04b")[::-1]
        if top == "0111":
            half = top + "1" * (hi - 4)
            low = "1" * 6
        elif top == "1111":
            half = top + "0" * (hi - 4)
            low = "0" * 6
        else:
            half = top + "1" + "0" * (hi - 5)
            low = "0" * 6
        rows.append(half + half + low)
    return header(inputs, "S_%d" % n) + ".p %d\n" % len(rows) + "".join("  %s    1\n" % r for r in rows) + ".e\n"


def main(argv):
    if len(argv) == 6 and argv[1] == "recipe":
        recipe(argv[2], int(argv[3]), argv[4], argv[5])
    elif len(argv) == 5 and argv[1] == "section":
        n = int(argv[3])
        text = counter_section(n) if argv[2] == "counter" else compare_section(n)
        with open(argv[4], "w") as f:
            f.write(text)
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
