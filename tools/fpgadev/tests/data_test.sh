#!/usr/bin/env bash
# The FPGA block of devices.dat against its description and the generator's
# refusals.
exec python3 "$(dirname "$0")/data_test.py"
