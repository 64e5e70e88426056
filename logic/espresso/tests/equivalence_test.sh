#!/bin/bash
# Minimizes generated PLAs with plamin and has berkeley-abc prove every
# result equivalent to its input (with don't-cares: ON <= result <= ON+DC),
# plus the behaviour of the structural subcommands.
set -u
here=$(cd "$(dirname "$0")" && pwd)
# The system interpreter starts much faster than a version-manager shim.
py=python3
[ -x /usr/bin/python3 ] && py=/usr/bin/python3
gen="$py $here/plagen.py"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

if ! command -v berkeley-abc >/dev/null; then
    echo "berkeley-abc is missing"
    exit 1
fi
pass=0
fail=0
ok() { pass=$((pass + 1)); }
bad() { fail=$((fail + 1)); echo "FAIL: $*"; }

# Equivalence checks are queued and run by one berkeley-abc process at the
# end (its start-up dominates otherwise); a label fails when any of its
# checks does.
nq=0
cmds=""
queue() { # label pla1 pla2
    nq=$((nq + 1))
    cp "$2" "q$nq.a.pla"
    cp "$3" "q$nq.b.pla"
    echo "$1" >"q$nq.label"
    cmds="$cmds cec q$nq.a.pla q$nq.b.pla;"
}

# The result of plamin on $1 must implement $1.
check_result() {
    local pla=$1 res=$2 what=$3
    if grep -q '^\.type fd' "$pla"; then
        # A minterm in both the ON-set and the DC-set is a don't-care:
        # ON <= result + DC and result <= ON + DC.
        $gen dcfiles "$pla" "$res" all.pla resdc.pla ondc.pla
        queue "$what" all.pla resdc.pla
        queue "$what" all.pla ondc.pla
    else
        queue "$what" "$pla" "$res"
    fi
}

$gen gen set
for g in "-N 3 -a" "-N 2 -m" "-N 3 -m" "-N 5 -s" "-N 6 -r" "-N 5 -n"; do
    name=abc$(tr -d ' -' <<<"$g")
    berkeley-abc -c "gen $g $name.blif; read $name.blif; collapse; write_pla set/$name.pla" >/dev/null 2>&1
done

