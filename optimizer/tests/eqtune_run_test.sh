#!/usr/bin/env bash
# eqtune's command line, report, output file and exit statuses.
. "$ZYRA_SOURCE_DIR/tests/support/script_lib.sh"
fix="$src/optimizer/tests/fixtures"

# Runs eqtune, keeping its console text and status.
run() { eqtune "$@" >out.txt 2>&1; rc=$?; }

# The usage text: no arguments, a first word that is an option or a "+"
# input, an unknown option anywhere, a value missing at the end, a pass
# number below 1.
for args in "" "-out o.pla" "+a.pla" "x.pla -bogus" "x.pla -out" "x.pla -pass 0" "x.pla -pass two"; do
  run $args
  check "usage for '$args' exits 2" '[ $rc -eq 2 ]'
  check "usage for '$args' shows the parameters" 'grep -q "^EQTUNE Runtime Parameters:" out.txt'
  check "usage for '$args' shows the format" 'grep -qF "Format:   EQTUNE <Input PLA file(s)> [<options>]" out.txt'
done
check "no report without a run" '[ ! -e "\$OPTIMIZ.RPT" ]'
run
check "usage text starts with two line ends, the banner and the parameters" \
  '[ "$(head -n 4 out.txt | tr "\n" "|")" = "||EQTUNE 1.0 (zyra)|EQTUNE Runtime Parameters:|" ]'

# A missing input: the error, no usage text, status 2.
run nothere.pla -path "$data"
check "missing input exits 2" '[ $rc -eq 2 ]'
check "missing input is named" 'grep -qxF "  Error: Can not open file nothere.pla." out.txt'
check "missing input shows no usage" '! grep -q "Runtime Parameters" out.txt'

# One input and -out: a #VNT file, the default report, status 0.
cp "$fix/alu.pla" in.pla
run in.pla -out o.pla -path "$data"
check "plain run exits 0" '[ $rc -eq 0 ]'
check "output is a #VNT PLA" 'grep -q "^#VNT DEVICE K810" o.pla && grep -q "^\.ilb " o.pla'
check "report ends Completed Successfully" 'tail -n 2 "\$OPTIMIZ.RPT" | grep -q "^Completed Successfully"'
check "input is left alone" 'cmp -s in.pla "$fix/alu.pla"'
check "no temporary file is left" '[ -z "$(ls | grep -v -e "^in.pla$" -e "^o.pla$" -e "^out.txt$" -e "^\$OPTIMIZ.RPT$")" ]'

# The options that are accepted without effect, the window's among them.
run in.pla -out o4.pla -path "$data" -silent -rpt o4.rpt -pin -abel_try -%wclose -%wexit -zyra
check "accepted options run" '[ $rc -eq 0 ] && [ -s o4.pla ]'

# Two inputs: one design with the outputs of both.
cp "$fix/parta.pla" "$fix/partb.pla" .
run parta.pla +partb.pla -out both.pla -path "$data" -rpt both.rpt
check "two inputs exit 0" '[ $rc -eq 0 ]'
check "two inputs list both outputs" 'grep -q "^\.ob .*u" both.pla && grep -q "^\.ob .*v" both.pla'
check "-rpt names the report" 'grep -q "^Input File(s): parta.pla +partb.pla" both.rpt'

# Without -out the first input is rewritten.
cp "$fix/parta.pla" self.pla
run self.pla -path "$data" -silent -rpt self.rpt
check "rewrite exits 0" '[ $rc -eq 0 ]'
check "the input became the output" 'grep -q "^#VNT" self.pla'
check "-silent keeps the console quiet" '[ ! -s out.txt ]'

# -arpt appends to the report.
run in.pla -out o2.pla -path "$data" -arpt both.rpt
check "-arpt appends" '[ "$(grep -c "^Input File(s)" both.rpt)" -eq 2 ]'

# An unknown device: status 2, the input untouched, no output file.
cp "$fix/alu.pla" dev.pla
run dev.pla -dev K999 -path "$data" -rpt dev.rpt
check "unknown device exits 2" '[ $rc -eq 2 ]'
check "unknown device is reported" 'grep -q "Input device K999 not supported" dev.rpt'
check "unknown device leaves the input" 'cmp -s dev.pla "$fix/alu.pla"'
run dev.pla -dev K999 -out never.pla -path "$data" -rpt dev.rpt
check "unknown device writes no output" '[ ! -e never.pla ] && [ -z "$(ls | grep -e "^never" -e "^dev.pla\.")" ]'

