#!/usr/bin/env bash
# devplace's command line, the report of the stages it runs, the data files
# it reads and its exit statuses.
. "${ZYRA_SOURCE_DIR:?}/tests/support/script_lib.sh"
fix="$src/plamodel/tests/fixtures"
run() { devplace "$@" >out.txt 2>&1; rc=$?; }
report='$DEVPLACE.RPT'

# The usage text, on the console only, with status 2: no arguments, a first
# word that is an option or a "+" input, an unknown option, a value missing.
cat >usage.txt <<'EOF'


DEVPLACE 1.0 (zyra)
DEVPLACE Runtime Parameters:

Format:   DEVPLACE <Input PLA Filename> [<options>]
Options:
               -OUT  <JEDEC Output Filename>
               -RPT  <Output Report Filename>
               -NOJEDEC    ..suppress JEDEC output
               -SILENT     ..suppress all screen output
Example:
    DEVPLACE testfile.pla -OUT testfile.jed
EOF
for args in "" "-rpt x.rpt comb.pla" "+comb.pla" "comb.pla -bogus" "comb.pla -path"; do
  run $args
  check "usage for '$args' exits 2" '[ $rc -eq 2 ]'
  check "usage for '$args' is the usage text" 'cmp -s out.txt usage.txt'
done
check "no report without a run" '[ ! -e "$report" ] && [ ! -e x.rpt ]'

# A design on our K820: the report of every stage that exists, in order,
# then the end of the run: fitted.
cp "$fix/comb.pla" "$fix/part1.pla" .
run comb.pla -path "$data" -NoJEDEC
check "a fitted run ends with status 0" '[ $rc -eq 0 ]'
heads=$(grep -E "^(READ DESIGN DESCRIPTION|DESIGN HEADER INFORMATION|DESIGN EQUATIONS|DESIGN RULE CHECK|PARTITION LOGIC) " "$report" | cut -c1-26 | tr -s ' ' | paste -sd,)
check "the stages' heads in order" '[ "$heads" = "READ DESIGN DESCRIPTION ,DESIGN HEADER INFORMATION ,DESIGN EQUATIONS ,DESIGN RULE CHECK ,PARTITION LOGIC " ]'
check "the rule check found nothing" 'grep -A1 "^Messages:" "$report" | grep -qx "                 None."'
check "no error" '! grep -q "Error:" "$report"'
check "the console shows the report" 'grep -q "^DESIGN RULE CHECK" out.txt'

drc=$(sed -n '/^DESIGN RULE CHECK/,/^-----/p' "$report")
check "the rule check completes" 'printf "%s\n" "$drc" | grep -qx "Completed Successfully  "'

# The example designs fit our data: the fixtures of the PLA reader that fit
# the device, and the example counter after eqtune.
for f in buried di groups optimized; do
  cp "$fix/$f.pla" .
  run $f.pla -path "$data" -silent -rpt $f.rpt -NoJEDEC
  check "$f fits" '[ $rc -eq 0 ] && grep -A1 "^Messages:" $f.rpt | grep -qx "                 None." && grep -q "^DESIGN SIGNAL PLACEMENT    (" $f.rpt && ! grep -q "Error:" $f.rpt'
done
cp "$src/examples/devplace-basic/counter.pla" .
# Both register forms come out of eqtune's first pass; a later pass keeps one.
eqtune counter.pla -out counter.p1.pla -rpt eqtune.rpt -silent
eqtune counter.p1.pla -pass 2 -out counter.out.pla -rpt eqtune2.rpt -silent
run counter.out.pla -path "$data" -silent -rpt counter.rpt -abel4 -NoJEDEC
check "the example counter fits" '[ $rc -eq 0 ] && grep -q "^DESIGN SIGNAL PLACEMENT    (" counter.rpt && grep -q "Routing signals to Logic Blocks." counter.rpt && ! grep -q "Error:" counter.rpt'
# A run that asks for a JEDEC file writes it after the fit: status 0.
run counter.out.pla -path "$data" -silent -rpt jed.rpt -out counter.jed
check "a JEDEC file asked for ends with status 0" '[ $rc -eq 0 ] && [ -s counter.jed ] && jedcheck.py counter.jed'
check "its report section" 'grep -q "^JEDEC ASSEMBLE             (" jed.rpt && grep -qx "  Information: JEDEC output file '"'"'counter.jed'"'"' created." jed.rpt'
# Under -pin the placement file comes with it (the input's name up to its
# first '.', with ".plc"), named for what it is.
run counter.out.pla -path "$data" -silent -rpt pin.rpt -out counter.jed -pin
check "-pin writes counter.plc" '[ $rc -eq 0 ] && [ -s counter.plc ] && ! grep -q "JEDEC output file .counter.plc" pin.rpt'
check "... and names it a placement file" 'grep -qx "  Information: Placement file '"'"'counter.plc'"'"' created." pin.rpt && grep -qx "  Information: JEDEC output file '"'"'counter.jed'"'"' created." pin.rpt'
# A fuse description without the device: error 30, status 1, no file.
mkdir nophy
cp "$data/pld.opt" "$data/k82x.fit" "$data/k82x.drc" nophy/
sed 's/^\$ K826 /$ K899 /' "$data/k82x.phy" >nophy/k82x.phy
run counter.out.pla -path nophy -silent -rpt nophy.rpt -out nophy.jed
check "a description without the device exits 1" '[ $rc -eq 1 ] && [ ! -e nophy.jed ] && grep -qx "  Error: Input device K826 not supported." nophy.rpt'

