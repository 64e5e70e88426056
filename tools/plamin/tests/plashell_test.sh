#!/usr/bin/env bash
# plashell runs the sections of all its files in its own process and writes
# what one plamin process per section writes; where the minimizer stops at a
# size guard it keeps the section's cover as it was, with a warning that
# names the file, the section and its outputs; a damaged file is refused.
. "${ZYRA_SOURCE_DIR:?}/tests/support/script_lib.sh"
for t in plamin plashell; do require $t; done

# Two sections of one block: in a single process the second would start from
# the reduce order the first one left, which changes its result. A block
# under -Dcheck is kept as written.
cat > a.pla <<'END'
#VNT TITLE two sections
#VNT COMMAND ESPRESSO 1 -Dso_both
.type f
.i 4
.o 2
.ilb a b c d
.ob x y
.phase 11
.p 21
111- 11
-110 11
010- 10
11-1 10
-1-1 01
01-1 10
0001 11
1--1 01
0--1 10
1000 11
--0- 10
1-1- 11
0100 11
110- 10
--00 01
10-- 10
1111 11
--01 11
0111 01
1-0- 10
-100 10
.e
#VNT COMMAND ESPRESSO 1
.type f
.i 7
.o 3
.ilb a b c d e f g
.ob p q r
.phase 111
.p 20
--1-11- 010
1001-00 101
0-11011 011
-111--- 100
-0-0--- 110
110-100 011
-101-10 101
-0100-1 011
---01-1 100
1-11-00 111
111110- 011
-1-111- 100
111-10- 100
-1--0-- 001
-10-1-1 010
010-00- 011
--1-010 101
0---00- 010
--000-1 100
011-100 110
.e
#VNT COMMAND ESPRESSO 1 -Dcheck
.type f
.i 2
.o 1
.ilb a b
.ob z
.phase 1
.p 2
11 1
1- 1
.e
END
cp a.pla b.pla
plashell a.pla a.one.pla b.pla b.one.pla; status=$?
plashell a.pla a.each.pla --minimizer plamin
check "status 0" '[ $status -eq 0 ]'
check "one process writes what a process per section writes" 'cmp -s a.one.pla a.each.pla && cmp -s a.one.pla b.one.pla'
check "the phase chosen under -Dso_both becomes the .phase" 'grep -q "^\.phase [01][01]$" a.one.pla && ! grep -q "^#\.phase" a.one.pla'
check "the -Dcheck block is kept" '[ "$(tail -4 a.one.pla)" = "$(printf ".p 2\n11 1\n1- 1\n.e")" ]'

# A section of 4096 cubes: the minimizer's containment guard.
python3 - <<'END'
import itertools
rows = ["".join(b) + " 1" for b in itertools.product("01", repeat=13) if b.count("1") % 2]
head = ["#VNT COMMAND ESPRESSO 1", ".type f", ".i 13", ".o 1", ".ilb " + " ".join("i%d" % k for k in range(13)),
        ".ob carry", ".phase 1", ".p %d" % len(rows)]
open("big.pla", "w").write("\n".join(head + rows + [".e"]) + "\n")
END
plashell a.pla a2.pla big.pla big.min.pla 2> err.txt; status=$?
check "status 0 past the size guard" '[ $status -eq 0 ]'
check "the warning names the file, the section, the cause and the outputs ($(cat err.txt))" \
  'grep -qx "plashell: big.pla, section 1: warning: plamin: a size guard stopped the minimizer (a cover or family too large to minimize), on the outputs carry" err.txt'
check "the guarded section's cover is kept as it was" 'cmp -s big.pla big.min.pla && cmp -s a2.pla a.one.pla'
plashell big.pla big.each.pla --minimizer plamin 2> /dev/null
check "the same through a minimizer process" 'cmp -s big.pla big.each.pla'

# A section cut off before its .e is refused, and its file is not written.
head -n 30 a.pla > cut.pla
plashell a.pla a3.pla cut.pla cut.min.pla 2> err.txt; status=$?
check "status 1 for a section without .e" '[ $status -eq 1 ] && grep -q "^plashell: cut.pla: a section .* has no .e$" err.txt'
check "the file before is written, the damaged one is not" '[ -s a3.pla ] && [ ! -e cut.min.pla ]'

# A minimizer that fails: its words, by file and section, and status 1.
printf '#!/bin/sh\necho "it broke" >&2\nexit 3\n' > broken; chmod +x broken
plashell a.pla a4.pla --minimizer ./broken 2> err.txt; status=$?
check "status 1 and the minimizer's words" '[ $status -eq 1 ] && grep -qx "plashell: a.pla, section 1: it broke" err.txt && [ ! -e a4.pla ]'
check "usage: status 2" 'plashell a.pla 2> /dev/null; [ $? -eq 2 ]'
finish
