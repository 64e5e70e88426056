#!/usr/bin/env python3
"""signed_forms.py NAME FORM PART: the recipe of a design NAME that stands
for the synthesized form of

    m : in integer range -8 to 7
    q : out integer range -4 to 3       q <= m / 2
    r : out integer range -3 to 3       r <= m rem 4

written by hand: its ports are bit vectors named as vhsyn names the bits
of those integers (m_IBV_0 to m_IBV_4, q_IBV_0 to q_IBV_3, r_IBV_0 to
r_IBV_2: the two's complement code, one bit more of sign than the range
needs), each output bit the sum of the minterms of m (its low four bits)
where it is 1. FORM is "right" (VHDL's meaning: the quotient truncated
toward zero, the remainder with the dividend's sign), "down" (the quotient
rounded down, as an arithmetic shift gives it) or "unsigned" (the remainder
without its sign: m mod 4). PART is K826 (a PLD) or K837 (an FPGA)."""
import sys


def forms(m, form):
    """(q, r) of m in the form."""
    quotient = int(m / 2)  # toward zero
    remainder = m - 4 * int(m / 4)  # the dividend's sign
    if form == "down":
        quotient = m >> 1
    elif form == "unsigned":
        remainder = m % 4
    return quotient, remainder


def bits(value, width):
    return [(value >> k) & 1 for k in range(width)]


def main(name, form, part):
    if form not in ("right", "down", "unsigned") or part not in ("K826", "K837"):
        sys.exit(__doc__)
    entity = "k826" if part == "K826" else name
    sums = {("q", k): [] for k in range(4)}
    sums.update({("r", k): [] for k in range(3)})
    for m in range(-8, 8):
        q, r = forms(m, form)
        term = " and ".join(("m_ibv(%d)" if b else "not m_ibv(%d)") % k for k, b in enumerate(bits(m, 4)))
        for port, value, width in (("q", q, 4), ("r", r, 3)):
            for k, b in enumerate(bits(value, width)):
                if b:
                    sums[(port, k)].append("(%s)" % term)
    lines = ["design %s" % name, "entity %s" % entity, "port m_ibv : in bit_vector(4 downto 0)",
             "port q_ibv : out bit_vector(3 downto 0)", "port r_ibv : out bit_vector(2 downto 0)"]
    if part == "K826":
        lines.append('attribute order_code of k826 : entity is "KV2K826-143JC"')
    lines += ['attribute part_name of %s : entity is "%s"' % (entity, part), "end %s" % entity,
              "architecture rtl of %s" % entity, "begin"]
    for (port, k), terms in sorted(sums.items()):
        lines.append("%s_ibv(%d) <= %s" % (port, k, " or ".join(terms) if terms else "'0'"))
    lines.append("end rtl")
    print("\n".join(lines))


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