# An error of the rule check ends the run after the check's close, with
# status 2 and the summary.
cp "$fix/regs.pla" .
run regs.pla -path "$data" -silent
check "a rule error exits 2" '[ $rc -eq 2 ]'
check "the rule error is reported" 'grep -qx "  Error: '"'"'J'"'"' registered equation not allowed for j\[22\]." "$report"'
check "no stage after the rule check" '! grep -q "^PARTITION LOGIC" "$report" && tail -n 1 "$report" | grep -qx "Errors Detected."'

# The preparation of the fit: its messages in order on a clean run, and the
# statuses of its failures, each with the summary.
sed -n '/^PARTITION LOGIC/,$p' counter.rpt >partition.txt
steps=$(grep -oE "Information: (Checking design is strictly|Initializing Logic|Forming input|Checking for duplicate|Assigning fixed|Separating output logic|Processing banked)" partition.txt | cut -d' ' -f2- | paste -sd,)
check "the preparation's steps in order" '[ "$steps" = "Checking design is strictly,Initializing Logic,Forming input,Checking for duplicate,Forming input,Assigning fixed,Separating output logic,Processing banked" ]'
cat >alllab.pla <<'EOF'
#$ DEVICE K826
#$ NODE_PINS 1 a:2
#$ PINS 1 y
#$ GROUP USELAB_A ALL
.i 1
.o 1
.ilb a
.ob y
.p 1
1 1
.e
EOF
run alllab.pla -path "$data" -silent
check "a USELAB group of all signals exits 1" '[ $rc -eq 1 ] && grep -qx "  Error: Request '"'"'GROUP USELAB_A ALL'"'"' is illegal, specify individual signals." "$report" && tail -n 1 "$report" | grep -qx "Errors Detected."'
cat >presets.pla <<'EOF'
#$ DEVICE K826
#$ NODE_PINS 5 clk:1 a:2 p0:3 p1:4 p2:5
#$ PINS 3 r0 r1 r2
.i 5
.o 9
.ilb clk a p0 p1 p2
.ob r0.d r1.d r2.d r0.c r1.c r2.c r0.ap r1.ap r2.ap
.p 5
1---- 000111000
-1--- 111000000
--1-- 000000100
---1- 000000010
----1 000000001
.e
EOF
run presets.pla -path "$data" -silent
check "too many preset/reset classes exit 2" '[ $rc -eq 2 ] && grep -qx "  Error: Too many different PRESET/RESET combinations required by design." "$report" && tail -n 1 "$report" | grep -qx "Errors Detected."'
# An output of 26 inputs in 13 terms, two more than a LAB receives.
inputs=$(for k in $(seq 0 25); do printf 'i%d ' $k; done)
{
  echo "#\$ DEVICE K826"
  echo "#\$ PINS 27 ${inputs}y:7"
  printf '.i 26\n.o 1\n.ilb %s\n.ob y\n.p 13\n' "$inputs"
  for k in $(seq 0 12); do printf '%s 1\n' "$(printf '%026d' 0 | tr 0 - | sed "s/./1/$((2 * k + 1))" | sed "s/./1/$((2 * k + 2))")"; done
  echo ".e"
} >wide.pla
run wide.pla -path "$data" -silent
check "too many inputs exit 2" '[ $rc -eq 2 ] && grep -q "  Error: Signal y uses too many input signals" "$report" && grep -qx "         Found = 26  ,  Maximum = 24" "$report"'

