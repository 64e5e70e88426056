#!/usr/bin/env bash
# devplace's JEDEC files end to end: checked, decoded, proven equivalent.
# devplace leaves its design to the end of the run, as eqtune does: no leak check.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
exec python3 "$(dirname "$0")/jedec_check.py"
