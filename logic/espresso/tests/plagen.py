#!/usr/bin/env python3
"""PLA generators and a small exhaustive PLA evaluator for the minimizer's
script tests and benchmark.

  plagen.py gen <dir>                 write the generated set into <dir>
  plagen.py split <in> <ondc> <dc>    ON+DC-set and DC-set of an fd PLA as f PLAs
  plagen.py union <a> <b> <out>       cube union of two f PLAs with equal shape
  plagen.py dcfiles <fd> <res> <all> <resdc> <ondc>
                                      ON+DC+result, DC+result and ON+DC as f PLAs
  plagen.py disjoint <pla>            exit 0 when the cubes are pairwise disjoint
  plagen.py equal <ref> <result>      exhaustive comparison; the result may carry
                                      "#.phase" and "# pair is" lines and .mv
                                      pair variables; the reference may have
                                      don't-cares (type fd)
  plagen.py map <pla>                 the Gray-ordered map text expected of -Dmap
"""
import itertools
import os
import random
import sys


def write(path, ni, no, rows, ptype=None, ilb=None, ob=None):
    with open(path, "w") as f:
        if ptype:
            f.write(".type %s\n" % ptype)
        f.write(".i %d\n.o %d\n" % (ni, no))
        if ilb:
            f.write(".ilb %s\n" % " ".join(ilb))
        if ob:
            f.write(".ob %s\n" % " ".join(ob))
        for i, o in rows:
            f.write("%s %s\n" % (i, o))
        f.write(".e\n")


def minterm_rows(n, fn, nout=1):
    rows = []
    for bits in itertools.product("01", repeat=n):
        out = fn(bits)
        if isinstance(out, str):
            if out.strip("0~"):
                rows.append(("".join(bits), out))
        elif out:
            rows.append(("".join(bits), "1"))
    return rows


def gen(d):
    os.makedirs(d, exist_ok=True)
    rnd = random.Random(1234)
    for n in (3, 5, 8):
        write(os.path.join(d, "parity%d.pla" % n), n, 1, minterm_rows(n, lambda b: b.count("1") % 2))
    # Symmetric functions: exactly k, at least k.
    write(os.path.join(d, "sym6_exact3.pla"), 6, 1, minterm_rows(6, lambda b: b.count("1") == 3))
    write(os.path.join(d, "sym7_atleast4.pla"), 7, 1, minterm_rows(7, lambda b: b.count("1") >= 4))
    write(os.path.join(d, "sym6_2or5.pla"), 6, 1, minterm_rows(6, lambda b: b.count("1") in (2, 5)))
    for k in (1, 2, 3):
        n = k + 2 ** k
        rows = []
        for s in range(2 ** k):
            sel = format(s, "0%db" % k)
            data = ["-"] * (2 ** k)
            data[s] = "1"
            rows.append((sel + "".join(data), "1"))
        write(os.path.join(d, "mux%d.pla" % k), n, 1, rows)
    for n in (2, 3, 4):
        rows = []
        for v in range(2 ** n):
            out = ["0"] * (2 ** n)
            out[v] = "1"
            rows.append((format(v, "0%db" % n), "".join(out)))
        write(os.path.join(d, "decoder%d.pla" % n), n, 2 ** n, rows)
    # Covers whose covering tables double with every input: the terminal
    # count of a 16-bit up/down counter (en' + up q_i' + up' q_i; 18 cubes at
    # least) and all pairs x_i x_j' of 14 inputs ("not all equal"; 14 at least).
    rows = [("0" + "-" * 17, "1")]
    for i in range(16):
        rows.append(("-1" + "-" * i + "0" + "-" * (15 - i), "1"))
        rows.append(("-0" + "-" * i + "1" + "-" * (15 - i), "1"))
    write(os.path.join(d, "tcount16.pla"), 18, 1, rows)
    rows = []
    for i in range(14):
        for j in range(14):
            if i != j:
                r = ["-"] * 14
                r[i], r[j] = "1", "0"
                rows.append(("".join(r), "1"))
    write(os.path.join(d, "pairs14.pla"), 14, 1, rows)
    # Random covers, with and without don't-cares.
    for idx, (ni, no, nc, dc) in enumerate([(6, 2, 12, False), (8, 3, 20, False), (9, 4, 30, False),
                                            (6, 2, 12, True), (8, 3, 24, True), (10, 2, 30, True)]):
        rows = []
        for _ in range(nc):
            inp = "".join(rnd.choice("01--") for _ in range(ni))
            if dc:
                out = "".join(rnd.choice("1100-") for _ in range(no))
            else:
                out = "".join(rnd.choice("110") for _ in range(no))
            if out.strip("0"):
                rows.append((inp, out))
        name = "random%d%s.pla" % (idx, "_dc" if dc else "")
        write(os.path.join(d, name), ni, no, rows, ptype="fd" if dc else None)


