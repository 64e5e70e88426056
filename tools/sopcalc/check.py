#!/usr/bin/env python3
"""Checks sopcalc's results on random equations: exhaustive truth tables over
the PLA files it writes, berkeley-abc proving a minimized sum equivalent to
its equation, and berkeley-abc proving factored equation sets (the new
variables internal nodes) equivalent to the sets they came from.

    check.py SOPCALC [ROUNDS] [SEED] [factor]

With `factor` only the factoring is checked, on ROUNDS equation sets.

Exit 0 when every result holds, 1 with the failing runs listed."""
import itertools
import os
import random
import shutil
import subprocess
import sys
import tempfile

NAMES = "abcde"


def equation(rng, depth):
    if depth == 0 or rng.random() < 0.25:
        r = rng.random()
        if r < 0.04:
            return rng.choice(["'0'", "'1'"])
        name = rng.choice(NAMES)
        return f"(not {name})" if rng.random() < 0.3 else name
    kind = rng.random()
    if kind < 0.15:
        return f"(not {equation(rng, depth - 1)})"
    op = "and" if kind < 0.6 else "or"
    return f"({equation(rng, depth - 1)} {op} {equation(rng, depth - 1)})"


def value_of(text, assignment):
    py = text.replace("'0'", "False").replace("'1'", "True")
    return bool(eval(py, {}, dict(assignment)))


def read_pla(path):
    names, rows = [], []
    with open(path) as f:
        for line in f:
            words = line.split()
            if not words:
                continue
            if words[0] == ".ilb":
                names = words[1:]
            elif words[0][0] in "01-" and len(words) == 2:
                rows.append((words[0], words[1]))
    return names, rows


def pla_value(pla, assignment):
    names, rows = pla
    for inputs, output in rows:
        if output != "1":
            continue
        if all(ch == "-" or assignment[n] == (ch == "1") for n, ch in zip(names, inputs)):
            return True
    return False


def assignments():
    for bits in itertools.product([False, True], repeat=len(NAMES)):
        yield dict(zip(NAMES, bits))


def abc_equivalent(a, b, work):
    """berkeley-abc's combinational equivalence of two one-output PLAs."""
    copies = []
    for i, path in enumerate((a, b)):
        copy = os.path.join(work, f"abc{i}.pla")
        with open(path) as src, open(copy, "w") as dst:
            for line in src:
                dst.write(".ob out\n" if line.startswith(".ob") else line)
        copies.append(copy)
    out = subprocess.run(["berkeley-abc", "-c", f"cec {copies[0]} {copies[1]}"],
                         capture_output=True, text=True).stdout
    return "Networks are equivalent" in out


def sum_of_products(rng, names):
    cubes = []
    for _ in range(rng.randint(1, 8)):
        chosen = rng.sample(names, rng.randint(2, 4))
        cubes.append(" and ".join(f"(not {n})" if rng.random() < 0.2 else n for n in chosen))
    return " or ".join(f"({c})" for c in cubes)


def check_factor(sopcalc, rounds, rng, work, failures):
    """Random sets over few names, so that divisors repeat."""
    extractions = 0
    for n in range(rounds):
        names = list("abcdefgh"[: rng.randint(5, 8)])
        equations = [sum_of_products(rng, names) for _ in range(rng.randint(1, 4))]
        minimum = str(rng.choice([1, 1, 2, 3]))
        d = os.path.join(work, f"factor{n}")
        os.mkdir(d)
        run = subprocess.run([sopcalc, "-blif", d, "factorize", minimum] + equations, capture_output=True, text=True)
        where = f"factor round {n}: sopcalc factorize {minimum} {' '.join(repr(e) for e in equations)}"
        if run.returncode != 0:
            failures.append(f"{where}: status {run.returncode}: {run.stderr.strip()}")
            continue
        extractions += int(run.stdout.split("extractions ")[1].split()[0])
        out = subprocess.run(["berkeley-abc", "-c", f"cec {d}/input.blif {d}/factored.blif"],
                             capture_output=True, text=True).stdout
        if "Networks are equivalent" not in out:
            failures.append(f"{where}: berkeley-abc: {out.strip()}\n{run.stdout}")
    if rounds and extractions < rounds // 2:
        failures.append(f"factoring made only {extractions} new variables in {rounds} sets")


