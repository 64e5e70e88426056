#!/usr/bin/env bash
# Each library includes headers only of its own folder and of the libraries it
# may link (zyra_library's LINK_COMPONENTS, followed through), and its tests
# only those and the test support. The shared header-only test helpers of
# tests/support are checked where they are included, against what the including
# test may link. The list of libraries comes from the build
# tree (build/layout/libraries.txt).
set -u
exec python3 - "${ZYRA_SOURCE_DIR:?}" "${ZYRA_BUILD_DIR:?}/layout/libraries.txt" <<'PY'
import glob, os, re, sys

source, listing = sys.argv[1], sys.argv[2]
links, folder_of = {}, {}
for line in open(listing):
    words = line.split()
    if words:
        folder_of[words[0]] = words[1]
        links[words[0]] = words[2:]
library_in = {folder: name for name, folder in folder_of.items()}

def reachable(name):
    seen, todo = set(), [name]
    while todo:
        lib = todo.pop()
        if lib in seen or lib not in links:
            continue
        seen.add(lib)
        todo.extend(links[lib])
    return seen

def owner(header):
    folder = os.path.dirname(header)
    if folder.endswith('/tests'):
        folder = folder[:-len('/tests')]
    return library_in.get(folder)

include = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
support = 'tests/support/'

def includes(path):
    for number, text in enumerate(open(path, errors='replace'), 1):
        m = include.match(text)
        if m and '/' in m.group(1):
            yield number, m.group(1)

def header_only_helper(path):
    rel = os.path.relpath(path, source)
    return rel.startswith(support) and rel.endswith('.h') and not os.path.exists(path[:-2] + '.cpp')
passed = failed = 0
for name, folder in sorted(folder_of.items()):
    allowed = reachable(name)
    groups = [(glob.glob(os.path.join(source, folder, '*.cpp')) + glob.glob(os.path.join(source, folder, '*.h')), allowed),
              (glob.glob(os.path.join(source, folder, 'tests', '*')), allowed | reachable('zyra_test_support'))]
    problems = []
    for files, may in groups:
        for path in sorted(files):
            if not path.endswith(('.cpp', '.h', '.inc')) or header_only_helper(path):
                continue
            todo, seen = [path], set()
            while todo:
                current = todo.pop()
                if current in seen:
                    continue
                seen.add(current)
                for number, header in includes(current):
                    lib = owner(header)
                    if lib not in may:
                        where = os.path.relpath(current, source)
                        problems.append(f'{where}:{number}: "{header}" is of {lib or "no library"}')
                    if header.startswith(support) and header_only_helper(os.path.join(source, header)):
                        todo.append(os.path.join(source, header))
    if problems:
        failed += 1
        print(f'FAIL: {name} includes what it does not link:')
        print('\n'.join('  ' + p for p in problems))
    else:
        passed += 1
print(f'{passed} passed, {failed} failed')
sys.exit(1 if failed else 0)
PY
