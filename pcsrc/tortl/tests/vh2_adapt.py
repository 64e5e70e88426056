#!/usr/bin/env python3
"""vh2_adapt.py MODEL.vh2 OUT.vhd: a copy of a post-synthesis model that
ghdl accepts. The model stays as vhsyn writes it; the copy changes only what
VHDL demands and vhsyn's layout does not give:
- every design unit gets the context clause (the model writes it once, in
  front of the entity);
- instance labels get the prefix "u_" (vhsyn labels a register or buffer
  with the name of the signal it drives);
- the component declaration loses its attribute specifications (VHDL allows
  none there)."""
import re
import sys

text = open(sys.argv[1]).read()
context = "USE work.vantrel.all;\nUSE work.rtlpkg.all;\n"
text = text.replace("\nARCHITECTURE ", "\n" + context + "ARCHITECTURE ", 1)
text = text.replace("\nPACKAGE ", "\n" + context + "PACKAGE ", 1)
text = re.sub(r"^(\w+):(\w+)\s*$", r"u_\1:\2", text, flags=re.M)
head, sep, tail = text.partition("\nCOMPONENT ")
tail = re.sub(r"^ATTRIBUTE .*\n", "", tail, flags=re.M)
open(sys.argv[2], "w").write(head + sep + tail)