# Fitting: what does not fit ends with status 1, fixed pins that break a
# LAB's limits with status 2, each with its message.
# Outputs of 16 distinct terms each: eleven are more terms than the K820
# offers; ten on the K826 leave two outputs without a LAB.
pt_design() {  # device outputs
  awk -v dev="$1" -v n="$2" 'BEGIN {
    outs = ""; for (o = 0; o < n; o++) outs = outs " y" o
    print "#$ DEVICE " dev; print "#$ PINS " 8 + n " i0 i1 i2 i3 i4 i5 i6 i7" outs
    print ".i 8"; print ".o " n; print ".ilb i0 i1 i2 i3 i4 i5 i6 i7"; print ".ob" outs; print ".p " 16 * n
    for (o = 0; o < n; o++) for (k = 0; k < 16; k++) {
      v = 16 * o + k; bits = ""
      for (b = 7; b >= 0; b--) bits = bits int(v / 2 ^ b) % 2
      col = ""; for (c = 0; c < n; c++) col = col (c == o ? "1" : "0")
      print bits " " col
    }
    print ".e"
  }'
}
pt_design K820 11 >pt89.pla
run pt89.pla -path "$data" -silent -NoJEDEC
check "too many product terms exit 1" '[ $rc -eq 1 ] && grep -qx "  Error: Too many unique product terms required in design to fit device." "$report" && tail -n 1 "$report" | grep -qx "Errors Detected."'
pt_design K826 10 >pt73.pla
run pt73.pla -path "$data" -silent -NoJEDEC
check "outputs without a LAB exit 1" '[ $rc -eq 1 ] && grep -qx "  Error: Output signal y9 could not be assigned to a Logic Block." "$report" && grep -q "^DESIGN SIGNAL PLACEMENT    (" "$report"'
# Two outputs fixed in LAB A that need 26 inputs, two more than it takes.
inputs=$(seq -s ' ' -f 'i%g' 0 25)
{
  echo "#\$ DEVICE K820"
  echo "#\$ PINS 28 $inputs y:7 z:8"
  printf '.i 26\n.o 2\n.ilb %s\n.ob y z\n.p 26\n' "$inputs"
  awk 'BEGIN { for (k = 0; k < 26; k++) { c = ""; for (i = 0; i < 26; i++) c = c (i == k ? "1" : "-"); print c " " (k < 13 ? "10" : "01") } }'
  echo ".e"
} >fixedwide.pla
run fixedwide.pla -path "$data" -silent -NoJEDEC
check "fixed pins beyond a LAB's inputs exit 2" '[ $rc -eq 2 ] && grep -qx "  Error: Preplaced signals require too many interconnect signals in Logic Block A." "$report" && ! grep -q "^DESIGN SIGNAL PLACEMENT" "$report"'
# A clock whose clock pins (1 and 23) hold other inputs.
printf '%s\n' '#$ DEVICE K820' '#$ PINS 6 a:1 b:23 clk d y z' '.i 4' '.o 3' '.ilb a b clk d' '.ob y.d y.c z' '.p 4' \
  '1-0- 001' '-1-- 001' '---1 100' '--1- 010' '.e' >clock72.pla
run clock72.pla -path "$data" -silent -NoJEDEC
check "a clock without a clock pin exits 1" '[ $rc -eq 1 ] && grep -qx "  Error: Signal clk can not be placed." "$report"'
# COMMAND OPT_INTERCONNECT runs the swaps although every output is placed.
sed 's/^#\$ DEVICE K820/#$ DEVICE K820\n#$ COMMAND OPT_INTERCONNECT/' "$fix/buried.pla" >opt.pla
run opt.pla -path "$data" -silent -NoJEDEC
check "OPT_INTERCONNECT minimizes the interconnect" '[ $rc -eq 0 ] && grep -qx "  Information: Minimizing interconnect between Logic Blocks." "$report" && grep -qE "^Start=[0-9:]+  End=[0-9:]+$" "$report"'
run buried.pla -path "$data" -silent -NoJEDEC
check "without it the swaps do not run" '[ $rc -eq 0 ] && ! grep -q "Minimizing interconnect" "$report"'