for pla in set/*.pla; do
    base=$(basename "$pla" .pla)
    inputs=$(awk '$1==".i"{print $2}' "$pla")
    for opt in "" -Dso -Dexact; do
        if [ "$opt" = -Dexact ] && [ "$inputs" -gt 8 ]; then continue; fi
        if plamin $opt "$pla" >res.pla 2>err.txt; then
            check_result "$pla" res.pla "$base $opt"
        else
            bad "$base $opt: status $? $(head -2 err.txt)"
        fi
    done
done

# Small cases with a known answer.
printf '.i 2\n.o 1\n11 1\n10 1\n.e\n' >two.pla
if [ "$(plamin two.pla | grep -c '^1- 1$')" = 1 ]; then ok; else bad "11+10 gives 1-"; fi

for n in 4 12; do
    $py - "$n" >par.pla <<'EOF'
import itertools, sys
n = int(sys.argv[1])
print(".i %d\n.o 1" % n)
for b in itertools.product("01", repeat=n):
    if b.count("1") % 2:
        print("".join(b) + " 1")
print(".e")
EOF
    if [ "$(plamin par.pla | awk '$1==".p"{print $2}')" = $((1 << (n - 1))) ]; then ok; else bad "parity $n"; fi
done
$py - >par13.pla <<'EOF'
import itertools
print(".i 13\n.o 1")
for b in itertools.product("01", repeat=13):
    if b.count("1") % 2:
        print("".join(b) + " 1")
print(".e")
EOF
plamin par13.pla >/dev/null 2>&1
if [ $? = 2 ]; then ok; else bad "parity 13 ends with status 2"; fi

# Past the size at which the covering table gives way to a greedy cover.
if [ "$(plamin set/tcount16.pla | awk '$1==".p"{print $2}')" = 18 ]; then ok; else bad "terminal count of 16 bits"; fi
if [ "$(plamin set/pairs14.pla | awk '$1==".p"{print $2}')" = 14 ]; then ok; else bad "not all equal of 14 inputs"; fi

for k in 1 2 3; do
    if [ "$(plamin set/mux$k.pla | awk '$1==".p"{print $2}')" = $((1 << k)) ]; then ok; else bad "mux $k"; fi
done

# verify: two PLAs in one input.
plamin set/random1.pla >min.pla
plamin -Dverify set/random1.pla min.pla >v.txt
if [ $? = 0 ] && grep -qx "PLA's compared equal" v.txt; then ok; else bad "verify equal"; fi
head -n -2 min.pla >cut.pla && echo .e >>cut.pla
plamin -Dverify set/random1.pla cut.pla >v.txt
if [ $? = 1 ] && grep -qx "PLA comparison failed; the PLA's are not equivalent" v.txt; then ok; else bad "verify differ"; fi

# check on a complete fdr result.
plamin -o fdr set/random1.pla >fdr.pla
plamin -Dcheck fdr.pla >c.txt
if grep -qx "ON-SET and DC-SET are disjoint" c.txt && grep -qx "ON-SET and OFF-SET are disjoint" c.txt &&
    grep -qx "DC-SET and OFF-SET are disjoint" c.txt &&
    grep -qx "Union of ON-SET, OFF-SET and DC-SET is the universe" c.txt; then ok; else bad "check fdr"; fi

# disjoint: pairwise disjoint and equivalent.
for p in random1 sym6_exact3 decoder3; do
    plamin -Ddisjoint set/$p.pla >d.pla
    if $gen disjoint d.pla; then ok; else bad "disjoint $p"; fi
    queue "disjoint $p" set/$p.pla d.pla
done

# Output phases and pairing: exhaustive comparison under the chosen phase or pairs.
for p in random0 random1 decoder2; do
    for opt in -Dopo -Dopoall; do
        plamin $opt set/$p.pla >ph.pla 2>/dev/null
        if grep -q '^#.phase' ph.pla && $gen equal set/$p.pla ph.pla; then ok; else bad "$opt $p"; fi
    done
done
$py - >wide.pla <<'EOF'
import random
r = random.Random(7)
print(".i 15\n.o 1")
for _ in range(12):
    print("".join(r.choice("01--") for _ in range(15)) + " 1")
print(".e")
EOF
if (ulimit -t 30; exec plamin -Dpair wide.pla) >pr.pla && grep -q '^# pair is' pr.pla && [ "$(grep -o '(' pr.pla | wc -l)" = 7 ] &&
    $gen equal wide.pla pr.pla; then ok; else bad "pair on 15 inputs"; fi
plamin -Dpair set/sym6_exact3.pla >pr.pla
if $gen equal set/sym6_exact3.pla pr.pla; then ok; else bad "pair sym6"; fi

# map: the Gray-ordered map.
plamin -Dmap set/random0.pla >m.txt
$gen map set/random0.pla >m.expected
if cmp -s m.txt m.expected; then ok; else bad "map"; fi

# fsm needs two multiple-valued variables.
printf '.i 2\n.o 1\n10 1\n01 1\n.e\n' >mv.pla
plamin -Dfsm mv.pla >/dev/null 2>f.txt
st=$?
if [ $st = 1 ] && grep -q "disassemble_pla: need two multiple-valued variables" f.txt; then ok; else bad "fsm message"; fi

# The queued equivalence checks.
verdicts=$(berkeley-abc -c "$cmds" 2>&1 | grep '^Networks are')
if [ "$(grep -c . <<<"$verdicts")" != "$nq" ]; then
    bad "berkeley-abc gave $(grep -c . <<<"$verdicts") verdicts for $nq checks"
else
    declare -A failed=()
    i=0
    while read -r line; do
        i=$((i + 1))
        grep -q "Networks are equivalent" <<<"$line" || failed["$(cat q$i.label)"]=1
    done <<<"$verdicts"
    while read -r l; do
        if [ -n "${failed[$l]:-}" ]; then bad "not equivalent: $l"; else ok; fi
    done < <(for ((i = 1; i <= nq; i++)); do cat "q$i.label"; done | sort -u)
fi

echo "$pass passed, $fail failed"
[ "$fail" = 0 ]
