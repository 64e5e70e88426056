#!/usr/bin/env bash
# The README's library table says what CMake declares: one row per library
# (zyra_library), with its folder and the libraries it may link, each of them
# in an earlier row, so that the table a reader starts from cannot drift from
# the build. The links column
# names a foundation library by its last word (frame for foundation_frame) and
# zlib for ZLIB::ZLIB. The list of libraries comes from the build tree
# (build/layout/libraries.txt).
set -u
exec python3 - "${ZYRA_SOURCE_DIR:?}/README.md" "${ZYRA_BUILD_DIR:?}/layout/libraries.txt" <<'PY'
import re, sys

readme, listing = sys.argv[1], sys.argv[2]

def short(name):
    if '::' in name:
        return name.split('::')[-1].lower()
    return name[len('foundation_'):] if name.startswith('foundation_') else name

declared = {}
for line in open(listing):
    words = line.split()
    if words:
        declared[words[0]] = (words[1], sorted(short(w) for w in words[2:]))

# The rows of the table that follows the heading line of its columns.
table, rows, problems = False, {}, []
for number, text in enumerate(open(readme), 1):
    if text.startswith('| library | folder | links |'):
        table = True
        continue
    if not table:
        continue
    if not text.startswith('|'):
        break
    cells = [c.strip() for c in text.strip().strip('|').split('|')]
    if set(cells[0]) <= set('- '):
        continue
    name = cells[0].strip('`')
    folder = cells[1].strip('`').rstrip('/')
    links = sorted(w for w in re.split(r'[,\s]+', cells[2]) if w and w != '-')
    if name in rows:
        problems.append(f'README.md:{number}: a second row for {name}')
    rows[name] = (number, folder, links)
    later = [w for w in links if w not in {short(r) for r in rows} and w != 'zlib']
    if later:
        problems.append(f'README.md:{number}: {name} links {" ".join(later)}, not in an earlier row')

if not rows:
    problems.append('README.md has no library table')
for name, (folder, links) in sorted(declared.items()):
    if name not in rows:
        problems.append(f'{name} ({folder}) has no row in the table')
        continue
    number, row_folder, row_links = rows[name]
    if row_folder != folder:
        problems.append(f'README.md:{number}: {name} is in {folder}/, not {row_folder}/')
    if row_links != links:
        missing = sorted(set(links) - set(row_links))
        extra = sorted(set(row_links) - set(links))
        problems.append(f'README.md:{number}: {name} links ' + ', '.join(
            ([f'also {" ".join(missing)}'] if missing else []) + ([f'not {" ".join(extra)}'] if extra else [])))
for name, (number, _, _) in sorted(rows.items()):
    if name not in declared:
        problems.append(f'README.md:{number}: {name} is no library CMake declares')
for p in problems:
    print('FAIL: ' + p)
print(f'{len(declared)} libraries, {len(rows)} rows')
print(f'{0 if problems else 1} passed, {1 if problems else 0} failed')
sys.exit(1 if problems else 0)
PY