# Options in any letter case; -silent keeps the console quiet.
run comb.pla -PATH "$data" -nojedec -SILENT -Rpt upper.rpt
check "options in any case" '[ $rc -eq 0 ] && grep -q "^PARTITION LOGIC" upper.rpt && [ ! -s out.txt ]'
run comb.pla -path "$data" -silent -arpt upper.rpt
check "-arpt appends" '[ $(grep -c "^READ DESIGN DESCRIPTION" upper.rpt) -eq 2 ]'
run comb.pla -path "$data" -silent -pin -dbg1 -zyra -orcad -cupl -plc c.plc -%wclose
check "the other options are accepted" '[ $rc -eq 0 ] && grep -q "^PARTITION LOGIC" "$report"'

# A second input with "+": one design.
cp "$fix/part1.pla" p1.pla
sed 's/K999/K820/' "$fix/part2.pla" >p2.pla
run p1.pla +p2.pla -path "$data" -silent
check "two inputs" '[ $rc -eq 0 ] && grep -q "^Input File(s): p1.pla +p2.pla" "$report"'

# A missing input: the error, status 2, no rule check.
run nothere.pla -path "$data"
check "missing input exits 2" '[ $rc -eq 2 ]'
check "missing input is named" 'grep -qxF "  Error: Can not open file nothere.pla." out.txt'
check "missing input stops before the rule check" '! grep -q "^DESIGN RULE CHECK" "$report"'

# A device of pld.opt that our 82x data do not know: error 30 from k82x.fit.
sed 's/K820/K810/' comb.pla >k810.pla
run k810.pla -path "$data" -silent
check "a device without logic blocks exits 2" '[ $rc -eq 2 ]'
check "it is not supported" 'grep -qx "  Error: Input device K810 not supported." "$report"'
check "the run ends with the summary" 'tail -n 1 "$report" | grep -qx "Errors Detected."'

# The rules file missing from the data directory.
mkdir nodrc
cp "$data/pld.opt" "$data/k82x.fit" nodrc/
run comb.pla -path nodrc -silent
check "no k82x.drc exits 2" '[ $rc -eq 2 ]'
check "no k82x.drc is named" 'grep -qF "  Error: Can not open file nodrc/k82x.drc." "$report" && grep -qx "  Error: Input device K820 not supported." "$report"'

# A damaged k82x.fit is refused.
mkdir damaged
cp "$data/pld.opt" "$data/k82x.drc" damaged/
sed 's/! MCELLPOS 16/! MCELLPOS 15/' "$data/k82x.fit" >damaged/k82x.fit
run comb.pla -path damaged -silent
check "a damaged k82x.fit exits 2" '[ $rc -eq 2 ]'
check "a damaged k82x.fit is named" 'grep -q "Internal Error: Exceeded Array Bounds: k82x.fit MCELLPOS, max = 16" "$report"'
# A number of it beyond the int range (an entry of the K826's first product-term
# window), which atoi read as some other number: refused with its line.
line=$(awk '/^\$DEVICE K826 /{d=1} d && /^! PT_ARRAY 0$/{print NR + 1; exit}' "$data/k82x.fit")
sed "${line}s/^   16 0 1 /   16 0 99999999999999999999 /" "$data/k82x.fit" >damaged/k82x.fit
run counter.out.pla -path damaged -silent -NoJEDEC
check "a damaged number exits 2" '[ $rc -eq 2 ]'
check "a damaged number is named with its line" 'grep -qx "  Internal Error: Bad number .99999999999999999999. in damaged/k82x.fit line $line, keyword PT_ARRAY." "$report"'
# The value it left out of range was refused with a second, misleading error.
line=$(grep -n "IREG_NODES 8 107 108" "$data/k82x.fit" | head -1 | cut -d: -f1)
sed "${line}s/ 108 / 1x8 /" "$data/k82x.fit" >damaged/k82x.fit
run counter.out.pla -path damaged -silent -NoJEDEC
check "a damaged node number is one error" '[ $rc -eq 2 ] && grep -q "Bad number .1x8." "$report" && ! grep -q "Exceeded Array Bounds" "$report"'

# The -abel4 end of the report: the fit state, or nothing under -abel_try.
separator=$(printf "%076d" 0 | tr 0 -)
run comb.pla -path "$data" -silent -abel4
check "-abel4 says fit, with the pins" '[ "$(tail -n 3 "$report")" = "$separator
\$DEVICE K820 fit 
\$PINS 4 a:2 b:3 y:20 z:21 " ]'
run regs.pla -path "$data" -silent -abel4
check "-abel4 says untried" '[ "$(tail -n 2 "$report")" = "$separator
\$DEVICE K820 untried " ]'
run regs.pla -path "$data" -silent -abel4 -abel_try
check "-abel_try leaves the state out" '[ "$(tail -n 1 "$report")" = "$separator" ]'

