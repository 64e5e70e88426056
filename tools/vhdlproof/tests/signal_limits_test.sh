#!/usr/bin/env bash
# vhsyn's limits of size, on both paths, at their edges: a design numbers at
# most 32,768 signals, counting those that synthesis adds (a register's data
# signal), and a PLD netlist holds at most 32,768 node outputs. The largest
# design under each is taken (y <= not a on two ports of 16,384 bits, 32,768
# signals: its PLA read output by output, its netlist proven by berkeley-abc
# against y = not a; 8,191 registers on the K828, 32,765 node outputs), and
# one step past it is refused by an error that names the limit, an error run
# of status 1 that leaves the older output file as it was.
. "${ZYRA_SOURCE_DIR:?}/tests/support/script_lib.sh"
for t in vhsyn mkvif qdif2blif berkeley-abc; do
  require $t
done

# design NAME DEVICE KIND N: y <= not a on N bits (KIND not), or N registers
# q <= d (KIND reg).
design() {
  local name=$1 device=$2 kind=$3 n=$4
  {
    echo "design $name"
    echo "entity $name"
    if [ "$kind" = reg ]; then
      echo "port clk : in bit"
      echo "port d : in bit_vector($((n - 1)) downto 0)"
      echo "port q : out bit_vector($((n - 1)) downto 0)"
    else
      echo "port a : in bit_vector($((n - 1)) downto 0)"
      echo "port y : out bit_vector($((n - 1)) downto 0)"
    fi
    echo "attribute part_name of $name : entity is \"$device\""
    if [ "$device" = K828 ]; then echo "attribute order_code of $name : entity is \"KV2K828-125JC\""; fi
    echo "end $name"
    echo "architecture rtl of $name"
    echo "begin"
    if [ "$kind" = reg ]; then
      printf 'process p (clk)\nclause\nclock clk = %s\nq <= d\nend clause\nend process\n' "'1'"
    else
      echo "y <= not a"
    fi
    echo "end rtl"
  } > $name.recipe
  mkvif $name.recipe $name.vif > /dev/null || bad "$name: mkvif"
}

# taken NAME OUTPUT: vhsyn ends with status 0 and writes the output.
taken() {
  local name=$1 out=$2 status
  vhsyn $name -q > /dev/null 2>&1
  status=$?
  check "$name: taken (status $status)" '[ $status -eq 0 ] && grep -q "No errors" $name.rpt && [ -s $out ]'
}

# refused NAME OUTPUT REGEX: an error run of status 1 whose report holds the
# error matching REGEX; the older output file stays as it was.
refused() {
  local name=$1 out=$2 pattern=$3 status
  echo "older output" > $out
  vhsyn $name -q > /dev/null 2>&1
  status=$?
  check "$name: an error run of status 1 (status $status)" '[ $status -eq 1 ] && grep -q "^vhsyn:  1 error\.$" $name.rpt'
  check "$name: the error names the limit" 'grep -qE "$pattern" $name.rpt'
  check "$name: no abort" '! grep -q "Abort" $name.rpt'
  check "$name: the older output kept" '[ "$(cat $out)" = "older output" ]'
}

# The widest y <= not a: 2 x 16,384 signals; one bit more is 32,770.
design p16384 K828 not 16384
design p16385 K828 not 16385
design f16384 K837 not 16384
design f16385 K837 not 16385
# Registers: each adds its data signal (1 + 3N signals) and on the K828 four
# node outputs (1 + 4N).
design pr8191 K828 reg 8191
design pr8192 K828 reg 8192
design fr10922 K837 reg 10922
design fr10923 K837 reg 10923

taken p16384 p16384.pla
# Every output is the complement of the input of its number, in a section of
# its own (a single row "0 1"), and every bit has its output.
check "p16384: y_i = not a_i for every bit" "awk '
  /^\.ilb/ { input = \$2 } /^\.ob/ { output = \$2 }
  /^[01-]+ [01-]+\$/ { if (input != \"a_\" substr(output, 3) || \$0 != \"0 1\") bad++; else seen[output]++ }
  END { for (i = 0; i < 16384; i++) if (seen[\"y_\" i] != 1) bad++; exit bad != 0 }' p16384.pla"
refused p16385 p16385.pla "\(E160\) The design passes vhsyn's limit of 32768 signals.*'y_1' is signal 32769"

taken f16384 f16384.qdf
python3 - << 'PY'
n = 16384
with open("reference.blif", "w") as f:
    f.write(".model reference\n.inputs %s\n" % " ".join("A_%d" % i for i in range(n)))
    f.write(".outputs %s\n" % " ".join("Y_%d" % i for i in range(n)))
    for i in range(n):
        f.write(".names A_%d Y_%d\n0 1\n" % (i, i))
    f.write(".end\n")
PY
qdif2blif f16384.qdf f16384.blif > /dev/null 2>&1 || bad "f16384: qdif2blif"
check "f16384: the netlist is y = not a" 'berkeley-abc -c "cec f16384.blif reference.blif" 2>&1 | grep -q "Networks are equivalent"'
refused f16385 f16385.qdf "\(E160\) The design passes vhsyn's limit of 32768 signals.*'y_1' is signal 32769"

taken pr8191 pr8191.pla
check "pr8191: every register made" 'grep -q "Created 24574 PLD nodes" pr8191.rpt'
refused pr8192 pr8192.pla "\(E3029\) The design's PLD netlist needs 32769 node outputs, past vhsyn's limit of 32768"
taken fr10922 fr10922.qdf
refused fr10923 fr10923.qdf "\(E160\) The design passes vhsyn's limit of 32768 signals.*'q_1D' is signal 32769"
finish
