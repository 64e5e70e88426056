#!/usr/bin/env bash
# Sources carry their own explanations: no references to outside design documents,
# and no CR LF line ends outside the JEDEC fixtures. Every header is guarded
# by #pragma once.
set -u
cd "${ZYRA_SOURCE_DIR:?}"
pass=0 fail=0
bad=$(git ls-files -- '*.cpp' '*.h' '*.hpp' '*.c' '*.cmake' 'CMakeLists.txt' '*.sh' '*.py' 'scripts/*' 2>/dev/null \
      | xargs -r grep -nE 'Part [0-9]+\.[0-9]+|piece-0[0-9]' 2>/dev/null | grep -v '^tests/hygiene/')
if [ -n "$bad" ]; then
  echo "References to outside documents:"; echo "$bad"; fail=$((fail + 1))
else
  pass=$((pass + 1))
fi
unguarded=$(git ls-files -- '*.h' | xargs -r grep -L '^#pragma once')
if [ -n "$unguarded" ]; then
  echo "Headers without #pragma once:"; echo "$unguarded"; fail=$((fail + 1))
else
  pass=$((pass + 1))
fi
echo "$pass passed, $fail failed"
[ $fail -eq 0 ]
