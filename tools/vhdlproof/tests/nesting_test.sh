#!/usr/bin/env bash
# nesting_test.sh: expressions nested to vhsyn's limit of 10,000 levels and
# past it, on a stack of 8 MB (the shell's usual limit): in a statement, in
# a clocked clause's branch and in a state machine's condition (both
# paths), in a generic's default, a constant's value and a signal's
# initial value, and in a unit that a library binds (the PLD path). Each
# at the limit is synthesized, its logic right; each one level past it, and
# the 120,000 and 200,000 levels that once ended vhsyn on its stack, is
# E484 as an error run, the older output and report kept whole and no
# temporary file left. No oracle runs: the test is cheap enough for the
# sanitizers' build.
. "${ZYRA_SOURCE_DIR:?}/tests/support/script_lib.sh"
for t in vhsyn mkvif libbuild python3; do
  require $t
done

# The recipes, all written by one python run: for each "NAME DEVICE FORM
# LEVELS" line of its input, NAME.recipe, whose FORM holds an expression of
# LEVELS levels (NOTs around a leaf; a condition's "= '1'" is one of them);
# the "library" form binds the unit NAME_inner, written beside it.
recipes() {
  python3 -c '
import sys
def nots(leaf, n):
    return "not (" * n + leaf + ")" * n
for line in sys.stdin:
    name, device, form, levels = line.split()
    levels = int(levels)
    part = {"pld": "attribute part_name of %s : entity is \"K828\"\n"
                   "attribute order_code of %s : entity is \"KV2K828-125JC\"" % (name, name),
            "fpga": "attribute part_name of %s : entity is \"K837\"" % name}[device]
    generic = declaration = ""
    body = "y <= a and k"
    if form == "statement":
        body = "y <= " + nots("a", levels - 1)
    elif form == "clause":
        body = ("process p (clk, a)\nclause\nbranch %s = \x271\x27\ny <= \x270\x27\nclock clk = \x271\x27\n"
                "y <= b\nend clause\nend process" % nots("a", levels - 2))
    elif form == "machine":
        body = ("process p (clk)\nclause\nclock clk = \x271\x27\nmachine s\nstate s0\n"
                "goto s1 when %s = \x271\x27\nstate s1\ngoto s0\nend machine\nend clause\nend process\n"
                "y <= tobit(s = s1)" % nots("a", levels - 2))
    elif form == "generic":
        generic = "generic k : bit := %s\n" % nots("\x271\x27", levels - 1)
    elif form == "constant":
        declaration = "constant k : bit := %s\n" % nots("\x271\x27", levels - 1)
    elif form == "initial":
        declaration = "signal k : bit := %s\n" % nots("\x271\x27", levels - 1)
    elif form == "library":
        inner = name + "_inner"
        body = "u : %s port map (x => a, z => y)" % inner
        declaration = "component %s\nport x : in bit\nport z : out bit\nend %s\n" % (inner, inner)
        open(inner + ".recipe", "w").write(
            "design %s\nentity %s\nport x : in bit\nport z : out bit\nend %s\narchitecture rtl of %s\n"
            "begin\nz <= %s\nend rtl\n" % (inner, inner, inner, inner, nots("x", levels - 1)))
    open(name + ".recipe", "w").write(
        "design %s\nentity %s\n%sport a, b, clk : in bit\nport y : out bit\n%s\nend %s\n"
        "architecture rtl of %s\ntype st is (s0, s1)\nsignal s : st\ntype b2b is array (boolean) of bit\n"
        "constant tobit : b2b := (\x270\x27, \x271\x27)\n%sbegin\n%s\nend rtl\n"
        % (name, name, generic, part, name, name, declaration, body))
'
}

# design NAME: NAME.vif, and for the library form its unit NAME_inner put
# into the library ./work.
design() {
  # mkvif itself recurses over the expression it writes.
  (ulimit -s unlimited 2> /dev/null || ulimit -s hard; exec mkvif "$1.recipe" "$1.vif") > /dev/null
  if [ -e "$1_inner.recipe" ]; then
    (ulimit -s unlimited 2> /dev/null || ulimit -s hard; mkvif "$1_inner.recipe" "$1_inner.vif" &&
      libbuild work -u "$1_inner.vif") > /dev/null 2>&1
  fi
}

# synthesize NAME: vhsyn on a stack of 8 MB; its status in $status.
synthesize() {
  (ulimit -s 8192; exec vhsyn "$1" -q) > "$1.out" 2>&1
  status=$?
}

# The declarations are read as the statements are, whatever the device:
# the FPGA path takes the statements' forms, whose synthesis differs.
cases() {
  local device form
  for device in pld fpga; do
    forms="statement clause machine"
    [ $device = pld ] && forms="$forms generic constant initial library"
    for form in $forms; do
      echo "inside_${form}_$device $device $form 10000"
      echo "past_${form}_$device $device $form 10001"
    done
  done
  echo "far_statement pld statement 120000"
  echo "far_generic pld generic 200000"
}
cases | recipes
for name in $(cases | cut -d' ' -f1); do design $name; done

for device in pld fpga; do
  out=$([ $device = pld ] && echo pla || echo qdf)
  forms="statement clause machine"
  [ $device = pld ] && forms="$forms generic constant initial library"
  for form in $forms; do
    name=inside_${form}_$device
    synthesize $name
    check "$device: $form of 10,000 levels synthesized (status $status)" \
      '[ $status -eq 0 ] && [ -s $name.$out ] && ! grep -q E484 $name.rpt'
    name=past_${form}_$device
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
for name in far_statement far_generic; do
  synthesize $name
  check "pld: $name (120,000 and 200,000 levels) refused as an error run (status $status)" \
    '[ $status -eq 1 ] && grep -q "(E484) An expression nests more than 10000 levels deep\.$" $name.rpt &&
     [ ! -e $name.pla ] && [ -z "$(ls -a | grep -e "^$name\..*-tmp-")" ]'
done
finish
