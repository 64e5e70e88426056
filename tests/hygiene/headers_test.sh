#!/usr/bin/env bash
# Every header compiles on its own: it includes what it uses, so that it can be
# included first, anywhere. One compiler run per header, checking syntax only,
# in parallel; the compiler is the build's (ZYRA_CXX).
set -u
cd "${ZYRA_SOURCE_DIR:?}"
cxx=${ZYRA_CXX:-c++}
command -v "$cxx" >/dev/null || { echo "$cxx missing"; echo "0 passed, 1 failed"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git ls-files --cached --others --exclude-standard -- '*.h' | sort -u |
  while read -r f; do [ -e "$f" ] && echo "$f"; done > "$work/headers"
# Each failing header leaves a file of its own: its name, then the errors.
# shellcheck disable=SC2016
xargs -r -d '\n' -P "$(nproc)" -n 1 sh -c '
  log=$(mktemp "$2/XXXXXX.log")
  { echo "$3"; printf "#include \"%s\"\n" "$3" | "$1" -std=c++17 -fsyntax-only -I. -x c++ - 2>&1; } >"$log" && rm -f "$log"
' check "$cxx" "$work" < "$work/headers"
total=$(wc -l < "$work/headers")
fail=0
for log in "$work"/*.log; do
  [ -e "$log" ] || continue
  fail=$((fail + 1))
  echo "FAIL: $(head -1 "$log") does not compile alone:"
  sed -n '2,6s/^/  /p' "$log"
done
echo "$((total - fail)) passed, $fail failed"
[ $fail -eq 0 ]
