#!/usr/bin/env bash
# limits_test.sh: values outside their range and sizes past a limit, the
# table limits.table through both paths by pathproof (each refusal an error
# run naming its object or the limit, each legal form beside it proven);
# then expressions nested past vhsyn's limit of 10,000 levels, too large for
# a table: refused with E484 on both paths (in a statement, in a clocked
# clause's branch and in a state machine's condition, and at the 120,000
# levels that once ended vhsyn on its stack), and one just inside the limit
# synthesized, all on a stack of 8 MB.
. "${ZYRA_SOURCE_DIR:?}/tests/support/script_lib.sh"
for t in vhsyn eqtune devplace mkvif vifdump ghdl yosys berkeley-abc chainrun qdifrun qdfregproof vhdlproof.py \
  fuseproof placec jeddecode qdif2blif pathproof python3; do
  require $t
done
(ulimit -t 3000; exec pathproof "$src/tools/vhdlproof/tests/limits.table")
status=$?
check "pathproof: every case refused or proven on both paths (status $status)" '[ $status -eq 0 ]'

# deep NAME DEVICE FORM LEVELS: the recipe NAME.recipe whose one statement
# nests FORM (a NOT around a NOT, ...) LEVELS times.
deep() {
  python3 - "$@" > "$1.recipe" << 'EOF'
import sys
name, device, form, n = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
nots = lambda x: "not (" * n + x + ")" * n
part = {"pld": 'attribute part_name of %s : entity is "K828"\nattribute order_code of %s : entity is "KV2K828-125JC"',
        "fpga": 'attribute part_name of %s : entity is "K837"'}[device].replace("%s", name)
body = {"statement": "y <= " + nots("a"),
        "clause": "process p (clk, a)\nclause\nbranch %s = '1'\ny <= '0'\nclock clk = '1'\ny <= b\nend clause\n"
                  "end process" % nots("a"),
        "machine": "process p (clk)\nclause\nclock clk = '1'\nmachine s\nstate s0\ngoto s1 when %s = '1'\n"
                   "state s1\ngoto s0\nend machine\nend clause\nend process\ny <= tobit(s = s1)" % nots("a")}[form]
print("design %s\nentity %s\nport a, b, clk : in bit\nport y : out bit\n%s\nend %s\narchitecture rtl of %s\n"
      "type st is (s0, s1)\nsignal s : st\ntype b2b is array (boolean) of bit\nconstant tobit : b2b := ('0', '1')\n"
      "begin\n%s\nend rtl" % (name, name, part, name, name, body))
EOF
  # mkvif itself recurses over the expression it writes.
  (ulimit -s unlimited 2> /dev/null || ulimit -s hard; exec mkvif "$1.recipe" "$1.vif") > /dev/null
}

for device in pld fpga; do
  out=$([ $device = pld ] && echo pla || echo qdf)
  # 10,000 levels (a leaf under 9,999 NOTs): synthesized.
  deep inside_$device $device statement 9999
  (ulimit -s 8192; exec vhsyn inside_$device -q) > /dev/null 2>&1
  status=$?
  check "$device: 10,000 levels synthesized (status $status)" \
    '[ $status -eq 0 ] && [ -s inside_$device.$out ] && ! grep -q E484 inside_$device.rpt'
  for case in "statement 10000" "statement 120000" "clause 10000" "machine 10000"; do
    name=deep_${case// /_}_$device
    deep $name $device $case
    (ulimit -s 8192; exec vhsyn $name -q) > /dev/null 2>&1
    status=$?
    check "$device: $case NOTs refused as an error run (status $status)" \
      '[ $status -eq 1 ] && grep -q "(E484) An expression nests more than 10000 levels deep\.$" $name.rpt &&
       grep -q "^vhsyn:  1 error\.$" $name.rpt && [ ! -e $name.$out ]'
  done
done
finish