def main():
    sopcalc = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 120
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 31)
    have_abc = shutil.which("berkeley-abc") is not None
    factor_only = len(sys.argv) > 4 and sys.argv[4] == "factor"
    failures = []
    ops = ["complement", "product", "xor", "split", "divide", "factor", "substitute", "minimize", "disjoint"]
    work = tempfile.mkdtemp(prefix="sopcalc-")
    try:
        if factor_only:
            if have_abc:
                check_factor(sopcalc, rounds, rng, work, failures)
            ops = []
        for n in range(rounds if ops else 0):
            op = ops[n % len(ops)]
            f = equation(rng, 4)
            # Every name appears, so every PLA has the same columns.
            f_all = f"({f} or ({' and '.join(NAMES)} and (not a)))"
            args = [f_all]
            extra = {}
            if op == "product":
                args.append(equation(rng, 3))
            elif op == "divide":
                cube = " and ".join(rng.sample(NAMES, rng.randint(1, 2)))
                args.append(cube)
            elif op == "factor":
                args.append(str(rng.randint(1, 6)))
            elif op == "substitute":
                extra["x"] = rng.choice(NAMES)
                args += [extra["x"], equation(rng, 2)]
            elif op == "minimize" and n % 2:
                args.append(equation(rng, 3))
            d = os.path.join(work, str(n))
            os.mkdir(d)
            run = subprocess.run([sopcalc, "-pla", d, op] + args, capture_output=True, text=True)
            where = f"round {n}: sopcalc {op} {' '.join(repr(a) for a in args)}"
            if run.returncode not in (0, 1) or (run.returncode == 1 and op != "xor"):
                failures.append(f"{where}: status {run.returncode}: {run.stderr.strip()}")
                continue
            pla = {p[:-4]: read_pla(os.path.join(d, p)) for p in os.listdir(d)}
            v = lambda label, a: pla_value(pla[label], a)
            for a in assignments():
                expect = value_of(f_all, a)
                ok = v("f", a) == expect
                if op == "complement":
                    ok = ok and v("nf", a) == (not expect)
                elif op == "product":
                    ok = ok and v("p", a) == (expect and value_of(args[1], a))
                elif op == "xor" and "a" in pla:
                    ok = ok and (v("a", a) != v("b", a)) == expect and len(pla["a"][1]) == 1
                elif op == "split" and "p" in pla:
                    ok = ok and (v("p", a) or v("q", a)) == expect
                elif op in ("divide", "factor") and any(set(r) != {"-"} for r, _ in pla["t"][1]):
                    # A factor below the threshold is no cube: Q and R stay empty.
                    ok = ok and ((v("t", a) and v("q", a)) or v("r", a)) == expect
                elif op == "substitute":
                    b = dict(a)
                    b[extra["x"]] = value_of(args[2], a)
                    ok = ok and v("s", a) == value_of(f_all, b)
                elif op in ("minimize", "disjoint"):
                    dc = v("dc", a) if "dc" in pla else False
                    ok = ok and (expect and not dc) <= v("m", a) <= (expect or dc)
                if not ok:
                    failures.append(f"{where}: wrong at {a}\n{run.stdout}")
                    break
            if op == "disjoint":
                rows = [r for r, _ in pla["m"][1]]
                for x, y in itertools.combinations(rows, 2):
                    if not any(p != "-" and q != "-" and p != q for p, q in zip(x, y)):
                        failures.append(f"{where}: rows {x} and {y} meet")
            # abc reads no PLA without rows; the truth table covered the constant 0.
            if op == "minimize" and "dc" not in pla and have_abc and pla["f"][1]:
                if not abc_equivalent(os.path.join(d, "f.pla"), os.path.join(d, "m.pla"), d):
                    failures.append(f"{where}: berkeley-abc finds m and f different")
    finally:
        shutil.rmtree(work)
    for line in failures:
        print("FAIL:", line)
    print(f"{rounds} runs, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
