#!/usr/bin/env python3
"""pla_terms.py FILE OUTPUT: the terms of OUTPUT in an eqtune PLA file, one
line per term, each the names of its literals (a trailing ' for a 0)."""
import sys

lines = open(sys.argv[1]).read().split("\n")
want = sys.argv[2].lower()
ilb, ob = [], []
k = 0
while k < len(lines):
    w = lines[k].split()
    if w[:1] == [".ilb"]:
        ilb = w[1:]
    elif w[:1] == [".ob"]:
        ob = w[1:]
    elif len(w) == 2 and set(w[0]) <= set("01-") and set(w[1]) <= set("01") and len(w[0]) == len(ilb):
        for name, c in zip(ob, w[1]):
            if c == "1" and name.rstrip("-").lower() == want:
                print(" ".join(n + ("'" if v == "0" else "") for n, v in zip(ilb, w[0]) if v != "-"))
    k += 1
