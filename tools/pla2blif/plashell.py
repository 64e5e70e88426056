#!/usr/bin/env python3
"""plashell: runs the two-level minimizer over an eqtune output file as the
suite's shell does between two eqtune passes.

    plashell.py IN.pla OUT.pla [IN2.pla OUT2.pla ...] [--minimizer PROGRAM]

Every section (.type ... .e) goes through the minimizer on its own, with the
options of the "ESPRESSO 1 <options>" COMMAND lines written in front of it;
a section of a block whose logic optimization is off ("-Dcheck"), or whose
outputs are all constant 0 (written as one row of '?'), is kept as written. The phase the minimizer chose, which it notes as the comment
"#.phase", becomes the section's .phase. The "#" header lines are copied
unchanged.

The sections of all files go through one plamin process (plamin --batch),
each from the minimizer's state of a new process, so that the result is what
a plamin process per section gives. --minimizer runs PROGRAM once per section
instead (the section on its standard input, the result on its standard
output).

Where a size guard stops the minimizer (plamin's status 2 with "a size
guard stopped the minimizer"), the section's cover is kept as it was
written, its rows the ON-set of every output (a ".phase" line becomes all
1), as vhsyn keeps an equation it cannot minimize (W1715): a warning
"plashell: FILE, section N: warning: ... kept as written" naming the section
and its outputs goes to stderr, the other sections are minimized, and the
status stays 0. The guard itself stays: it keeps a cover whose complement
is too large from taking the memory and time.

Exit status 0, or 1 when the minimizer fails otherwise: the file and the
section are named on stderr with what the minimizer said (for plamin's
status 2, the run-time limit, and the section's outputs). The files before
the failing one are written; it and those after it are not.
"""
import os
import subprocess
import sys
import tempfile


def main():
    args = sys.argv[1:]
    minimizer = None
    if "--minimizer" in args:
        i = args.index("--minimizer")
        minimizer = args[i + 1]
        del args[i:i + 2]
    if not args or len(args) % 2:
        sys.stderr.write(__doc__)
        return 2
    pairs = list(zip(args[0::2], args[1::2]))
    # One batch per run of pairs in which no file reads what an earlier one writes.
    group = []
    for pair in pairs + [None]:
        if pair is None or os.path.abspath(pair[0]) in (os.path.abspath(t) for _, t in group):
            if shell(group, minimizer):
                return 1
            group = []
        if pair:
            group.append(pair)
    return 0


def shell(pairs, minimizer):
    """Minimizes the pairs' sources into their targets; 1 at the first
    failure (reported), else 0."""
    files = [parse(source) for source, _ in pairs]
    jobs = [piece for pieces in files for piece in pieces if isinstance(piece, tuple)]
    results = run_batch(jobs) if minimizer is None else run_each(jobs, minimizer)
    for (source, target), pieces in zip(pairs, files):
        out, number = [], 0
        for piece in pieces:
            if not isinstance(piece, tuple):
                out.append(piece)
                continue
            number += 1
            status, stdout, stderr = results.pop(0)
            if status == 2 and GUARD in stderr:
                options, section = piece
                for line in stderr.strip().splitlines():
                    sys.stderr.write("plashell: %s, section %d: warning: %s; kept as written\n" % (source, number, line))
                out.extend(".phase " + "1" * len(l.split()[1]) if l.startswith(".phase") else l
                           for l in section if l.strip())
                continue
            if status != 0:
                said = stderr.strip() or "the minimizer failed with status %d" % status
                for line in said.splitlines():
                    sys.stderr.write("plashell: %s, section %d: %s\n" % (source, number, line))
                return 1
            # The minimizer notes the phase it chose (-Dso_both, -Dopo) as
            # the comment "#.phase"; the shell hands it on as the section's
            # .phase, so that the rows mean what they meant.
            out.extend(l[1:] if l.startswith("#.phase") else l for l in stdout.splitlines() if l.strip())
        with open(target, "w") as f:
            f.write("\n".join(out) + "\n")
    return 0


def parse(source):
    """The file as pieces: lines kept as they stand, and (options, section
    lines) tuples for the minimizer."""
    lines = open(source, encoding="latin-1").read().splitlines()
    pieces, options, section = [], [], None
    for line in lines:
        words = line.split()
        if section is None and words and words[0].upper() == "#VNT":
            if len(words) >= 4 and words[1].upper() == "COMMAND" and words[2].upper() == "ESPRESSO":
                options = words[4:]
            pieces.append(line)
            continue
        if section is None and words and words[0].startswith("."):
            section = []
        if section is None:
            pieces.append(line)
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
                pieces.extend(section)
            else:
                pieces.append((list(options), section))
            section = None
    return pieces


# What plamin says where a size guard stopped the minimizer.
GUARD = "a size guard stopped the minimizer"


def guarded(result):
    """A section that a size guard stopped: the runs go on past it."""
    status, _, stderr = result
    return status == 2 and GUARD in stderr


def run_each(jobs, minimizer):
    """(status, stdout, stderr) of one minimizer process per section, up to
    the first failure."""
    results = []
    for options, section in jobs:
        run = subprocess.run([minimizer] + options, input="\n".join(section) + "\n", capture_output=True, text=True,
                             encoding="latin-1")
        results.append((run.returncode, run.stdout, run.stderr))
        if run.returncode != 0 and not guarded(results[-1]):
            break
    return results


def run_batch(jobs):
    """The same through plamin --batch, which stops at the first section
    whose status is not 0: after a section that a size guard stopped, a new
    batch takes the sections left."""
    results = []
    while len(results) < len(jobs):
        part = run_batch_once(jobs[len(results):])
        results.extend(part)
        if not part or not guarded(part[-1]):
            break
    return results


def run_batch_once(jobs):
    """One plamin process: each section in a file of its own, with files
    for what plamin writes on its two streams."""
    if not jobs:
        return []
    with tempfile.TemporaryDirectory(prefix="plashell") as work:
        lines = []
        for k, (options, section) in enumerate(jobs):
            base = os.path.join(work, str(k))
            with open(base + ".in", "w", encoding="latin-1") as f:
                f.write("\n".join(section) + "\n")
            lines.append("\t".join([base + ".in", base + ".out", base + ".err"] + options))
        with open(os.path.join(work, "jobs"), "w", encoding="latin-1") as f:
            f.write("\n".join(lines) + "\n")
        run = subprocess.run(["plamin", "--batch", os.path.join(work, "jobs")], capture_output=True, text=True)
        statuses = [int(w) for w in run.stdout.split()]
        if len(statuses) < len(jobs) and (not statuses or statuses[-1] == 0):
            # plamin stopped short of a job without a status: its own failure.
            statuses.append(run.returncode or 1)
            missing = len(statuses) - 1
            with open(os.path.join(work, "%d.err" % missing), "a", encoding="latin-1") as f:
                f.write(run.stderr or "plamin --batch ended with status %d\n" % run.returncode)
        results = []
        for k, status in enumerate(statuses):
            base = os.path.join(work, str(k))
            read = lambda name: open(name, encoding="latin-1").read() if os.path.exists(name) else ""
            results.append((status, read(base + ".out"), read(base + ".err")))
        return results


if __name__ == "__main__":
    sys.exit(main())
