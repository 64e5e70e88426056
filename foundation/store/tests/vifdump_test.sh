#!/usr/bin/env bash
# vifdump on hand-written design files: the header, groups and objects it
# prints, and the reader's fatal messages on damaged files.
set -u
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0
check() {  # name, condition result
  if [ "$2" = 0 ]; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $1"; fi
}

python3 - "$work" <<'PY'
import struct, sys, gzip
work = sys.argv[1]
def s(t): return b'\x05' + t.encode() + b'\x00'
def head(cls, number, program='<none>', version=None):
    return b'\x01' + s('Poly_head') + bytes([cls, number, 0]) + s(program) + (s(version) if version else b'\x04') + b'\x04'
def trailer(objects, classes, h, t):
    return struct.pack('>5I', 0x45D6FE89, objects, classes, h, t)
def file(groups, cls, objects, classes, **kw):
    h = len(groups)
    body = groups + head(cls, objects - 1, **kw)
    return body + trailer(objects, classes, h, len(body))
# Two groups: a set {3, 9}, then an empty group.
groups = b'\x01' + s('Set') + bytes([0, 1, 2, 9, 0, 8, 2, 0x1A]) + b'\x1A'
open(work + '/two.vif', 'wb').write(file(groups, 1, 3, 2, program='analyser', version='R4.05'))
# The same groups as a gzip member made by gzip itself.
z = gzip.compress(groups, mtime=0)
body = z + head(1, 2, program='analyser', version='R4.05')
open(work + '/two_gz.vif', 'wb').write(body + trailer(3, 2, len(z), len(body)))
# Damaged: an unknown class, a bad magic number.
open(work + '/unknown.vif', 'wb').write(file(b'\x01' + s('Nope') + bytes([0, 1, 0x1A]), 1, 3, 2))
bad = bytearray(file(b'\x1A', 0, 2, 1)); bad[-20] ^= 1
open(work + '/magic.vif', 'wb').write(bytes(bad))
PY

expected="Trailer: objects 3, classes 2, header at 15, trailer at 48
Polymorphic File Header Version 0
Program:  analyser  Version:  R4.05
Group 1: root #1 Set
  #1 Set
Group 2: empty"
out=$(vifdump "$work/two.vif" 2>&1)
check "plain file" "$([ "$(echo "$out" | tail -n +2)" = "$expected" ] && echo 0 || echo 1)"
[ "$(echo "$out" | tail -n +2)" = "$expected" ] || echo "$out"
out=$(vifdump -p "$work/two_gz.vif" 2>&1)
check "gzip member" "$(echo "$out" | grep -q '^Group 1: root #1 Set' && echo "$out" | grep -q 'compressed groups' && echo 0 || echo 1)"

out=$(vifdump "$work/unknown.vif" 2>&1); rc=$?
check "unknown class" "$([ $rc = 255 ] && echo "$out" | grep -q '(E23)' && echo 0 || echo 1)"
out=$(vifdump "$work/magic.vif" 2>&1); rc=$?
check "bad magic" "$([ $rc = 255 ] && echo "$out" | grep -q '(E49)' && echo 0 || echo 1)"
out=$(vifdump "$work/missing.vif" 2>&1); rc=$?
check "missing file" "$([ $rc = 255 ] && echo "$out" | grep -q '(E7)' && echo 0 || echo 1)"

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
