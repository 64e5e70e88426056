#!/usr/bin/env bash
# devplace against its reference builds: the same files on every design of
# the fitting test and a crowded K828 design (reference_check.py).
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
exec python3 "$(dirname "$0")/reference_check.py"
