#!/usr/bin/env bash
# devplace fits generated designs and the example designs on every device;
# each fit is checked against the device's rules and the router against a
# matching that networkx finds.
exec python3 "$(dirname "$0")/fitting_check.py"
