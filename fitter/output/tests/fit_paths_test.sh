#!/usr/bin/env bash
# Paths of the fit that only particular designs take, end to end: each
# design of paths/ is fitted to a JEDEC file, whose report must hold the
# design's "# expect: RE" lines (the path was taken), our JESD3 checker
# and the decoder must read the file, and berkeley-abc must prove its
# decoded logic equal to the design.
. "${ZYRA_SOURCE_DIR:?}/tests/support/script_lib.sh"
for t in devplace placec berkeley-abc; do require $t; done
export ZYRA_DATA="$data"

: > jobs
for f in "$src"/fitter/output/tests/paths/*.pla; do
  name=$(basename "$f" .pla)
  devplace "$f" -path "$data" -out $name.jed -rpt $name.rpt -silent > /dev/null 2>&1
  rc=$?
  check "$name: fitted (status $rc)" '[ $rc -eq 0 ] && [ -s $name.jed ]'
  while IFS= read -r re; do
    check "$name: the report has a line like '$re'" 'grep -qE -- "$re" $name.rpt'
  done < <(sed -n 's/^# expect: //p' "$f")
done
# The decoder in one process for every file (it reads the data files once).
python3 - "$src" jobs *.jed <<'P'
import os, sys
sys.path.insert(0, os.path.join(sys.argv[1], "tools", "jeddecode"))
import jeddecode
with open(sys.argv[2], "a") as jobs:
    for jed in sys.argv[3:]:
        name = jed[:-4]
        try:
            pla = jeddecode.to_pla(*jeddecode.decode(jed, os.environ["ZYRA_DATA"],
                                                     os.path.join(sys.argv[1], "tools", "k82x", "k82x.dev")))
        except Exception as e:  # reported; the check below then misses the job
            print("FAIL: %s: the decoder refuses the JEDEC file: %s" % (jed, e))
            continue
        with open(name + ".dec.pla", "w") as f:
            f.write(pla)
        jobs.write("%s\t%s\t%s.dec.pla\n" % (name, os.path.join(sys.argv[1], "fitter", "output", "tests", "paths",
                                                              name + ".pla"), name))
P
for f in "$src"/fitter/output/tests/paths/*.pla; do
  name=$(basename "$f" .pla)
  check "$name: decoded" 'grep -q "^$name	" jobs'
done
prove jobs
finish
