#!/usr/bin/env bash
# Every device code of vhsyn's table, by every name a design may give, on
# one small design (y and z logic, q a register): each either writes its
# output and the output is read back and proven, or ends with its refusal.
# - PLDs (codes 2-10, 21, 22) and the part that only devices.dat describes
#   (23): the PLA proven equal to the design by berkeley-abc (placec);
# - the 82x devices (16-18, 20), with the order code of each package: eqtune
#   reads the PLA, and vhsyn's and eqtune's PLA are proven;
# - the FPGA devices (24-49): the netlist read back by qdif2blif and proven
#   against ghdl's reading of the design (qdfregproof), by each name and by an
#   order code of each package letter;
# - no data (13-15, 19 and the "I" variants): E1803; the generic chip (12):
#   its fatal message.
. "${ZYRA_SOURCE_DIR:?}/tests/support/script_lib.sh"
require vhsyn
require mkvif
require eqtune
require placec
require qdif2blif
require qdfregproof

# design FILE PART [ORDER_CODE [PIN:LABEL...]]: FILE.vif naming the part.
design() {
  local file=$1 part=$2 order=${3:-}
  shift $(($# < 3 ? $# : 3))
  {
    echo "design $file"
    echo "entity top"
    echo "port clk, a, b, c : in bit"
    echo "port y, z, q : out bit"
    echo "attribute part_name of top : entity is \"$part\""
    [ -n "$order" ] && echo "attribute order_code of top : entity is \"$order\""
    pins "$@"
    echo "end top"
    echo "architecture rtl of top"
    echo "begin"
    echo "process p (clk)"
    echo "clause"
    echo "clock clk = '1'"
    echo "q <= a xor b"
    echo "end clause"
    echo "end process"
    echo "y <= (a and b) or c"
    echo "z <= a xor c"
    echo "end rtl"
  } > "$file.recipe"
  mkvif "$file.recipe" "$file.vif" > /dev/null 2>&1 || bad "mkvif $file"
}
cat > expected.pla <<'P'
#$ NODE_PINS 7 clk a b c y z q
.i 3
.o 2
.ilb a b c
.ob y z
.p 4
11- 10
--1 10
1-0 01
0-1 01
.e
.i 2
.o 1
.ilb a b
.ob q.d
.p 2
10 1
01 1
.e
.i 1
.o 1
.ilb clk
.ob q.c
.p 1
1 1
.e
P
: > jobs

# ---- PLDs and the part of devices.dat alone ----
for part in K77Q65 K77QP65 K165 K165_clk K885 K888 K888_clk K899 K899A K899S K880 K703 K704 K16V8D; do
  f=$(echo "p_$part" | tr A-Z a-z)
  design "$f" "$part"
  vhsyn "$f" -q > /dev/null 2>&1; status=$?
  check "$part: status 0 and a PLA (got $status)" '[ $status -eq 0 ] && grep -qi "^#\$ DEVICE " $f.pla'
  # pla2blif models eqtune, which knows only the devices of pld.opt: the
  # equations are read without the device line.
  grep -v '^#\$ DEVICE ' "$f.pla" > "$f.nodev.pla"
  printf '%s\t%s\t%s\n' "$part" "$f.nodev.pla" expected.pla >> jobs
done

# ---- the 82x devices, by each package's order code ----
for order in KV2K826-143JC KV2K826-66JC KV2K820-83JC KV2K820-83GC KV2K827-100JC KV2K827-125JC \
             KV2K828-125JC KV2K828-66JC; do
  part=${order:3:4}
  f=$(echo "c_$order" | tr A-Z- a-z_)
  design "$f" "$part" "$order"
  vhsyn "$f" -q > /dev/null 2>&1; status=$?
  check "$order: status 0 and a PLA for the package (got $status)" \
    '[ $status -eq 0 ] && grep -qx "#\$ PACKAGE $order" $f.pla'
  eqtune "$f.pla" -out "$f.eq.pla" -path "$VANTREL_DIR/bin" -rpt "$f.eq.rpt" -silent > /dev/null 2>&1; status=$?
  check "$order: eqtune reads the PLA (status $status)" '[ $status -eq 0 ] && grep -q "Error Count = 0 " $f.eq.rpt'
  printf '%s\t%s\t%s\n' "$order" "$f.pla" expected.pla "$order-eqtune" "-r $f.eq.pla" expected.pla >> jobs
done
# Pins by the labels of the grid package: vhsyn finds them in devices.dat,
# eqtune in pld.opt.
design c_labels K820 KV2K820-83GC clk:A1 a:A2 b:A3 c:A4 y:A7 z:B1 q:G3
vhsyn c_labels -q > /dev/null 2>&1; status=$?
check "K820 grid labels: status $status" '[ $status -eq 0 ] && grep -q "clk:A1 .* q:G3" c_labels.pla'
eqtune c_labels.pla -out c_labels.eq.pla -path "$VANTREL_DIR/bin" -silent > /dev/null 2>&1
check "K820 grid labels: eqtune keeps the pins" 'grep -q "^#VNT PINS 7 .*clk:A1 .*q:G3" c_labels.eq.pla'
design c_nolabel K820 KV2K820-83GC clk:H1
vhsyn c_nolabel -q > /dev/null 2>&1; status=$?
check "K820: a label the package lacks: E435 (status $status)" '[ $status -ne 0 ] && grep -q "(E435)" c_nolabel.rpt'

# ---- no data: E1803; the generic chip ----
for part in K896 K897 K898 K829 K826I K827I K828I K829I K820I; do
  f=$(echo "n_$part" | tr A-Z a-z)
  design "$f" "$part"
  vhsyn "$f" -q > out.txt 2>&1; status=$?
  check "$part: E1803 (status $status)" \
    '[ $status -eq 255 ] && grep -q "Abort: *(E1803) Can.t find section .$part. in devices.dat\." $f.rpt && [ ! -e $f.pla ]'
done
design n_generic generic_chip
vhsyn n_generic -q > out.txt 2>&1; status=$?
check "generic_chip: its end (status $status)" \
  '[ $status -eq 255 ] && grep -q "dev_generic is going away \.\.\." n_generic.rpt && [ ! -e n_generic.pla ]'

# ---- the FPGA devices ----
# The order codes of a section of devices.dat, the first of each package letter.
orders() {
  awk -v s="#section $1" '$0 == s { on = 1; next } /^#end / { on = 0 }
    on && /^begin ordercode/ { list = 1; next } on && /^end ordercode/ { list = 0 }
    on && list { l = substr($1, index($1, "-") + 2, 1); if (!(l in seen)) { seen[l] = 1; print toupper($1) } }' \
    "$src/data/devices.dat"
}
qdfs=() proofs=() same=()
for entry in 24:K836 25:K836P 25:K836A 26:K837 27:K837P 27:K837A 28:K838 29:K838A 30:K839 31:K839A \
             32:K830P 32:K830A 33:K831P 33:K831A 34:K832P 34:K832A 35:K833P 35:K833A 36:K8836A 37:K8837A \
             38:K8838A 39:K8839A 40:K8830A 41:K8831A 42:K8832P 42:K8832A 43:K8833P 43:K8833A 44:K83550 \
             45:K83552 46:K83554 47:K883550 48:K883552 49:K883554; do
  code=${entry%%:*} part=${entry#*:}
  lower=$(echo "$part" | tr A-Z a-z)
  f=f_$lower
  design "$f" "$part"
  vhsyn "$f" -q > /dev/null 2>&1; status=$?
  check "$part (code $code): status 0 and a netlist (got $status)" '[ $status -eq 0 ] && [ -s $f.qdf ]'
  qdfs+=("$f.qdf" "$f.blif")
  if [ -z "${first[$code]:-}" ]; then
    first[$code]=$f
    proofs+=("$f.vif" "$f.blif" "w_$f")
  else
    same+=("$f:${first[$code]}")
  fi
  # Each package letter of the part, by an order code of it.
  for order in $(orders "$lower"); do
    g=$(echo "o_$order" | tr A-Z- a-z_)
    design "$g" "$part" "$order"
    vhsyn "$g" -q > /dev/null 2>&1; status=$?
    check "$part $order: status 0 and a netlist (got $status)" '[ $status -eq 0 ] && [ -s $g.qdf ] && ! grep -q "W1324" $g.rpt'
    qdfs+=("$g.qdf" "$g.blif")
    same+=("$g:${first[$code]}")
  done
done
check "the FPGA orders are read from devices.dat (${#same[@]})" '[ ${#same[@]} -ge 90 ]'
qdif2blif "${qdfs[@]}" > qdif2blif.txt 2>&1; status=$?
check "qdif2blif reads every netlist (status $status)" '[ $status -eq 0 ]'
# One proof per code; the other names and packages of the code give the
# same netlist (but for the model's name).
proven=0
while read -r work verdict; do
  check "${work%:} proven against the design: $verdict" '[ "$verdict" = equivalent ]'
  proven=$((proven + 1))
done < <(qdfregproof "${proofs[@]}" 2>&1)
check "a proof for each of the 26 FPGA codes ($proven)" '[ $proven -eq 26 ] && [ ${#proofs[@]} -eq 78 ]'
for pair in "${same[@]}"; do
  check "${pair%%:*}: the netlist of ${pair#*:}" 'cmp -s <(tail -n +2 ${pair%%:*}.blif) <(tail -n +2 ${pair#*:}.blif)'
done
# Pins by label on the ceramic package: a clock pin and a high-drive pin.
design f_labels K837 KV2K837-1GC clk:A6 a:B6 y:C2
vhsyn f_labels -q > /dev/null 2>&1; status=$?
check "K837 cg68 labels: status $status" '[ $status -eq 0 ]'
check "K837 cg68 labels: the clock pad on A6" 'grep -qx "	gate CLK_CKPAD master TGCKCELL cell A6 end" f_labels.qdf'
check "K837 cg68 labels: the high-drive input on B6" 'grep -qx "	gate A_INPAD master TGINCELL cell B6 end" f_labels.qdf'
design f_unknown K837 KV2K837-1QC
vhsyn f_unknown -q > /dev/null 2>&1; status=$?
check "K837: an order code the part does not list: E1820 (status $status)" \
  '[ $status -ne 0 ] && grep -q "(E1820)" f_unknown.rpt && [ ! -e f_unknown.qdf ]'

proven=0
while read -r stem verdict; do
  check "$stem: PLA proven ($verdict)" '[ "$verdict" = equivalent ]'
  proven=$((proven + 1))
done < <(placec --batch jobs --path "$VANTREL_DIR/bin")
check "every PLA proven ($proven)" '[ $proven -eq $(wc -l < jobs) ] && [ $proven -eq 30 ]'
finish
