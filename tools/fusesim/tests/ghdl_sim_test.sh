#!/usr/bin/env bash
# The simulator that the project's simulations run (ghdl-sim) against
# Python on nested exclusive ORs, their complements and a mix with and, over
# every value of six inputs and 84 vectors of twenty (drawn, and each input
# alone at 1), in one run: among them ((x0 xor x1) xor (x2 xor (x3 xor x4)))
# xor x5, which ghdl's mcode back end gives as 0 for x0 alone at 1, and the
# balanced tree of twenty exclusive ORs of the design par24. Then par24
# through qdifrun: its formal proof and its simulation both hold.
. "${ZYRA_SOURCE_DIR:?}/tests/support/script_lib.sh"
for t in ghdl-sim python3 qdifrun; do require $t; done

python3 - <<'P' || bad "the forms and their values"
import random
forms = [
    "((x(0) xor x(1)) xor (x(2) xor (x(3) xor x(4)))) xor x(5)",
    "(x(0) xor x(1)) xor (x(2) xor (x(3) xor x(4)))",
    "((((x(0) xor x(1)) xor (x(2) xor (x(3) xor x(4)))) xor ((x(5) xor x(6)) xor (x(7) xor (x(8) xor x(9)))))"
    " xor (((x(10) xor x(11)) xor (x(12) xor (x(13) xor x(14)))) xor ((x(15) xor x(16)) xor (x(17) xor (x(18) xor x(19))))))",
    "((x(0) xnor x(1)) xor (x(2) xnor (x(3) xor x(4)))) xnor x(5)",
    "(not ((x(0) xor x(1)) xor (x(2) xor (x(3) xor x(4))))) xor x(5)",
    "((x(0) and x(6)) xor (x(2) xor (x(3) xor x(4)))) xor (x(5) or x(1))",
]
rng = random.Random(5)
vectors = [[(v >> i) & 1 for i in range(6)] + [0] * 14 for v in range(64)]
vectors += [[rng.randint(0, 1) for _ in range(20)] for _ in range(64)]
vectors += [[int(i == k) for i in range(20)] for k in range(20)]


def value(form, x):
    # Every binary operation is in brackets, as VHDL wants them.
    text = form.replace("xnor", "^ 1 ^").replace("xor", "^").replace("and", "&").replace("or", "|")
    text = text.replace("not ", "1 ^ ")
    for i in range(19, -1, -1):
        text = text.replace("x(%d)" % i, str(x[i]))
    return eval(text)


with open("forms.vhd", "w") as f:
    f.write("entity forms is end;\narchitecture a of forms is\n  signal x : bit_vector(0 to 19);\n")
    f.write("  signal y : bit_vector(1 to %d);\n" % len(forms))
    f.write("  type table is array (natural range <>) of bit_vector(0 to 19);\n")
    f.write("  constant vectors : table := (%s);\nbegin\n" % ", ".join(
        '"%s"' % "".join(map(str, v)) for v in vectors))
    for k, form in enumerate(forms, 1):
        f.write("  y(%d) <= %s;\n" % (k, form))
    f.write("  process\n    variable s : string(1 to %d);\n  begin\n" % len(forms))
    f.write("    for i in vectors'range loop\n      x <= vectors(i);\n      wait for 1 ns;\n")
    f.write("      for k in 1 to %d loop\n" % len(forms))
    f.write("        if y(k) = '1' then s(k) := '1'; else s(k) := '0'; end if;\n      end loop;\n")
    f.write('      report "values " & s;\n    end loop;\n    wait;\n  end process;\nend;\n')
with open("expected.txt", "w") as f:
    for v in vectors:
        f.write("values %s\n" % "".join(str(value(form, v)) for form in forms))
P
ghdl-sim -a --std=08 forms.vhd > ghdl.txt 2>&1 && ghdl-sim --elab-run --std=08 forms >> ghdl.txt 2>&1
grep -o "values [01]*" ghdl.txt > got.txt
check "ghdl-sim gives Python's values on every vector ($(diff got.txt expected.txt | head -3 | tr '\n' ' '))" \
  '[ $(wc -l < expected.txt) -eq 148 ] && cmp -s got.txt expected.txt'

cp "$src/tools/fusesim/tests/par24.recipe" .
qdifrun par24 > qdifrun.txt 2>&1; status=$?
check "qdifrun par24: status 0 with both proofs holding (got $status: $(grep proof qdifrun.txt | tr -s ' ' | tr '\n' ';'))" \
  '[ $status -eq 0 ] && grep -q "proof: VHDL = QDIF netlist  *equivalent$" qdifrun.txt &&
   grep -q "proof: VHDL = netlist, simulated  *equivalent (" qdifrun.txt'
finish
