#!/usr/bin/env python3
"""lat_prove: proves every "XOR_<n> = ORI_<n> ^ VER_<n>;" line of a latch
trace file (.lat) 0 by an exhaustive truth table.  Every list of the file
("NAME =", "  (", "      ( a * !b )", "    + ( c )", "  );") and every VER_
sum ("VER_n =", "\t  a * b", "\t+ c", "\t;") is a sum of products; a name
the file defines (up to the XOR line) stands for its definition, every other
name is a free input.  Prints one line per XOR line; status 1 when one is
not 0 or the file cannot be read."""
import itertools
import sys


def literals(text):
    return [(w.lstrip("!"), w.startswith("!")) for w in text.split() if w != "*"]


def value(sums, name, inputs, depth=0):
    if name not in sums or depth > 50:
        return inputs.get(name, False)
    return any(all(value(sums, n, inputs, depth + 1) != neg for n, neg in cube) for cube in sums[name])


def free(sums, name, out, depth=0):
    if name not in sums or depth > 50:
        out.add(name)
        return
    for cube in sums[name]:
        for n, _ in cube:
            free(sums, n, out, depth + 1)


def main():
    lines = open(sys.argv[1]).read().split("\n")
    sums, proven, failed = {}, 0, 0
    i = 0
    while i < len(lines):
        line = lines[i]
        if not line.strip():
            i += 1
            continue
        if line.startswith("XOR_"):
            n = line[4:].split(" ", 1)[0]
            if line.strip() != "XOR_%s = ORI_%s ^ VER_%s;" % (n, n, n):
                sys.exit("lat_prove: unexpected line: " + line)
            ori, ver = "ORI_" + n, "VER_" + n
            if ori not in sums or ver not in sums:
                sys.exit("lat_prove: XOR_%s without its ORI_ or VER_" % n)
            names = set()
            free(sums, ori, names)
            free(sums, ver, names)
            names = sorted(names)
            if len(names) > 20:
                sys.exit("lat_prove: too many inputs for XOR_" + n)
            zero = all(value(sums, ori, dict(zip(names, bits))) == value(sums, ver, dict(zip(names, bits)))
                       for bits in itertools.product([False, True], repeat=len(names)))
            print("XOR_%s %s (%d inputs)" % (n, "0" if zero else "NOT 0", len(names)))
            proven, failed = proven + zero, failed + (not zero)
            i += 1
            continue
        if not line.endswith(" ="):
            sys.exit("lat_prove: unexpected line: " + line)
        name, sum_ = line[:-2], []
        i += 1
        if name.startswith("VER_"):
            while i < len(lines) and lines[i].strip() != ";":
                t = lines[i].strip()
                sum_.append(literals(t[1:] if t.startswith("+") else t))
                i += 1
        else:
            while i < len(lines) and lines[i].strip() != ");":
                t = lines[i].strip()
                i += 1
                if t == "(":
                    continue
                if t.startswith("+"):
                    t = t[1:].strip()
                if len(t) < 2 or t[0] != "(" or t[-1] != ")":
                    sys.exit("lat_prove: bad cube: " + t)
                t = t[1:-1].strip()
                if t != "0":
                    sum_.append(literals(t))
        if i >= len(lines):
            sys.exit("lat_prove: unterminated " + name)
        sums[name] = sum_
        i += 1
    print("%d proven 0, %d not" % (proven, failed))
    sys.exit(1 if failed or not proven else 0)


main()