# The writer counts an error (only an output enable, which it drops, so no
# output is left): status 2, the input rewritten by default stays as it was,
# and the temporary file is gone.
mkdir oe && printf '#$ DEVICE K810\n#$ NODE_PINS 2 a:2 y:12\n.i 1\n.o 1\n.ilb a.pin\n.ob y.oe\n.phase 1\n.type f\n.p 1\n1 1\n.e\n' > oe/oe.pla
cp oe/oe.pla oe.keep
run oe/oe.pla -path "$data" -rpt oe.rpt
check "writer error exits 2" '[ $rc -eq 2 ] && grep -q "Zero output equations detected." oe.rpt'
check "writer error keeps the input" 'cmp -s oe/oe.pla oe.keep && [ "$(ls oe)" = "oe.pla" ]'

# An output that cannot be created: error, status 2.
run in.pla -out nodir/o.pla -path "$data" -rpt nodir.rpt
check "unwritable output exits 2" '[ $rc -eq 2 ]'
check "unwritable output is named" 'grep -qF "Can not open file nodir/o.pla." nodir.rpt'
check "unwritable output: no output equations either" \
  'grep -A1 -F "Can not open file nodir/o.pla." nodir.rpt | grep -qxF "  Error: Zero output equations detected." && grep -q "Error Count = 2 " nodir.rpt'

# A report that cannot be opened: status 2, nothing written.
run in.pla -out r.pla -path "$data" -rpt nodir/x.rpt
check "unopenable report exits 2" '[ $rc -eq 2 ] && [ ! -e r.pla ]'

# A later pass: status 0 (no step asks for another minimization); with
# -rr_esp 0 the blocks are listed in the report: a final design is one
# block that the minimizer leaves alone.
run o.pla -pass 2 -out p2.pla -path "$data" -rpt p2.rpt
check "pass 2 exits 0" '[ $rc -eq 0 ] && grep -q "^#VNT" p2.pla'
check "pass 2 lists no blocks by default" '! grep -q "Information: Optimizing logic" p2.rpt'
run o.pla -pass 2 -rr_esp 0 -out p3.pla -path "$data" -rpt p3.rpt
check "pass 2 with -rr_esp 0 lists the blocks" 'grep -q "Information: Selected logic optimization OFF" p3.rpt'
check "a final design is not minimized again" \
  '[ "$(grep "^#VNT COMMAND ESPRESSO" p3.pla | sort -u)" = "#VNT COMMAND ESPRESSO 1 -Dcheck" ]'

# -eqn adds the equation listing; -nopla leaves the input out of the report.
run in.pla -out e.pla -path "$data" -silent -eqn -rpt e.rpt
check "-eqn lists the equations" 'grep -q "^DESIGN EQUATIONS" e.rpt && grep -q "^    co = *$" e.rpt'
check "pass 1 copies the input into the report" 'grep -q "^\.ob s co t1" e.rpt'
run in.pla -out e.pla -path "$data" -silent -nopla -rpt n.rpt
check "-nopla leaves the input out" '[ $rc -eq 0 ] && ! grep -q "^\.ob s co t1" n.rpt'
touch perm.ref
check "the output has the usual permissions" '[ "$(stat -c %a e.pla)" = "$(stat -c %a perm.ref)" ]'

# The writer: sections of at most 10 rows (plus the last output's), a shared
# row, the all-GND row, one output per section under ESPRESSO_SO, and block
# commands repeated in every section of their block only.
cp "$fix/wide.pla" "$fix/gnd.pla" "$fix/so.pla" .
run wide.pla -out w.pla -path "$data" -silent -rpt w.rpt
check "wide design is cut into two sections" '[ "$(grep -c "^\.e" w.pla)" -eq 2 ] && grep -q "^\.p 12" w.pla'
check "header only in the first section" '[ "$(grep -c "^#VNT PINS" w.pla)" -eq 1 ]'
check "shared row" 'grep -q "^  ---1    0011$" o.pla'
run gnd.pla -out g.pla -path "$data" -silent -rpt g.rpt
check "GND outputs as one ? row" '[ $rc -eq 0 ] && grep -q "^\.p 1$" g.pla && grep -q "^  ?    11$" g.pla'
run so.pla -out s.pla -path "$data" -silent -rpt s.rpt
check "ESPRESSO_SO: one output per section" '[ "$(grep -c "^\.o 1$" s.pla)" -eq 2 ] && ! grep -q ESPRESSO_SO s.pla'
check "block command before its block only" '[ "$(grep -c "^#VNT COMMAND" o.pla)" -eq 1 ] && grep -A1 "^#VNT COMMAND ESPRESSO 1 -Dcheck" o.pla | grep -q "^\.type"'
# The output read back is a valid input.
run o.pla -out again.pla -path "$data" -silent -rpt again.rpt
check "output reads back" '[ $rc -eq 0 ]'

# A GROUP line with members: one blank between the kind name and the count.
printf '#$ DEVICE K810\n#$ PINS 3 a:2 y:12 z:13\n#$ GROUP NOMIN 2 z y\n.i 1\n.o 2\n.ilb a\n.ob y z\n.p 1\n1 11\n.e\n' > grp.pla
run grp.pla -out grp.out.pla -path "$data" -silent -rpt grp.rpt
check "group line" '[ $rc -eq 0 ] && grep -qx "#VNT GROUP NOMIN 2 y z " grp.out.pla'

