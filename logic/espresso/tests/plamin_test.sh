#!/bin/bash
# plamin: a PLA file, standard input, two files for the comparing
# subcommands, and the exit status of the minimizer's call.
set -u
PLAMIN=${PLAMIN:-plamin}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0
check() {  # check <name> <expected> <actual>
    if [ "$2" == "$3" ]; then
        passed=$((passed + 1))
    else
        echo "FAIL $1"; echo "expected: $2"; echo "actual:   $3"; failed=$((failed + 1))
    fi
}

printf '.type fdr\n.i 3\n.o 2\n.p 3\n1-0 1~\n01- 22\n000 ~0\n.end\n' > "$work/a.pla"
check file-echo "$(cat "$work/a.pla")" "$("$PLAMIN" -Decho -o fdr "$work/a.pla")"
check stdin-echo "$(cat "$work/a.pla")" "$("$PLAMIN" -Decho -ofdr < "$work/a.pla")"

printf '.i 1\n.o 1\n1 1\n.e\n' > "$work/one.pla"
printf '.i 1\n.o 1\n0 1\n.e\n' > "$work/zero.pla"
check two-files "ON-set is a tautology" "$("$PLAMIN" -Dunion "$work/one.pla" "$work/zero.pla" 2>/dev/null | "$PLAMIN" -Dtaut)"
"$PLAMIN" -Decho "$work/one.pla" "$work/zero.pla" > /dev/null 2> "$work/err"
check trailing "1 espresso: trailing arguments on command line" "$? $(cat "$work/err")"
"$PLAMIN" -Dnothing "$work/one.pla" 2> /dev/null
check bad-subcommand 1 $?
"$PLAMIN" -Decho "$work/missing.pla" 2> /dev/null
check missing-file 1 $?

# Status 2: plamin says what stopped the minimizer and names the outputs.
python3 - "$work" <<'END'
import itertools, random, sys
work = sys.argv[1]
with open(work + "/parity13.pla", "w") as f:  # 4096 cubes: the containment guard
    f.write(".i 13\n.o 1\n.ob p\n")
    f.writelines("".join(b) + " 1\n" for b in itertools.product("01", repeat=13) if b.count("1") % 2)
    f.write(".e\n")
r = random.Random(5)  # a cover that takes the heuristic several seconds
with open(work + "/slow.pla", "w") as f:
    f.write(".i 16\n.o 8\n")
    for _ in range(1500):
        out = "".join(r.choice("100") for _ in range(8))
        if "1" in out:
            f.write("".join(r.choice("01--") for _ in range(16)) + " " + out + "\n")
    f.write(".e\n")
END
"$PLAMIN" "$work/parity13.pla" > /dev/null 2> "$work/err"
check size-guard "2 plamin: a size guard stopped the minimizer (a cover or family too large to minimize), on the outputs p" \
    "$? $(cat "$work/err")"
ESPTIMEOUT=1 "$PLAMIN" "$work/slow.pla" > /dev/null 2> "$work/err"
check time-limit "2 plamin: the run-time limit of 1 s stopped the minimizer (ESPTIMEOUT), on 8 unnamed outputs" \
    "$? $(cat "$work/err")"

# --batch: each job as a plamin process of its own would run it. In one
# process the second section would start from the reduce order the first one
# left, which changes its result.
printf '.i 4\n.o 2\n111- 11\n-110 11\n010- 10\n11-1 10\n-1-1 01\n01-1 10\n0001 11\n1--1 01\n0--1 10\n1000 11\n--0- 10
1-1- 11\n0100 11\n110- 10\n--00 01\n10-- 10\n1111 11\n--01 11\n0111 01\n1-0- 10\n-100 10\n.e\n' > "$work/s1.pla"
printf '.i 7\n.o 3\n--1-11- 010\n1001-00 101\n0-11011 011\n-111--- 100\n-0-0--- 110\n110-100 011\n-101-10 101
-0100-1 011\n---01-1 100\n1-11-00 111\n111110- 011\n-1-111- 100\n111-10- 100\n-1--0-- 001\n-10-1-1 010
010-00- 011\n--1-010 101\n0---00- 010\n--000-1 100\n011-100 110\n.e\n' > "$work/s2.pla"
cd "$work"
printf 's1.pla\to1\te1\ns2.pla\to2\te2\t-Dso_both\ns2.pla\to3\te3\n' > jobs
check batch-statuses "0 0 0" "$("$PLAMIN" --batch jobs | paste -sd' ')"
check batch-first "$("$PLAMIN" s1.pla)" "$(cat o1)"
check batch-options "$("$PLAMIN" -Dso_both s2.pla)" "$(cat o2)"
check batch-fresh-start "$("$PLAMIN" s2.pla)" "$(cat o3)"
printf 's1.pla\to1\te1\nparity13.pla\to2\te2\ns1.pla\to3\te3\n' > jobs
rm -f o3
"$PLAMIN" --batch jobs > statuses
check batch-stops "2 0 2 no third" "$? $(paste -sd' ' statuses) $([ -e o3 ] && echo third || echo no third)"
check batch-error-file "plamin: a size guard stopped the minimizer (a cover or family too large to minimize), on the outputs p" \
    "$(cat e2)"
printf 'missing.pla\to1\te1\n' > jobs
"$PLAMIN" --batch jobs > /dev/null 2>&1
check batch-damaged 2 $?
cd - > /dev/null

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
