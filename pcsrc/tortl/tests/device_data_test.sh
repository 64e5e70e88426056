#!/usr/bin/env bash
# Every device that both devices.dat (vhsyn) and pld.opt (eqtune, devplace)
# describe is one device under one name: the same pin count, and every order
# code of devices.dat is the package name of a PINXREF line of pld.opt whose
# labels are the pin names of the order code's package in devices.dat. A PLA
# that vhsyn writes for an order code names that package, so eqtune and
# devplace find the pins vhsyn placed.
. "${ZYRA_SOURCE_DIR:?}/tests/support/script_lib.sh"

python3 - "$data/devices.dat" "$data/pld.opt" > result.txt <<'PY'
import re, sys

def devices_dat(path):
    """Device sections (names beginning with 'k') with their pin count,
    order codes and package pin tables (letter -> {pin: label})."""
    devices, name, sub = {}, None, None
    for line in open(path):
        line = line.rstrip('\n')
        m = re.match(r'#section (\S+)', line)
        if m:
            name = m.group(1).lower() if m.group(1).lower().startswith('k') else None
            if name:
                devices[name] = {'count': None, 'codes': [], 'pinout': {}}
            sub = None
            continue
        if line.startswith('#end') or name is None or line.startswith('#'):
            if line.startswith('#end'):
                name = None
            continue
        words = line.split()
        if not words:
            continue
        d = devices[name]
        if words[0] == 'begin':
            sub, letter = words[1], None
        elif words[0] == 'end':
            sub = None
        elif sub == 'setup' and words[0] == 'count:':
            d['count'] = int(words[1])
        elif sub == 'ordercode':
            d['codes'].append(words[0])
        elif sub == 'pinout':
            if re.match(r'^[A-Za-z]:$', words[0]):
                letter = words[0][0].lower()
                d['pinout'][letter] = {}
                words = words[1:]
            for pair in words:
                pin, label = pair.split(':', 1)
                d['pinout'][letter][int(pin)] = label.lower()
    return devices

def pld_opt(path):
    """$DEVICE sections with their pin count and PINXREF tables
    (package -> {pin: label}, power and unconnected entries kept apart)."""
    devices, name, words = {}, None, []
    for line in open(path):
        if line.startswith('$DEVICE'):
            w = line.split()
            name = w[1].lower()
            devices[name] = {'count': int(w[2]), 'xref': {}}
            continue
        if line.startswith('$') or name is None:
            name = None if line.startswith('$') else name
            continue
        if line.lstrip().startswith('"'):
            continue  # a comment line of the section
        words = line.split()
        if words[:1] == ['!']:
            current = words[1:]
            devices[name].setdefault('_options', []).append(current)
        elif devices[name].get('_options'):
            devices[name]['_options'][-1].extend(words)
    for d in devices.values():
        for option in d.pop('_options', []):
            if option and option[0] == 'PINXREF':
                package, entries = option[1].lower(), option[4:]
                table = {}
                for e in entries:
                    if e == ';':
                        break
                    pin, label = e.split(':', 1)
                    label = label.lower()  # vhsyn reads devices.dat in lower case
                    if int(pin) > 0:
                        table[int(pin)] = label
                    else:
                        table.setdefault('power', {})[label] = int(pin)
                d['xref'][package] = table
    return devices

dat, opt = devices_dat(sys.argv[1]), pld_opt(sys.argv[2])
shared = sorted(set(dat) & set(opt))
print('shared', ' '.join(shared))
for name in shared:
    d, o = dat[name], opt[name]
    print(f'{name} count', 'ok' if d['count'] == o['count'] else f"{d['count']} vs {o['count']}")
    if not d['codes']:
        print(f'{name} codes none')
    for code in d['codes']:
        m = re.match(r'^[A-Za-z0-9]+-[0-9]+([A-Za-z])', code)
        xref = o['xref'].get(code.lower())
        if xref is None:
            print(f'{name} {code} no PINXREF')
            continue
        pins = d['pinout'].get(m.group(1).lower() if m else '')
        if pins is None:
            print(f'{name} {code} no pinout')
            continue
        power = xref.get('power', {})
        wrong = [p for p in range(1, d['count'] + 1)
                 if pins.get(p) != xref.get(p) and not (p not in xref and pins.get(p) in power)]
        print(f'{name} {code}', 'ok' if not wrong else 'differs at pins ' + ' '.join(map(str, wrong[:8])))
PY
status=$?
check "the files are read (status $status)" '[ $status -eq 0 ]'
check "the 82x devices are in both files" 'grep -q "^shared k820 k826 k827 k828$" result.txt'
while read -r device what verdict; do
  [ "$device" = shared ] && continue
  check "$device $what: $verdict" '[ "$verdict" = ok ]'
done < result.txt
finish