# File names that a PLA file gives stay beside the first input.
mkdir sub
sed 's/^#\$ MODULE comb.vhd/#$ JEDECFILE ..\/..\/elsewhere\/comb.jed/' comb.pla >sub/named.pla
run sub/named.pla -path "$data" -silent
check "JEDECFILE beside the input" 'grep -qx "JedecFile    : sub/comb.jed" "$report"'
# A JEDECFILE that names no file is refused (it wrote none and exited 0).
for name in .. . sub/; do
  sed "s|^#\$ MODULE comb.vhd|#\$ JEDECFILE $name|" comb.pla >sub/named.pla
  run sub/named.pla -path "$data" -silent
  check "JEDECFILE $name is refused" '[ $rc -eq 2 ] && grep -qxF "  Error: JEDECFILE $name does not name a file." "$report"'
done

# A JEDEC file that is a file of the run (an input, the report, the
# placement file written or read back), by its name or through a link, is
# refused before anything is written: the fuse map replaced the design, the
# report, or (under -pin) left no JEDEC file at all.
sed 's/^#\$ MODULE comb.vhd/#$ JEDECFILE self.pla/' comb.pla >sub/self.pla
cp sub/self.pla self.copy
ln -s comb.pla link.pla
for c in "sub/self.pla:sub/self.pla:" "comb.pla:link.pla:-out link.pla" "comb.pla:x.rpt:-out x.rpt -rpt x.rpt" \
  "comb.pla:comb.plc:-out comb.plc -pin" "comb.pla:p.lst:-out p.lst -plc p.lst -orcad"; do
  input=${c%%:*} rest=${c#*:}
  name=${rest%%:*} opts=${rest#*:}
  cp comb.pla comb.keep
  run "$input" -path "$data" -silent $opts
  rpt=$report
  case "$opts" in *"-rpt x.rpt"*) rpt=x.rpt ;; esac
  check "JEDEC file $name ($opts) is refused" '[ $rc -eq 2 ] && grep -q "^  Error: JEDEC file $name is the same file as " "$rpt"'
  check "... and the input stays" 'cmp -s comb.pla comb.keep && cmp -s sub/self.pla self.copy'
done
check "... and no placement file was written" '[ ! -e comb.plc ] && [ ! -e p.lst ]'
rm link.pla

# A pin label that names no pin: with PACKAGE set (as vhsyn writes it) a
# label the package's table does not hold; without a table a label that is
# no whole pin number ("7x" must not be read as pin 7, nor "1e3" as pin 1;
# "A1", "0", "-1" or nothing after the colon). A node label is a whole node
# number, table or not ("50x" must not be read as node 50). Both programs
# warn that the placement is removed, naming the label, and float the signal.
for c in a:KV2K820-83JC:07 a:KV2K820-83JC:7x a:KV2K820-83JC:2.0 a:KV2K820-83JC:C9 a::7x a::1e3 a::A1 a::0 a::-1 a:: \
  n1:KV2K820-83JC:50x n1::50x n1::1e3 n1::A1 n1::0 n1::-1 n1::; do
  signal=${c%%:*} c=${c#*:}
  package=${c%%:*} label=${c#*:}
  design=comb placed=" a:2 " kind=pin
  [ "$signal" = n1 ] && design=buried placed=" n1:50 " kind=node
  module="#\$ MODULE $design.vhd"
  [ -n "$package" ] && module="#\$ PACKAGE $package"
  sed -e "s/^#\$ MODULE $design.vhd/$module/" -e "s/$placed/ $signal:$label /" $design.pla >label.pla
  want="  Warning: Removing user placement and forcing signal $signal[$label] to float."
  run label.pla -path "$data" -silent -NoJEDEC -rpt label.rpt
  check "devplace: $kind label '$label' ${package:-without a table} names no $kind" '[ $rc -eq 0 ] && grep -qxF "$want" label.rpt'
  eqtune label.pla -out label.out.pla -rpt label.eq.rpt -path "$data" -silent
  check "eqtune: $kind label '$label' ${package:-without a table} names no $kind" 'grep -qxF "$want" label.eq.rpt'
done
sed -e "s/^#\$ MODULE comb.vhd/#\$ PACKAGE KV2K820-83GC/" -e "s/ a:2  b:3  y:20  z-:21 / a:A2 b:A3 y:C6 z-:C7 /" comb.pla >label.pla
run label.pla -path "$data" -silent -NoJEDEC -rpt label.rpt
check "labels of the table place the signals without a warning" '[ $rc -eq 0 ] && ! grep -q "Warning:" label.rpt && grep -q "^  *A2  *: *a" label.rpt'
# A label naming a pin that another signal holds is refused by both
# programs (devplace floated the second name and called the two merged in
# the fuse file).
sed "s/ b:3 / b:2 /" comb.pla >label.pla
want="  Error: Signal a[2] has been declared with the same placement as b."
run label.pla -path "$data" -silent -out taken.jed -rpt label.rpt
check "devplace: a pin another signal holds is refused" '[ $rc -eq 2 ] && grep -qxF "$want" label.rpt && [ ! -e taken.jed ]'
eqtune label.pla -out label.out.pla -rpt label.eq.rpt -path "$data" -silent
check "eqtune: a pin another signal holds is refused" '[ $? -ne 0 ] && grep -qxF "$want" label.eq.rpt'

# A damaged row count in the fuse description (PT * 1000000 would write a
# 50 MB JEDEC file): a row that passes the section's fuse count is refused,
# naming the line, and no JEDEC file is written (the file size limit stops a
# writer that would not end).
mkdir -p phy
cp "$data/k82x.fit" "$data/k82x.drc" "$data/pld.opt" phy/
line=$(awk '/^\$ K820/ { s = 1 } s && /: PT \* 1 -> BANK/ { print NR; exit }' "$data/k82x.phy")
for count in 1000000 2147483647; do
  sed "${line}s/PT \* 1 /PT * $count /" "$data/k82x.phy" >phy/k82x.phy
  rm -f phy.jed
  (ulimit -f 2000; devplace comb.pla -path phy -silent -out phy.jed -rpt phy.rpt >/dev/null 2>&1); rc=$?
  check "PT * $count in the fuse description is refused" '[ $rc -eq 1 ] && [ ! -e phy.jed ] && grep -q "^  Internal Error: Exceeded Array Bounds: phy/k82x.phy line $line, fuse [0-9]*, max = 9543$" phy.rpt'
done

# A file cut after its output list (no rows, no ".e") is not a design whose
# outputs are the constant 0: both programs refuse it.
head -n 10 comb.pla >cut.pla
run cut.pla -path "$data" -silent -NoJEDEC -rpt cut.rpt
check "devplace: a file cut after .ob is refused" '[ $rc -eq 2 ] && grep -qx "  Error: Unexpected End-Of-File while reading cut.pla." cut.rpt'
eqtune cut.pla -out cut.out.pla -rpt cut.eq.rpt -path "$data" -silent
check "eqtune: a file cut after .ob is refused" '[ $? -ne 0 ] && grep -qx "  Error: Unexpected End-Of-File while reading cut.pla." cut.eq.rpt'
# A fixed signal named on a second pin by the placement file is the same
# damage as a floating one placed twice (it was "not in design", status 0).
printf '#$ PINS 2 a:2 a:5\n' >twice.plc
run comb.pla -path "$data" -silent -NoJEDEC -rpt twice.rpt -pin -plc twice.plc
check "a fixed signal placed twice is refused" '[ $rc -eq 2 ] && grep -qx "  Error: Signal a placed more than once in twice.plc." twice.rpt'
# A label of 0 or below names no pin or node: the signal floats, with the
# warning that the PLA file's own lists give.
printf '#$ PINS 2 a:-1 b:0\n' >zero.plc
run comb.pla -path "$data" -silent -NoJEDEC -rpt zero.rpt -pin -plc zero.plc
check "placement labels -1 and 0 float their signals with a warning" '[ $rc -eq 0 ] &&
  grep -qxF "  Warning: Removing user placement and forcing signal a[-1] to float." zero.rpt &&
  grep -qxF "  Warning: Removing user placement and forcing signal b[0] to float." zero.rpt'
# The listing of a design with input registers holds their nodes where the
# fit put them, though their logic goes with their pins: read back, they
# float again as they did in the fit that wrote it, though the rule check
# drops them as unused inputs while their list still holds them. Three
# read-backs write the first fit's fuse map and listing.
cp "$src/fitter/tests/input_register_nodes_k827.pla" ireg.pla
fuses() { sed -n '/\x02/,$p' "$1"; }
run ireg.pla -path "$data" -silent -rpt ireg0.rpt -out ireg0.jed -pin
check "input register nodes: the first fit lists them" '[ $rc -eq 0 ] && grep -q " a1:221 b1:222 " ireg.plc'
cp ireg.plc ireg.first
for k in 1 2 3; do
  run ireg.pla -path "$data" -silent -rpt ireg$k.rpt -out ireg$k.jed -pin
  check "input register nodes: read-back $k writes the same fuses and listing, no warning" '[ $rc -eq 0 ] &&
    [ "$(fuses ireg$k.jed)" = "$(fuses ireg0.jed)" ] && cmp -s ireg.plc ireg.first && ! grep -q "Warning:" ireg$k.rpt'
done
# An input named twice in one .ilb (also as "a" and "A", names being compared
# without regard to case): its literals in one row are ambiguous, and a term
# could pass for a copy of another and be dropped (a wrong fuse map, status
# 0). Both programs refuse the file and name the input.
for second in a A; do
  printf '#$ DEVICE K820\n#$ PINS 5 a b c d y\n.i 4\n.o 1\n.ilb a b c %s\n.ob y\n.p 2\n100- 1\n1-01 1\n.e\n' $second >dup.pla
  want="  Error: Signal $second.PIN defined more than once on ILB line."
  rm -f dup.jed dup.out.pla
  run dup.pla -path "$data" -silent -out dup.jed -rpt dup.rpt
  check "devplace: input a named twice (as $second) is refused" '[ $rc -eq 2 ] && grep -qxF "$want" dup.rpt && [ ! -e dup.jed ]'
  eqtune dup.pla -out dup.out.pla -rpt dup.eq.rpt -path "$data" -silent
  check "eqtune: input a named twice (as $second) is refused" '[ $? -ne 0 ] && grep -qxF "$want" dup.eq.rpt && [ ! -e dup.out.pla ]'
done
# A GROUP kind that is no kind (damaged) is named; the kinds vhsyn writes for
# other devices are still passed over without a word.
sed 's/^#\$ MODULE comb.vhd/#$ GROUP MCELX 1 y\n#$ GROUP DIVIDEOR 1 y/' comb.pla >kind.pla
run kind.pla -path "$data" -silent -NoJEDEC -rpt kind.rpt
check "an unknown GROUP kind is warned about" '[ $rc -eq 0 ] && grep -qx "  Warning: Unrecognized Global Data Keyword = GROUP MCELX." kind.rpt && [ "$(grep -c Warning: kind.rpt)" -eq 1 ]'

# A report that cannot be opened: the error on the console, status 2.
run comb.pla -path "$data" -rpt nodir/x.rpt
check "no report file exits 2" '[ $rc -eq 2 ] && grep -q "Can not open file nodir/x.rpt" out.txt'
check "... with no error that blames the design" '! grep -q "PLA data array not found" out.txt'
eqtune comb.pla -out x.pla -rpt nodir/x.rpt -path "$data" >out.txt 2>&1
check "eqtune: no report file, and no error that blames the design" 'grep -q "Can not open file nodir/x.rpt" out.txt && ! grep -q "PLA data array not found" out.txt'

# Two registers fixed in logic block A, one with a preset and one with a
# reset: the block's one preset and one reset term cannot serve both. The
# run stops before partitioning and says why (it stopped without a word).
cat >banks.pla <<'EOF'
#$ DEVICE k826
#$ PINS 5 clk:1 rst:2 a:3 q1:7 q2:8
.i 3
.o 6
.ilb clk rst a
.ob q1.D q1.C q1.AP q2.D q2.C q2.AR
.p 3
--1 100100
1-- 010010
-1- 001001
.e
EOF
run banks.pla -path "$data" -NoJEDEC
check "conflicting banks exit 2" '[ $rc -eq 2 ]'
check "conflicting banks: the reason in the report" \
  'grep -qx "  Error: Preplaced signals use too many register AP/AR signals in Logic Block A." "$report"'
check "conflicting banks: the reason on the console" 'grep -q "too many register AP/AR signals in Logic Block A" out.txt'
check "conflicting banks: the run ends with errors" '[ "$(tail -n 1 "$report")" = "Errors Detected." ]'

finish
