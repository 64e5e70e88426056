#!/usr/bin/env bash
# Rules of the later pass on small designs, each result proven equal to its
# input by berkeley-abc (placec).
. "$ZYRA_SOURCE_DIR/tests/support/script_lib.sh"
require berkeley-abc
: > jobs

# Sum splitting on the K813 (SIMPLE_SUM_SPLIT 4): y = ab + cd + ef + gh + i
# makes two groups. The terms are ordered by input count with the exchange
# sort and taken from the largest count down; among equal counts that is
# the last first, so ab (last among the two-input terms) seeds S_1, and i
# (fewest inputs in common) seeds S_2, which takes the rest.
printf '#$ DEVICE K813\n#$ PINS 10 a:2 b:3 c:4 d:5 e:6 f:7 g:8 h:9 i:10 y:14\n' > split.pla
printf '.i 9\n.o 1\n.ilb a b c d e f g h i\n.ob y\n.p 5\n' >> split.pla
printf '11------- 1\n--11----- 1\n----11--- 1\n------11- 1\n--------1 1\n.e\n' >> split.pla
eqtune split.pla -pass 2 -out split.p2.pla -path "$data" -silent -rpt split.r2 >/dev/null
check "sum split: S_1 is seeded with ab" \
  '[ "$(python3 "$src/optimizer/tests/pla_terms.py" split.p2.pla S_1)" = "a b" ]'
printf '%s\t%s\t%s\n' split split.pla "-r split.p2.pla" >> jobs

prove jobs
finish