def read_pla(path):
    """Returns (sizes of input variables, number of outputs, cubes, type,
    phase, pairs); a cube is (list of part sets per input variable, output string)."""
    ni = no = None
    mv = None
    ptype = "f"
    phase = None
    pairs = []
    cubes = []
    with open(path) as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("#.phase"):
                phase = line.split()[1]
                continue
            if line.startswith("# pair is"):
                nums = line.replace("(", " ").replace(")", " ").split()[3:]
                pairs = [(int(nums[i]), int(nums[i + 1])) for i in range(0, len(nums), 2)]
                continue
            if not line or line.startswith("#"):
                continue
            if line.startswith("."):
                w = line.split()
                if w[0] == ".i":
                    ni = int(w[1])
                elif w[0] == ".o":
                    no = int(w[1])
                elif w[0] == ".mv":
                    mv = [int(x) for x in w[1:]]
                elif w[0] == ".type":
                    ptype = w[1]
                continue
            cubes.append(line)
    if mv:
        nvars, nbin = mv[0], mv[1]
        sizes = [2] * nbin + mv[2:]
        no = sizes.pop()
    else:
        sizes = [2] * ni
    nbin = mv[1] if mv else ni
    parsed = []
    for c in cubes:
        text = c.replace(" ", "").replace("|", "")
        parts, pos = [], 0
        for v, s in enumerate(sizes):
            if v < nbin:
                ch = text[pos]
                pos += 1
                parts.append({"0": {0}, "1": {1}, "-": {0, 1}, "2": {0, 1}, "?": set()}[ch])
            else:
                field = text[pos:pos + s]
                pos += s
                parts.append({k for k, ch in enumerate(field) if ch == "1"})
        parsed.append((parts, text[pos:pos + no]))
    return sizes, no, parsed, ptype, phase, pairs


def truth(path, nin):
    """Per output: (ON set, DC set) of minterms over nin binary inputs."""
    sizes, no, cubes, ptype, phase, pairs = read_pla(path)
    paired = set()
    for a, b in pairs:
        paired.add(a - 1)
        paired.add(b - 1)
    unpaired = [v for v in range(nin) if v not in paired]
    on = [set() for _ in range(no)]
    dc = [set() for _ in range(no)]
    for m in range(2 ** nin):
        bits = [(m >> (nin - 1 - v)) & 1 for v in range(nin)]
        values = [bits[v] for v in unpaired]
        for a, b in pairs:
            x, y = bits[a - 1], bits[b - 1]
            values.append({(1, 1): 0, (1, 0): 1, (0, 1): 2, (0, 0): 3}[(x, y)])
        for parts, out in cubes:
            if all(values[k] in parts[k] for k in range(len(parts))):
                for o, ch in enumerate(out):
                    if ch in "14":
                        on[o].add(m)
                    elif ch in "-2" and "d" in ptype:
                        dc[o].add(m)
    if phase:
        full = set(range(2 ** nin))
        for o, ch in enumerate(phase):
            if ch == "0":
                on[o] = full - on[o] - dc[o]
    return on, dc


