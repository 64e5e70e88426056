#!/usr/bin/env bash
# devplace fits generated designs and the example designs on every device;
# each fit is checked against the device's rules and the router against a
# matching that networkx finds.
# devplace leaves its design to the end of the run, as eqtune does: no leak check.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
exec python3 "$(dirname "$0")/fitting_check.py"
