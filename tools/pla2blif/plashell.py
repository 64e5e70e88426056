#!/usr/bin/env python3
"""plashell: runs the two-level minimizer over an eqtune output file as the
suite's shell does between two eqtune passes.

    plashell.py IN.pla OUT.pla [IN2.pla OUT2.pla ...] [--minimizer plamin]

Every section (.type ... .e) goes through the minimizer on its own, with the
options of the "ESPRESSO 1 <options>" COMMAND lines written in front of it;
a section of a block whose logic optimization is off ("-Dcheck"), or whose
outputs are all constant 0 (written as one row of '?'), is kept as written. The phase the minimizer chose, which it notes as the comment
"#.phase", becomes the section's .phase. The "#" header lines are copied
unchanged. Exit status 0, or 1 when
the minimizer fails (its message on stderr).
"""
import subprocess
import sys


def main():
    args = sys.argv[1:]
    minimizer = "plamin"
    if "--minimizer" in args:
        i = args.index("--minimizer")
        minimizer = args[i + 1]
        del args[i:i + 2]
    if not args or len(args) % 2:
        sys.stderr.write(__doc__)
        return 2
    for source, target in zip(args[0::2], args[1::2]):
        status = shell(source, target, minimizer)
        if status:
            return status
    return 0


def shell(source, target, minimizer):
    lines = open(source, encoding="latin-1").read().splitlines()
    out, options, section = [], [], None
    for line in lines:
        words = line.split()
        if section is None and words and words[0].upper() == "#VNT":
            if len(words) >= 4 and words[1].upper() == "COMMAND" and words[2].upper() == "ESPRESSO":
                options = words[4:]
            out.append(line)
            continue
        if section is None and words and words[0].startswith("."):
            section = []
        if section is None:
            out.append(line)
            continue
        section.append(line)
        if words and words[0] == ".e":
            # A section of constant-0 outputs (the writer's one '?' row) has
            # nothing to minimize (the minimizer does not take '?' rows); as
            # the minimizer's result it holds the same row for the ON-set of
            # every output, whatever phase was asked for.
            gnd = any(w and set(w[0]) == {"?"} for w in (l.split() for l in section))
            if gnd:
                section = [".phase " + "1" * len(l.split()[1]) if l.startswith(".phase") else l for l in section]
            if "-Dcheck" in options or gnd:
                out.extend(section)
            else:
                run = subprocess.run([minimizer] + options, input="\n".join(section) + "\n",
                                     capture_output=True, text=True)
                if run.returncode != 0:
                    sys.stderr.write(run.stderr or "plashell: the minimizer failed\n")
                    return 1
                # The minimizer notes the phase it chose (-Dso_both, -Dopo) as
                # the comment "#.phase"; the shell hands it on as the
                # section's .phase, so that the rows mean what they meant.
                out.extend(l[1:] if l.startswith("#.phase") else l for l in run.stdout.splitlines() if l.strip())
            section, options = None, options
    with open(target, "w") as f:
        f.write("\n".join(out) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
