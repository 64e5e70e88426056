#!/usr/bin/env bash
# SIGTERM sent to vhsyn's process (not to one of its threads) at points
# spread over its run: at times spread from the moment its handlers are in
# place to its end, as its first temporary file appears, and as its lock
# files appear (it is putting its outputs in place); and, where strace can
# trace, while strace holds the run just after it took its first lock and
# just after it put its first output in place. Every run it reaches ends
# with status 255, leaves no temporary file and no lock file, and leaves the
# outputs all older or all new and whole. vhsyn runs on a thread of its own;
# the signal is the process's, which the kernel may give to any of its
# threads that takes it. The waits are the shell's own (no process per
# look, a fifth of a millisecond between looks), so that a busy machine
# still places the signals.
. "${ZYRA_SOURCE_DIR:?}/tests/support/script_lib.sh"
require vhsyn
require mkvif

mkvif "$src/examples/chain-counter/counter.recipe" counter.vif > /dev/null || bad "mkvif counter"
outputs="counter.pla counter.vh2"
# A file's text without the lines that hold a time, read by the shell
# itself (a process per look costs much on a busy machine).
masked() { # file: sets text
  local line
  text=
  while IFS= read -r line || [ -n "$line" ]; do
    [[ $line =~ [0-9]{2}:[0-9]{2}:[0-9]{2} ]] || text+=$line$'\n'
  done < "$1"
}
mkdir ref t
(cd ref && vhsyn ../counter -%C -q2 > /dev/null 2>&1) || bad "the undisturbed run failed"
declare -A reference
for f in $outputs; do
  masked ref/$f
  reference[$f]=$text
done
shopt -s nullglob dotglob

# A pause of the shell's own: a read that no data ends.
mkfifo never
exec {never}<> never
pause() { read -r -t "$1" -u $never; }
now_us() { local t=${EPOCHREALTIME/./}; echo $((10#$t)); }
# Until vhsyn (not the shell that starts it) has its handler of SIGTERM in
# place: 1 when it ended first.
handled() { # pid
  local key mask name
  while [ -e /proc/$1 ]; do
    read -r name < /proc/$1/comm 2> /dev/null
    [ "$name" = vhsyn ] && while read -r key mask; do
      [ "$key" = SigCgt: ] && [ $((0x$mask & 0x4000)) -ne 0 ] && return 0
    done < /proc/$1/status 2> /dev/null
    pause 0.0002
  done
  return 1
}
# Until a file of the pattern is in t/: 1 when the process ended first.
appears() { # pid pattern
  while [ -e /proc/$1 ]; do
    compgen -G "t/$2" > /dev/null && return 0
    pause 0.0002
  done
  return 1
}

# The run's length from its handlers on, undisturbed (the longest of three).
span=1
for k in 1 2 3; do
  (cd ref && exec vhsyn ../counter -%C -q2 > /dev/null 2>&1) &
  pid=$!
  handled $pid
  from=$(now_us)
  wait $pid
  t=$(($(now_us) - from))
  [ $t -gt $span ] && span=$t
done

# The run in t/ ended with the status: what it left.
verify() { # what status
  local what=$1 st=$2 f older=0 new=0 left
  check "$what: status 255, or 0 for a run the signal came after (got $st)" '[ $st -eq 255 ] || [ $st -eq 0 ]'
  left=(t/*zyra-lock* t/*-tmp-*)
  check "$what (status $st): no lock or temporary file left (${left[*]})" '[ ${#left[@]} -eq 0 ]'
  [ ${#left[@]} -eq 0 ] || rm -f "${left[@]}"
  for f in $outputs; do
    masked t/$f
    if [ "$text" = $'older\n' ]; then
      older=$((older + 1))
    elif [ "$text" = "${reference[$f]}" ]; then
      new=$((new + 1))
    fi
  done
  check "$what (status $st): the outputs all older or all new and whole ($older older, $new new)" \
    '[ $older -eq 2 ] || [ $new -eq 2 ]'
  [ $st -eq 0 ] && check "$what: a run that ends 0 has put its outputs in place" '[ $new -eq 2 ]'
}
fresh() {
  local f
  for f in $outputs; do echo older > t/$f; done
}

runs=24 signalled=0
for i in $(seq 1 $runs); do
  fresh
  # A CPU limit bounds each run; the waits only place the signal.
  (cd t && ulimit -t 20 && exec vhsyn ../counter -%C -q2 > /dev/null 2>&1) &
  pid=$!
  handled $pid
  case $((i % 3)) in
    0)
      d=$((span * 11 * i / runs / 10))
      printf -v d '%d.%06d' $((d / 1000000)) $((d % 1000000))
      pause $d
      ;;
    1) appears $pid '*-tmp-*' ;;
    2) appears $pid '*.zyra-lock' ;;
  esac
  kill -TERM $pid 2> /dev/null
  wait $pid
  status=$?
  [ $status -eq 255 ] && signalled=$((signalled + 1))
  verify "run $i" $status
done
# Most signals must come during the run, or the test tests nothing.
check "signalled runs: $signalled of $runs" '[ $signalled -ge $((runs / 3)) ]'

# strace holds the run for a second after the syscall (its first lock
# taken, its first output put in place); the signal comes meanwhile, while
# the run holds signals back, and acts once it lets go: status 255 always.
if ! command -v strace > /dev/null || ! strace -qq -o /dev/null true 2> /dev/null; then
  echo "skipped: SIGTERM while strace holds the run (strace is missing or cannot trace here)"
else
  for call in flock rename; do
    fresh
    rm -f traced.pid
    # The traced shell names its process, which then becomes vhsyn's.
    (cd t && ulimit -t 20 &&
      exec strace -f -qq -o /dev/null -e trace=$call -e inject=$call:delay_exit=1000000:when=1 \
        bash -c 'echo $$ > ../traced.pid; exec vhsyn ../counter -%C -q2 > /dev/null 2>&1') &
    tracer=$!
    pid=
    until [ -n "$pid" ] || [ ! -e /proc/$tracer ]; do
      [ -s traced.pid ] && read -r pid < traced.pid
      pause 0.0002
    done
    appears $pid '*.zyra-lock'
    kill -TERM $pid 2> /dev/null
    wait $tracer
    status=$?
    verify "held after its first $call" $status
    check "held after its first $call: status 255 (got $status)" '[ $status -eq 255 ]'
  done
fi

finish
