#!/usr/bin/env bash
# The staged vhsyn on whole runs: without an input name, on mkvif designs
# (report header, console title, the missing message file, the option
# warnings, the summary and the exit status), and on files that are no
# design files.
. "${ZYRA_SOURCE_DIR:?}/tests/support/script_lib.sh"
require vhsyn
require mkvif

# Without any input name: zyr.rpt, and "<stdin>" fails the design-file check.
vhsyn -q > out.txt 2>&1; status=$?
check "no input: status 255 (got $status)" '[ $status -eq 255 ]'
check "no input: zyr.rpt written" '[ -f zyr.rpt ]'
check "no input: the report names the run" 'grep -q "Synthesis and optimization" zyr.rpt'

# A design with no device-level architecture: E445, nothing synthesized,
# status 0 with "No errors." and one warning.
cat > plain.recipe <<'R'
design plain
entity plain
port a : in bit
port b : out bit
end plain
architecture rtl of plain
begin
b <= a
end rtl
R
mkvif plain.recipe plain.vif || bad "mkvif plain"
vhsyn plain > out.txt 2>&1; status=$?
check "plain: status 0 (got $status)" '[ $status -eq 0 ]'
check "plain: report begins with an empty line" '[ -z "$(head -1 plain.rpt)" ]'
check "plain: report header" '[ "$(sed -n 2p plain.rpt)" = "vhsyn V4 IR x66a:  Synthesis and optimization" ]'
check "plain: report date" 'sed -n 3p plain.rpt | grep -Eq "^[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}$"'
check "plain: console title" 'grep -qx "Synthesis and optimization (vhsyn V4 IR x66a)" out.txt'
check "plain: E445 warned" 'grep -q "(W445)" plain.rpt'
check "plain: summary" 'grep -qx "vhsyn:  No errors.  1 warning." plain.rpt'
check "plain: no output file" '! ls plain.pla plain.vh2 2>/dev/null'
check "plain: report ends with an empty line" '[ -z "$(tail -1 plain.rpt)" ] && [ "$(tail -c 2 plain.rpt | od -An -c | tr -d " ")" = "\n\n" ]'

# Quiet level 2: no console title, the report header all the same.
vhsyn -q2 plain > out.txt 2>&1
check "-q2: no console title" '! grep -q "Synthesis and optimization" out.txt'
check "-q2: report header" 'grep -qx "vhsyn V4 IR x66a:  Synthesis and optimization" plain.rpt'

# Option warnings of the second pass are counted in the summary.
vhsyn plain -fux -fbA -fuh > out.txt 2>&1; status=$?
check "-fux: warning text" 'grep -q "Invalid option -fux command ignored." plain.rpt'
check "-fux: status 0 (got $status)" '[ $status -eq 0 ]'
check "-fux: two warnings counted" 'grep -qx "vhsyn:  No errors.  2 warnings." plain.rpt'

# Without vhdl.msg the run warns and goes on with its own texts.
program=$(command -v vhsyn)
(unset VANTREL_DIR; PATH=/usr/bin:/bin "$program" plain > out.txt 2>&1)
check "no message file: warning" 'grep -q "Warning: Can.t open message file vhdl.msg" plain.rpt'
check "no message file: default title" 'grep -q "/vhsyn V4 IR x66a:  Synthesis and optimization$" plain.rpt'

# The title comes from the message file.
mkdir -p msgdir/bin
sed 's/^E302 :.*/E302 :Synthese und Optimierung/' "$data/vhdl.msg" > msgdir/bin/vhdl.msg
VANTREL_DIR="$work/msgdir" vhsyn plain > out.txt 2>&1
check "title from vhdl.msg: report" 'grep -qx "vhsyn V4 IR x66a:  Synthese und Optimierung" plain.rpt'
check "title from vhdl.msg: console" 'grep -qx "Synthese und Optimierung (vhsyn V4 IR x66a)" out.txt'

# A file that is no design file ends the run (status 255) without a summary.
printf 'not a design\n' > junk.vif
vhsyn junk > out.txt 2>&1; status=$?
check "junk: status 255 (got $status)" '[ $status -eq 255 ]'
check "junk: abort in the report" 'grep -q "Abort:" junk.rpt'
check "junk: no summary" '! grep -q "No errors" junk.rpt'

finish
