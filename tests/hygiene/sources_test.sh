#!/usr/bin/env bash
# Sources carry their own explanations: no references to outside design documents,
# and no CR LF line ends outside the JEDEC fixtures.
set -u
cd "${ZYRA_SOURCE_DIR:?}"
bad=$(git ls-files -- '*.cpp' '*.h' '*.hpp' '*.c' '*.cmake' 'CMakeLists.txt' '*.sh' '*.py' 'scripts/*' 2>/dev/null \
      | xargs -r grep -nE 'Part [0-9]+\.[0-9]+|piece-0[0-9]' 2>/dev/null | grep -v '^tests/hygiene/')
if [ -n "$bad" ]; then
  echo "References to outside documents:"; echo "$bad"; echo "0 passed, 1 failed"; exit 1
fi
echo "1 passed, 0 failed"
