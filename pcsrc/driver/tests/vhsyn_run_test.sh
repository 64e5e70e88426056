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

# An entity that names its part in "part_name" by an order code, which is
# no device name: nothing is synthesized, and the run fails and says which
# files it did not write.
sed 's/^end plain/attribute part_name of plain : entity is "KV2K826-143JC"\nend plain/' plain.recipe > order.recipe
mkvif order.recipe order.vif || bad "mkvif order"
vhsyn order -q > out.txt 2>&1; status=$?
check "order code as part_name: status 1 (got $status)" '[ $status -eq 1 ]'
check "order code as part_name: E480 names the part, the entity and the files" \
  'grep -q "(E480) .KV2K826-143JC. in the attribute \"part_name\" of .plain. .*(plain.pla, plain.qdf)" order.rpt'
check "order code as part_name: summary" \
  '[ "$(tail -4 order.rpt | head -3)" = "$(printf "\nvhsyn:  1 error.\nOutput file not produced.")" ]'
check "order code as part_name: no output file" '! ls plain.pla plain.qdf order.pla 2>/dev/null'

# A design file whose unit has no source name: the outputs take the design
# file's base name, on both paths.
for d in "anon|entity k826|attribute order_code of k826 : entity is \"KV2K826-143JC\"|pla" \
         "anonq|entity anonq|attribute part_name of anonq : entity is \"K837\"|qdf"; do
  IFS="|" read -r stem head attr ext <<< "$d"
  name=${head#entity }
  printf '%s\nport a, b : in bit\nport y : out bit\n%s\nend %s\narchitecture rtl of %s\nbegin\ny <= a xor b\nend rtl\n' \
    "$head" "$attr" "$name" "$name" > $stem.recipe
  mkvif $stem.recipe $stem.vif || bad "mkvif $stem"
  vhsyn $stem -q > out.txt 2>&1; status=$?
  check "no source name ($ext): status 0 (got $status)" '[ $status -eq 0 ]'
  check "no source name ($ext): $stem.$ext written" '[ -s $stem.$ext ] && [ ! -e .$ext ]'
done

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

# A line given twice and one without its colon: one warning each, and the
# run goes on (the file is read once).
awk '{ print } /^E38 :/ { print; print "E39 no colon" }' "$data/vhdl.msg" > msgdir/bin/vhdl.msg
VANTREL_DIR="$work/msgdir" vhsyn plain > out.txt 2>&1; status=$?
check "damaged vhdl.msg: status 0 (got $status)" '[ $status -eq 0 ]'
check "damaged vhdl.msg: two warnings, one per damaged line ($(grep -c Read_text_msgs plain.rpt))" \
  '[ $(grep -c "Read_text_msgs" plain.rpt) -eq 2 ] && grep -q "2 versions of msg. E38\.$" plain.rpt &&
   grep -q "Missing .:. in message E39\.$" plain.rpt'

# A file that is no design file ends the run (status 255) without a summary.
printf 'not a design\n' > junk.vif
vhsyn junk > out.txt 2>&1; status=$?
check "junk: status 255 (got $status)" '[ $status -eq 255 ]'
check "junk: abort in the report" 'grep -q "Abort:" junk.rpt'
check "junk: no summary" '! grep -q "No errors" junk.rpt'

# Codes of an encoding constant as wide as an int counts, or wider (bounds
# far apart, whose span an int does not hold): each code is refused (E158,
# three errors), and one whose width an int holds is fatal too (E450); the
# widths are counted without overflow (the sanitizer build stops at one).
for r in "2147483647 downto 0|3|E158" "0 to 2147483647|3|E158" "2147483647 downto -2147483647|3|E158" \
         "-2147483647 to 2147483647|3|E158" "-1 downto -2147483647|255|E450"; do
  IFS="|" read -r range want code <<< "$r"
  cat > wide.recipe <<R
design wide
entity wide
port a : in bit
port y : out boolean
attribute part_name of wide : entity is "K828"
attribute order_code of wide : entity is "KV2K828-125JC"
end wide
architecture rtl of wide
type hue is (h0, h1, h2)
type hcodes is array (hue) of bit_vector($range)
constant hc : hcodes := ("00", "11", "01")
attribute enum_encoding of hue : type is "hc"
type hpair is array (bit) of hue
constant hp : hpair := (h1, h2)
signal h : hue
begin
h <= hp(a)
y <= h = h2
end rtl
R
  mkvif wide.recipe wide.vif > out.txt 2>&1 || bad "mkvif wide ($range)"
  vhsyn wide -q > out.txt 2>&1; status=$?
  check "codes of bit_vector($range): status $want (got $status)" '[ $status -eq $want ] && grep -q "($code)" wide.rpt'
  check "codes of bit_vector($range): no output file" '[ ! -e wide.pla ]'
done

finish
