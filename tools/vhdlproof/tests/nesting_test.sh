#!/usr/bin/env bash
# nesting_test.sh: expressions nested to vhsyn's limit of 10,000 levels and
# past it, on a stack of 8 MB (the shell's usual limit): in a statement, in
# a clocked clause's branch and in a state machine's condition (both
# paths), in a generic's default, a constant's value and a signal's initial
# value, and in a unit that a library binds (the PLD path). Each at the limit is
# synthesized, its logic right; each one level past it, and the 120,000 and
# 200,000 levels that once ended vhsyn on its stack, is E484 as an error
# run, the older output and report kept whole and no temporary file left.
# No oracle runs: the test is cheap enough for the sanitizers' build.
. "${ZYRA_SOURCE_DIR:?}/tests/support/script_lib.sh"
for t in vhsyn mkvif libbuild python3; do
  require $t
done

# deep NAME DEVICE FORM LEVELS: NAME.vif, whose FORM holds an expression of
# LEVELS levels (NOTs around a leaf; a condition's "= '1'" is one of them).
deep() {
  python3 - "$@" > "$1.recipe" << 'EOF'
import sys
name, device, form, levels = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
def nots(leaf, n):
    return "not (" * n + leaf + ")" * n
part = {"pld": 'attribute part_name of %s : entity is "K828"\nattribute order_code of %s : entity is "KV2K828-125JC"',
        "fpga": 'attribute part_name of %s : entity is "K837"'}[device].replace("%s", name)
generic = declaration = ""
body = "y <= a and k"
if form == "statement":
    body = "y <= " + nots("a", levels - 1)
elif form == "clause":
    body = ("process p (clk, a)\nclause\nbranch %s = '1'\ny <= '0'\nclock clk = '1'\ny <= b\nend clause\n"
            "end process" % nots("a", levels - 2))
elif form == "machine":
    body = ("process p (clk)\nclause\nclock clk = '1'\nmachine s\nstate s0\ngoto s1 when %s = '1'\n"
            "state s1\ngoto s0\nend machine\nend clause\nend process\ny <= tobit(s = s1)" % nots("a", levels - 2))
elif form == "generic":
    generic = "generic k : bit := %s\n" % nots("'1'", levels - 1)
elif form == "constant":
    declaration = "constant k : bit := %s\n" % nots("'1'", levels - 1)
elif form == "initial":
    declaration = "signal k : bit := %s\n" % nots("'1'", levels - 1)
elif form == "library":
    body = "u : inner port map (x => a, z => y)"
    declaration = "component inner\nport x : in bit\nport z : out bit\nend inner\n"
print("design %s\nentity %s\n%sport a, b, clk : in bit\nport y : out bit\n%s\nend %s\narchitecture rtl of %s\n"
      "type st is (s0, s1)\nsignal s : st\ntype b2b is array (boolean) of bit\nconstant tobit : b2b := ('0', '1')\n"
      "%sbegin\n%s\nend rtl" % (name, name, generic, part, name, name, declaration, body))
if form == "library":
    open("inner.recipe", "w").write("design inner\nentity inner\nport x : in bit\nport z : out bit\nend inner\n"
                                  "architecture rtl of inner\nbegin\nz <= %s\nend rtl\n" % nots("x", levels - 1))
EOF
  # mkvif itself recurses over the expression it writes.
  (ulimit -s unlimited 2> /dev/null || ulimit -s hard; exec mkvif "$1.recipe" "$1.vif") > /dev/null
}

# synthesize NAME: vhsyn on a stack of 8 MB; its status in $status.
synthesize() {
  (ulimit -s 8192; exec vhsyn "$1" -q) > "$1.out" 2>&1
  status=$?
}

# The library that the "library" form binds: the unit inner in ./work.
library() {
  deep "$1" pld library "$2"
  (ulimit -s unlimited 2> /dev/null || ulimit -s hard; mkvif inner.recipe inner.vif && rm -rf work &&
    libbuild work -u inner.vif) > /dev/null 2>&1
}

# The declarations are read as the statements are, whatever the device:
# the FPGA path takes the statements' forms, whose synthesis differs.
for device in pld fpga; do
  out=$([ $device = pld ] && echo pla || echo qdf)
  forms="statement clause machine"
  [ $device = pld ] && forms="$forms generic constant initial library"
  for form in $forms; do
    name=inside_${form}_$device
    if [ $form = library ]; then library $name 10000; else deep $name $device $form 10000; fi
    synthesize $name
    check "$device: $form of 10,000 levels synthesized (status $status)" \
      '[ $status -eq 0 ] && [ -s $name.$out ] && ! grep -q E484 $name.rpt'
    name=past_${form}_$device
    if [ $form = library ]; then library $name 10001; else deep $name $device $form 10001; fi
    echo older > $name.$out
    echo older > $name.rpt
    synthesize $name
    # The library's unit is refused as it is read: not bound, said once more.
    errors=1
    [ $form = library ] && errors=$(grep -c "(E" $name.rpt)
    check "$device: $form of 10,001 levels refused as an error run (status $status)" \
      '[ $status -eq $errors ] && grep -q "(E484) An expression nests more than 10000 levels deep\.$" $name.rpt &&
       grep -q "^vhsyn:  $errors errors\?\.$" $name.rpt && [ "$(cat $name.$out)" = older ] &&
       [ -z "$(ls -a | grep -e "^$name\..*-tmp-" -e zyra-lock)" ]'
  done
done

# The PLD path's logic at the limit: 9,999 NOTs around a are NOT a; the
# declarations' value, NOTs around '1', is '0', and so is y (a AND '0').
check "pld: 9,999 NOTs of a give y = NOT a" \
  '[ "$(grep -E "^[01-]+ +[01]+$" inside_statement_pld.pla)" = "0 1" ]'
for form in generic constant initial; do
  check "pld: the $form's 9,999 NOTs of '1' give y = '0'" '! grep -qE "^[01-]+ +1$" inside_${form}_pld.pla'
done
check "pld: the library's unit of 10,000 levels binds (z = NOT x)" \
  '[ "$(grep -E "^[01-]+ +[01]+$" inside_library_pld.pla)" = "0 1" ]'

# Far past the limit: what once ended vhsyn on its stack with no message.
for case in "statement 120000" "generic 200000"; do
  name=far_${case// /_}
  deep $name pld $case
  synthesize $name
  check "pld: $case levels refused as an error run (status $status)" \
    '[ $status -eq 1 ] && grep -q "(E484) An expression nests more than 10000 levels deep\.$" $name.rpt &&
     [ ! -e $name.pla ] && [ -z "$(ls -a | grep -e "^$name\..*-tmp-")" ]'
done
finish
