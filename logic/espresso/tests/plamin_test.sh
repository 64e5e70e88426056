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

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
