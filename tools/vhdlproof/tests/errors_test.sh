#!/usr/bin/env bash
# errors_test.sh: designs that vhsyn refuses, the table errors.table through
# both paths by pathproof: each refused with the error that says why ('val
# of a signal, mod by no power of two, abs, an assigned variable's element
# named by its index, integer operations that overflow) and no abort after
# it.
. "${ZYRA_SOURCE_DIR:?}/tests/support/script_lib.sh"
for t in vhsyn mkvif chainrun qdifrun pathproof; do
  require $t
done
# Its last line counts the cases and paths refused.
(ulimit -t 3000; exec pathproof "$src/tools/vhdlproof/tests/errors.table")