# A message written while pld.opt was open (a revision warning) still puts
# an empty line before the next line echoed from the PLA file.
mkdir old && sed '1s/(V3.22)/(V3.10)/' "$data/pld.opt" > old/pld.opt
run grp.pla -out grp2.pla -path old -silent -rpt old.rpt
check "revision warning, then an empty line, then the next echoed line" \
  'grep -m1 -A2 "^           is not being used.$" old.rpt | tr "\n" "|" | grep -qx "           is not being used.||#\$ PINS 3 a:2 y:12 z:13|"'

# A file that ends before the rows its .p counted: error 1, no output.
printf '#$ DEVICE K810\n#$ PINS 2 a:2 y:12\n.i 1\n.o 1\n.ilb a\n.ob y\n.p 1000000000\n1 1\n' > cut.pla
run cut.pla -out cut.out.pla -path "$data" -silent -rpt cut.rpt
check "cut file: error 1, status 2, no output" \
  '[ $rc -eq 2 ] && grep -qxF "  Error: Unexpected End-Of-File while reading cut.pla." cut.rpt && [ ! -e cut.out.pla ]'

# A close signal while the output is being written: status 255, the
# temporary files beside the target and the report are gone, and the older
# report is left whole. The design is large enough that
# writing takes a while; the watcher signals as soon as the file appears.
python3 - > big.pla <<'PY'
print("#$ DEVICE K820")
print("#$ PINS 12 " + " ".join("i%d:%d" % (k, k + 1) for k in range(12)))
print("#$ NODES 2000 " + " ".join("o%d" % k for k in range(2000)))
for k in range(2000):
    print(".i 12\n.o 1\n.ilb " + " ".join("i%d" % j for j in range(12)) + "\n.ob o%d\n.p 8" % k)
    for t in range(8):
        print("".join("01-"[(k * 7 + t * 13 + j * j) % 3] for j in range(12)) + " 1")
    print(".e")
PY
for sig in TERM INT HUP; do
  mkdir "sig$sig"
  caught=$(python3 - "$sig" "$data" <<'PY'
import os, signal, subprocess, sys
sig, data = getattr(signal, "SIG" + sys.argv[1]), sys.argv[2]
d = "sig" + sys.argv[1]
for attempt in range(5):
    with open(d + "/r.rpt", "w") as f:
        f.write("older report\n")
    p = subprocess.Popen(["eqtune", "big.pla", "-out", d + "/o.pla", "-path", data, "-silent", "-rpt", d + "/r.rpt"])
    while p.poll() is None:
        if any(n.startswith("o.pla.") for n in os.listdir(d)):
            p.send_signal(sig)
            status, left = p.wait(), sorted(os.listdir(d))
            # On a loaded machine the signal may come only once the output is
            # in place (held back over the renames): the set is whole and new,
            # but not the case this checks; try again.
            if "o.pla" in left and status == 255:
                break
            print(status, left, open(d + "/r.rpt").read().strip())
            sys.exit(0)
    for n in os.listdir(d):
        os.unlink(os.path.join(d, n))
print("never seen")
PY
)
  check "SIG$sig while writing: status 255, only the older report left, whole ($caught)" "[ \"\$caught\" = \"255 ['r.rpt'] older report\" ]"
done

# The output replaces what -out names without replacing its kind: a link
# stays a link to the new text, a FIFO is written, a private file stays
# private (the service's own tests cover owners and read-only directories).
cp "$fix/alu.pla" real.pla
ln -s real.pla link.pla
run in.pla -out link.pla -path "$data" -silent -rpt link.rpt
check "a linked output stays a link" '[ $rc -eq 0 ] && [ -L link.pla ] && grep -q "^#VNT DEVICE K810" real.pla'
cp "$fix/alu.pla" private.pla
chmod 600 private.pla
run private.pla -path "$data" -silent -rpt private.rpt
check "a private output stays private" '[ $rc -eq 0 ] && [ "$(stat -c %a private.pla)" = 600 ] && grep -q "^#VNT" private.pla'
mkfifo pipe.pla
cat pipe.pla > piped.txt &
run in.pla -out pipe.pla -path "$data" -silent -rpt pipe.rpt
# Where nothing wrote the FIFO, the reader still waits to open it: opened and
# closed here (read and write, which does not wait), it reads an end of file.
exec 3<>pipe.pla
exec 3>&-
wait
check "a FIFO output is written" '[ $rc -eq 0 ] && [ -p pipe.pla ] && grep -q "^#VNT DEVICE K810" piped.txt'
check "no temporary file beside them" '[ -z "$(ls | grep -e "^link.pla\." -e "^real.pla\." -e "^private.pla\." -e "^pipe.pla\.")" ]'

finish
