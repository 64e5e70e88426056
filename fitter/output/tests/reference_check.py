"""devplace beside its reference builds (tools/reference): every name lookup
walking its list with the partitioner's product-term trial first
(devplace_reference walk), and every list indexed (devplace_reference
index). On the designs of the fitting test, the PLA reader's fixtures and a
crowded K828 design whose partition runs every swap and eviction pass, each
run must end with the same status and write the same JEDEC file, report and
placement file, byte for byte (times masked).
"""
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

from fitting_check import FIXTURES, SRC, generate, generate_feedback
import steps
from tally import check, summary

sys.path.insert(0, os.path.join(SRC, "bench"))
import fitgen  # noqa: E402  (devplace alone on the full K828)

DATA = os.path.join(SRC, "data")
VARIANTS = {"prod": ["devplace"], "walk": ["devplace_reference", "walk"], "index": ["devplace_reference", "index"]}
TIME = re.compile(rb"\d\d:\d\d:\d\d|\d\d/\d\d/\d\d")


def main():
    work = tempfile.mkdtemp()
    try:
        os.makedirs(os.path.join(work, "in"))
        designs = []

        def add(name, text):
            with open(os.path.join(work, "in", name + ".pla"), "w") as f:
                f.write(text)
            designs.append(name)

        for f in ["comb", "buried", "di", "groups", "optimized"]:
            add(f, open(os.path.join(FIXTURES, f + ".pla")).read())
        add("rework_k820", open(os.path.join(SRC, "fitter", "tests", "rework_k820.pla")).read())
        rng = random.Random(28)
        for device in ["K820", "K826", "K827", "K828"]:
            for k in range(8):
                outputs = {"K820": 8, "K826": 10, "K827": 20, "K828": 40}[device] * (k + 2) // 6
                add("%s_%d" % (device, k), generate(rng, device, outputs, 0.5, 0.3, 0.3))
        for k in range(3):
            add("feedback_%d" % k, generate_feedback(rng, "K820"))
        # Every macrocell of the K828 requested: the partition leaves an output
        # floating and runs its swap and eviction passes.
        add("crowded", fitgen.design(128))

        for v, cmd in VARIANTS.items():
            d = os.path.join(work, v)
            os.makedirs(d)
            for name in designs:
                r = steps.run(cmd + ["../in/%s.pla" % name, "-path", DATA, "-silent", "-out", name + ".jed",
                                     "-rpt", name + ".rpt", "-plc", name + ".plc"], 300,
                              cwd=d, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                with open(os.path.join(d, name + ".status"), "w") as f:
                    f.write("%d\n" % r.returncode)

        def text(path):
            if not os.path.exists(path):
                return None
            return TIME.sub(b"T", open(path, "rb").read())

        prod = sorted(os.listdir(os.path.join(work, "prod")))
        for v in ("walk", "index"):
            differ = [n for n in sorted(set(prod) | set(os.listdir(os.path.join(work, v))))
                      if text(os.path.join(work, "prod", n)) != text(os.path.join(work, v, n))]
            check(not differ, "%s: files differ from devplace's: %s" % (v, " ".join(differ[:6])))
        fitted = sum(1 for n in designs if open(os.path.join(work, "prod", n + ".status")).read() == "0\n")
        check(fitted >= 20, "only %d designs fit" % fitted)
        report = open(os.path.join(work, "prod", "crowded.rpt"), errors="replace").read()
        for p in ("(2)", "(3)", "(4)"):
            check("high routing %s." % p in report, "crowded: pass %s did not run" % p)
    finally:
        shutil.rmtree(work)
    return summary()


if __name__ == "__main__":
    sys.exit(main())