def main():
    cmd = sys.argv[1]
    if cmd == "gen":
        gen(sys.argv[2])
    elif cmd == "split":
        src, ondc_path, dc_path = sys.argv[2:5]
        sizes, no, cubes, ptype, _, _ = read_pla(src)
        ni = len(sizes)
        rows = [(c.split()[0], c.split()[1]) for c in open(src) if c[:1] in "01-"]
        write(ondc_path, ni, no, [(i, o.replace("-", "1")) for i, o in rows])
        write(dc_path, ni, no, [(i, o.replace("1", "0").replace("-", "1")) for i, o in rows])
    elif cmd == "dcfiles":
        src, res, all_path, resdc_path, ondc_path = sys.argv[2:7]
        sizes, no, _, _, _, _ = read_pla(src)
        ni = len(sizes)
        rows = [(c.split()[0], c.split()[1]) for c in open(src) if c[:1] in "01-"]
        ondc = [(i, o.replace("-", "1")) for i, o in rows]
        dc = [(i, o.replace("1", "0").replace("-", "1")) for i, o in rows]
        result = [(c.split()[0], c.split()[1]) for c in open(res) if c[:1] in "01-"]
        write(all_path, ni, no, ondc + result)
        write(resdc_path, ni, no, dc + result)
        write(ondc_path, ni, no, ondc)
    elif cmd == "union":
        a, b, out = sys.argv[2:5]
        rows = []
        ni = no = 0
        for path in (a, b):
            for line in open(path):
                w = line.split()
                if not w:
                    continue
                if w[0] == ".i":
                    ni = int(w[1])
                elif w[0] == ".o":
                    no = int(w[1])
                elif w[0][0] in "01-":
                    rows.append((w[0], w[1]))
        write(out, ni, no, rows)
    elif cmd == "disjoint":
        sizes, no, cubes, _, _, _ = read_pla(sys.argv[2])
        for i in range(len(cubes)):
            for j in range(i + 1, len(cubes)):
                a, b = cubes[i], cubes[j]
                if all(a[0][k] & b[0][k] for k in range(len(sizes))) and any(
                        x == "1" and y == "1" for x, y in zip(a[1], b[1])):
                    print("cubes %d and %d intersect" % (i, j))
                    sys.exit(1)
    elif cmd == "equal":
        ref, res = sys.argv[2:4]
        nin = len(read_pla(ref)[0])
        on_r, dc_r = truth(ref, nin)
        on_x, _ = truth(res, nin)
        for o in range(len(on_r)):
            # A minterm in both the ON-set and the DC-set is a don't-care.
            if not (on_r[o] - dc_r[o] <= on_x[o] <= on_r[o] | dc_r[o]):
                print("output %d differs" % o)
                sys.exit(1)
    elif cmd == "map":
        sizes, no, cubes, _, _, _ = read_pla(sys.argv[2])
        nin = len(sizes)
        on, _ = truth(sys.argv[2], nin)
        L = 2 ** nin

        def g(x):
            return x ^ (x >> 1)

        def idx(j, k):
            gk, gj = g(k // 4), g(j // 4)
            return g(k % 4) + 4 * g(j % 4) + 16 * (gk & 1) + 64 * (gk >> 1 & 1) + 32 * (gj & 1) + 128 * (gj >> 1 & 1)

        # Minterms are numbered with variable 0 least significant.
        def member(o, index):
            m = int(format(index, "0%db" % nin)[::-1], 2) if nin else 0
            return m in on[o]

        out = ""
        for o in range(no):
            out += "\n\nOutput space # %d\n" % o
            b = 0
            while b * 256 < L:
                for j in range(16):
                    wrote = False
                    for k in range(16):
                        i = idx(j, k) + 256 * b
                        if i >= L:
                            continue
                        out += "1" if member(o, i) else "."
                        wrote = True
                        if k % 4 == 3:
                            out += " "
                        if k % 8 == 7:
                            out += "  "
                    if wrote:
                        out += "\n"
                    if j % 4 == 3:
                        if j == 15 or idx(j + 1, 0) + 256 * b >= L:
                            break
                        out += "\n"
                    if j % 8 == 7:
                        out += "\n"
                b += 1
        sys.stdout.write(out)


if __name__ == "__main__":
    main()
