#!/usr/bin/env bash
# Registers that share their reset, preset and enable product rows, fitted on
# every device and each fit proven (see shared_controls_check.py).
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
exec python3 "$(dirname "$0")/shared_controls_check.py"
