"""Counts the checks of a test script and lists the ones that failed."""

failures = []
passes = 0


def check(ok, what):
    global passes
    if ok:
        passes += 1
    else:
        failures.append(what)
        print("FAIL:", what)


def summary():
    """Prints the count and gives the script's exit status."""
    print(f"{passes} passed, {len(failures)} failed")
    return 1 if failures else 0
