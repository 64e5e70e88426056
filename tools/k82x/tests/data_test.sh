#!/usr/bin/env bash
# The device data of the 82x family against its description and its checker.
exec python3 "$(dirname "$0")/data_test.py"
