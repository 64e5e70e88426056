#!/usr/bin/env bash
# The placement pages of devplace's report on small fixtures.
# devplace leaves its design to the end of the run, as eqtune does: no leak check.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
exec python3 "$(dirname "$0")/report_check.py"
