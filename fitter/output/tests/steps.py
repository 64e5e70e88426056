"""One step of a test script: a program run under a limit of CPU time, never
of wall-clock time (a busy machine slows a step without its using more CPU),
in a process group of its own that is ended with it, so that nothing it
started (berkeley-abc under placec) outlives it and writes into a work
folder that is being removed."""
import os
import resource
import signal
import subprocess


def run(args, cpu, **kwargs):
    """subprocess.run(args, **kwargs), each process of the step allowed cpu
    seconds (a program that passes them ends as on SIGXCPU)."""
    def limit():
        resource.setrlimit(resource.RLIMIT_CPU, (cpu, cpu + 10))

    p = subprocess.Popen(args, start_new_session=True, preexec_fn=limit, **kwargs)
    try:
        out, err = p.communicate()
    finally:
        try:
            os.killpg(p.pid, signal.SIGKILL)
        except (ProcessLookupError, PermissionError):
            pass
        p.wait()
    return subprocess.CompletedProcess(args, p.returncode, out, err)
