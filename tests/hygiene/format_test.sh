#!/usr/bin/env bash
# Every C++ file of the repository (tracked, or new and not ignored) is in the
# house style of .clang-format: clang-format would change nothing.
set -u
cd "${ZYRA_SOURCE_DIR:?}"
command -v clang-format >/dev/null || { echo "clang-format missing"; echo "0 passed, 1 failed"; exit 1; }
files=$(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' '*.inc' | sort -u |
        while read -r f; do [ -e "$f" ] && echo "$f"; done)
# clang-format names each file it would change in a message of its own.
out=$(printf '%s\n' "$files" | xargs -r -d '\n' -P "$(nproc)" -n 50 clang-format --dry-run --Werror 2>&1)
bad=$(printf '%s\n' "$out" | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)
if [ -n "$bad" ] || [ -n "$out" ]; then
  echo "Not in the house style (clang-format -i fixes them):"
  printf '%s\n' "${bad:-$out}"
  echo "0 passed, 1 failed"
  exit 1
fi
echo "$(printf '%s\n' "$files" | wc -l) files checked"
echo "1 passed, 0 failed"
