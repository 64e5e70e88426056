#!/usr/bin/env bash
# No run loses a file: each program is stopped by SIGTERM at every file it
# opens and at every file it puts in place (strace's signal injection), and
# runs out of disk at every page it writes (a small tmpfs that it fills),
# against every output it writes: vhsyn's PLA file, VHDL model, size listing,
# QDIF netlist and debug files, eqtune's PLA file, devplace's JEDEC file and
# placement listing. After each run the outputs are all the older files,
# whole, or all the complete new ones (the new one of an undisturbed run, times
# masked), a run that ends with status 0 has replaced them all, and no
# temporary file is left. A report that cannot be written makes the run fail
# and replaces nothing. The reports take their places at the end of every
# run, a failed one included, and never mix the lines of two runs. Two runs
# that replace the same outputs at once leave one run's whole set. A
# read-only file system, a file-size limit and running out of memory end a
# run with a word. Where this system cannot run strace or mount a tmpfs (in
# a private mount namespace), that part says so and is skipped.
#
# The tmpfs part needs a mount namespace of its own: the script enters one
# first (as root, or through a user namespace) and runs there.
if [ -z "${ZYRA_FAULTS_NAMESPACE:-}" ]; then
  for how in "-m" "-Urm"; do
    if unshare $how true 2>/dev/null; then
      ZYRA_FAULTS_NAMESPACE=yes exec unshare $how bash "$0" "$@"
    fi
  done
  export ZYRA_FAULTS_NAMESPACE=none
fi
. "${ZYRA_SOURCE_DIR:?}/tests/support/script_lib.sh"
require vhsyn
require eqtune
require devplace
require mkvif

# ---- the inputs, outside the directories where the programs write ----
mkdir in
cat > in/lat.recipe <<R
design lat
entity k826
port e, d, a, b : in bit
port q, y : out bit
attribute order_code of k826 : entity is "KV2K826-143JC"
$(pins e:2 d:3 q:7)
end k826
architecture rtl of k826
begin
q <= (e and d) or (not e and q)
y <= a xor b
end rtl
R
cat > in/mux.recipe <<'R'
design mux
entity mux
port s0, s1, a, b, c, d : in bit
port y : out bit
attribute part_name of mux : entity is "K837"
end mux
architecture rtl of mux
begin
y <= (not s0 and not s1 and a) or (s0 and not s1 and b) or (not s0 and s1 and c) or (s0 and s1 and d)
end rtl
R
mkvif in/lat.recipe in/lat.vif || bad "mkvif lat"
mkvif in/mux.recipe in/mux.vif || bad "mkvif mux"
cp "$src/examples/devplace-basic/counter.pla" in/
# Both register forms come out of eqtune's first pass; a later pass keeps one.
eqtune in/counter.pla -out in/p1.pla -rpt in/p1.rpt -path "$data" -silent || bad "eqtune for devplace's input"
eqtune in/p1.pla -pass 2 -out in/fit.pla -rpt in/fit.rpt -path "$data" -silent || bad "eqtune's later pass for devplace's input"
in=$work/in

# The runs: a name, the outputs, and the command (run in the directory that
# takes the outputs).
configs=(vhsyn_lat vhsyn_mux eqtune devplace)
outputs_vhsyn_lat="lat.pla lat.vh2 lat.bl1 lat.lat"
outputs_vhsyn_mux="mux.qdf mux.mux"
outputs_eqtune="tuned.pla"
outputs_devplace="fit.jed fit.plc"
reports_vhsyn_lat=lat.rpt reports_vhsyn_mux=mux.rpt reports_eqtune=eq.rpt reports_devplace=fit.rpt
cmd_vhsyn_lat() { env ZYRA_LATCH_DEBUG=4 "$@" vhsyn "$in/lat" -%C -%Q -q; }
cmd_vhsyn_mux() { env ZYRA_MUX_DEBUG=4 "$@" vhsyn "$in/mux" -q; }
cmd_eqtune() { env "$@" eqtune "$in/counter.pla" -out tuned.pla -rpt eq.rpt -path "$data" -silent; }
cmd_devplace() { env "$@" devplace "$in/fit.pla" -out fit.jed -rpt fit.rpt -plc fit.plc -orcad -path "$data" -silent; }
program_of() { case $1 in vhsyn*) echo vhsyn ;; *) echo "$1" ;; esac; }
# "env" runs the program under what comes first: nothing, or strace.
run() { local c=$1; shift; "cmd_$c" "$@" > /dev/null 2>&1; }

# The text of an output without what changes from run to run: lines that
# hold a time, and the transmission checksum of a JEDEC file, which counts them.
masked() { sed -E '/[0-9]{2}:[0-9]{2}:[0-9]{2}/d; /^\x03/d' "$1"; }

# The complete outputs of an undisturbed run.
mkdir ref
for c in "${configs[@]}"; do
  (cd ref && run "$c") || bad "$c: the undisturbed run failed"
  outs=outputs_$c reports=reports_$c
  for o in ${!outs} ${!reports}; do
    [ -s "ref/$o" ] || bad "$c: the undisturbed run wrote no $o"
    masked "ref/$o" > "ref/$o.masked"
  done
done

# seed DIR CONFIG: the older outputs, each with a text of its own.
seed() {
  local o outs=outputs_$2
  for o in ${!outs}; do printf 'older %s\n' "$o" > "$1/$o"; done
}

# verify DIR CONFIG STATUS WHAT [EXTRA...]: every output is the older file or
# the complete new one; status 0 means all are new; nothing else is left in
# the directory but the outputs, the report and the EXTRA names.
verify() {
  local dir=$1 c=$2 status=$3 what=$4 o left name
  shift 4
  local outs=outputs_$c reports=reports_$c new=0 old=0
  for o in ${!outs}; do
    if [ "$(cat "$dir/$o" 2>/dev/null)" = "older $o" ]; then
      old=$((old + 1))
    elif [ -f "$dir/$o" ] && masked "$dir/$o" | cmp -s - "ref/$o.masked"; then
      new=$((new + 1))
    else
      bad "$c, $what: $o is neither the older file nor a complete new one"
      continue
    fi
    ok
  done
  if [ "$status" -eq 0 ] && [ $old -ne 0 ]; then bad "$c, $what: status 0 with $old older outputs left"; fi
  check "$c, $what: all outputs older or all new ($old older, $new new)" '[ $old -eq 0 ] || [ $new -eq 0 ]'
  left=
  for name in $(ls -A "$dir"); do
    case " ${!outs} ${!reports} $* " in *" $name "*) ;; *) left="$left $name" ;; esac
  done
  check "$c, $what: nothing left behind ($left)" '[ -z "$left" ]'
}

# ---- SIGTERM at every opening of a file and every rename ----
strace_ok=no
command -v strace > /dev/null && strace -qq -o /dev/null true 2> /dev/null && strace_ok=yes
if [ "$strace_ok" != yes ]; then
  echo "skipped: SIGTERM at every file (strace is missing or cannot trace here)"
else
  for c in "${configs[@]}"; do
    rm -rf t && mkdir t
    (cd t && run "$c" strace -f -qq -o ../trace.txt -e trace=openat,rename,renameat,renameat2)
    opens=$(grep -c ' openat(' trace.txt)
    # The dynamic loader's openings come first: a signal there meets no file.
    first=$(grep ' openat(' trace.txt | grep -nvE '"[^"]*(\.so(\.[0-9]+)*|ld\.so\.cache)"' | head -1 | cut -d: -f1)
    rename=$(grep -oE ' (rename|renameat|renameat2)\(' trace.txt | head -1 | tr -d ' (')
    renames=$(grep -c " $rename(" trace.txt)
    check "$c: files opened and put in place ($opens, $renames)" '[ "$opens" -gt 0 ] && [ "$renames" -gt 0 ]'
    # SIGPIPE (a reader of the console that has gone) ends the run as
    # SIGTERM does. The report is the older one, or the run's whole report
    # where the signal came at its renaming, the run's last step.
    reports=reports_$c
    for how in "openat TERM" "$rename TERM" "openat PIPE"; do
      set -- $how
      call=$1 sig=$2
      from=${first:-1} count=$opens
      [ "$call" = openat ] || from=1 count=$renames
      for n in $(seq "$from" "$count"); do
        rm -rf t && mkdir t && seed t "$c" && printf 'older report\n' > "t/${!reports}"
        (cd t && run "$c" strace -f -qq -o /dev/null -e trace="$call" -e inject="$call":signal=$sig:when="$n")
        verify t "$c" $? "SIG$sig at $call $n"
        check "$c, SIG$sig at $call $n: the report is the older one or the run's whole one" \
          '[ "$(cat "t/${!reports}")" = "older report" ] || masked "t/${!reports}" | cmp -s - "ref/${!reports}.masked"'
      done
    done
    # SIGKILL cannot be caught: the temporary files it leaves are removed by
    # the next run of the same program, which knows them by their names
    # (their process is gone). A temporary file of a live process, and one of
    # another program, stay.
    true &
    gone=$!
    wait $gone
    # The next run is tried once for each set of files that SIGKILL leaves.
    left_once=0 seen=" "
    for n in $(seq "${first:-1}" "$opens"); do
      rm -rf t && mkdir t && seed t "$c"
      (cd t && run "$c" strace -f -qq -o /dev/null -e trace=openat -e inject=openat:signal=KILL:when="$n")
      left=$(ls -A t | grep -- '-tmp-' | sed -E 's/-tmp-[0-9]+-.{6}$//' | tr '\n' ,)
      [ -n "$left" ] || continue
      left_once=1
      case "$seen" in *" $left "*) continue ;; esac
      seen="$seen$left "
      outs=outputs_$c
      set -- ${!outs}
      live="$1.$(program_of $c)-tmp-$$-AbCdEf" other="$1.other-tmp-$gone-AbCdEf"
      touch "t/$live" "t/$other"
      (cd t && run "$c")
      status=$?
      check "$c, after SIGKILL at openat $n: the next run succeeds" '[ $status -eq 0 ]'
      verify t "$c" $status "the run after SIGKILL at openat $n" "$live" "$other"
      check "$c: a live process's temporary file stays" '[ -e "t/$live" ] && [ -e "t/$other" ]'
    done
    check "$c: SIGKILL left temporary files at some opening" '[ $left_once -eq 1 ]'
  done
fi

# ---- two runs at once ----
# Two runs that replace the same outputs from other inputs: the first is
# slowed after its first rename, and the second starts then, so that it comes
# to its own renames in the middle of the first run's. A run takes a lock
# around its renames: the outputs are all one run's, never some from each
# run, and both succeed.
mkdir in2
sed -e 's/^y <= a xor b$/y <= a and b/' -e 's/^q <= (e and d)/q <= (e and not d)/' in/lat.recipe > in2/lat.recipe
mkvif in2/lat.recipe in2/lat.vif || bad "mkvif lat (second)"
sed 's/q0:7  q1:8/q0:8  q1:7/' in/counter.pla > in2/counter.pla
eqtune in2/counter.pla -out in2/p1.pla -rpt in2/p1.rpt -path "$data" -silent || bad "eqtune for the second input"
eqtune in2/p1.pla -pass 2 -out in2/fit.pla -rpt in2/fit.rpt -path "$data" -silent || bad "eqtune's later pass for the second input"
if [ "$strace_ok" != yes ]; then
  echo "skipped: two runs at once (strace is missing or cannot trace here)"
else
  renames="rename,renameat,renameat2"
  for c in vhsyn_lat eqtune devplace; do
    outs=outputs_$c reports=reports_$c
    rm -rf ref2 && mkdir ref2
    (cd ref2 && in=$work/in2 run "$c") || bad "$c: the undisturbed run of the second input failed"
    for o in ${!outs} ${!reports}; do masked "ref2/$o" > "ref2/$o.masked"; done
    rm -rf t && mkdir t && seed t "$c"
    (cd t && run "$c" strace -f -qq -o /dev/null -e trace=$renames -e inject=$renames:delay_exit=1000000:when=1) &
    first_run=$!
    # The first run's first rename has put one of its files in place (or the
    # run has ended: no limit of time, a busy machine only slows it).
    while kill -0 $first_run 2>/dev/null; do
      for o in ${!outs}; do [ "$(cat "t/$o")" = "older $o" ] || break 2; done
      sleep 0.02
    done
    (cd t && in=$work/in2 run "$c")
    second=$?
    wait $first_run
    first=$?
    check "$c, two runs at once: both succeed ($first, $second)" '[ $first -eq 0 ] && [ $second -eq 0 ]'
    # Each output is the first run's, the second's, or (the same in both) either.
    firsts=0 seconds=0
    for o in ${!outs}; do
      masked "t/$o" | cmp -s - "ref/$o.masked" && in_first=1 || in_first=0
      masked "t/$o" | cmp -s - "ref2/$o.masked" && in_second=1 || in_second=0
      check "$c, two runs at once: $o is one run's whole file" '[ $in_first -eq 1 ] || [ $in_second -eq 1 ]'
      [ $in_second -eq 1 ] || firsts=$((firsts + 1))
      [ $in_first -eq 1 ] || seconds=$((seconds + 1))
    done
    check "$c, two runs at once: the outputs are one run's ($firsts only the first's, $seconds only the second's)" \
      '[ $firsts -eq 0 ] || [ $seconds -eq 0 ]'
    check "$c, two runs at once: the report is one run's whole report" \
      'masked "t/${!reports}" | cmp -s - "ref/${!reports}.masked" || masked "t/${!reports}" | cmp -s - "ref2/${!reports}.masked"'
    left=$(ls -A t | grep -vxF -e "${!reports}" $(printf -- '-e %s ' ${!outs}))
    check "$c, two runs at once: nothing left behind ($left)" '[ -z "$left" ]'
  done
fi

# ---- a full disk at every page ----
if [ "$ZYRA_FAULTS_NAMESPACE" != yes ] || ! mkdir disk || ! mount -t tmpfs -o size=1m,mode=0755 tmpfs disk 2> /dev/null; then
  echo "skipped: a full disk at every page (no tmpfs can be mounted here)"
else
  page=$(stat -f -c %S disk)
  for c in "${configs[@]}"; do
    succeeded=0
    # k free pages, from none up to enough for the whole run.
    for k in $(seq 0 40); do
      rm -rf disk/* && seed disk "$c"
      free=$(stat -f -c %a disk)
      [ "$free" -gt "$k" ] && fallocate -l $(((free - k) * page)) disk/filler
      (cd disk && run "$c")
      status=$?
      verify disk "$c" $status "disk full with $k free pages" filler
      if [ $status -eq 0 ]; then
        succeeded=1
        break
      fi
    done
    check "$c: the run succeeds once the disk has room" '[ $succeeded -eq 1 ]'
  done
  umount disk

  # ---- a directory that takes no new file ----
  # No inode is left for a temporary file, though the older outputs (and the
  # report) could be written in place: the run refuses, naming the output and
  # saying that the disk is full, and every older file stays whole (written
  # in place, a signal or a full disk would cut it).
  mount -t tmpfs -o size=1m,nr_inodes=16,mode=0755 tmpfs disk
  for c in "${configs[@]}"; do
    rm -rf disk/* && seed disk "$c"
    reports=reports_$c
    : > "disk/${!reports}"
    k=0
    while touch disk/f$k 2> /dev/null; do k=$((k + 1)); done
    (cd disk && run "$c")
    status=$?
    check "$c, no inode left: the run fails (status $status)" '[ $status -ne 0 ]'
    outs=outputs_$c
    named="($(echo ${!outs} | tr ' ' '|'))"
    check "$c, no inode left: the report says the disk is full, naming an output" \
      'grep -qE "Abort: .*$named.*Out of disk space|Error: Not enough disk space to create file $named\." "disk/${!reports}"'
    verify disk "$c" $status "no inode left" $(cd disk && ls f*)
    outs=outputs_$c
    for o in ${!outs}; do check "$c, no inode left: $o stays older" '[ "$(cat disk/$o)" = "older $o" ]'; done
  done
  # Two inodes left: the report's temporary file takes one, the output's the
  # other, and the commit's lock file finds none. The lock file is named, as
  # a full disk (eqtune said it could not open its output).
  rm -rf disk/* && seed disk eqtune && : > disk/eq.rpt
  k=0
  while touch disk/f$k 2> /dev/null; do k=$((k + 1)); done
  rm disk/f0 disk/f1
  (cd disk && run eqtune)
  status=$?
  check "eqtune, no inode for the lock file: the run fails (status $status)" '[ $status -ne 0 ]'
  check "eqtune, no inode for the lock file: named, as a full disk" \
    'grep -qxF "  Error: Not enough disk space to create file tuned.pla.zyra-lock." disk/eq.rpt'
  check "eqtune, no inode for the lock file: tuned.pla stays older" '[ "$(cat disk/tuned.pla)" = "older tuned.pla" ]'
  umount disk

  # ---- a read-only file system ----
  # Under -silent, eqtune and devplace say on stderr that they cannot make
  # their reports, rather than end with status 2 and not a word.
  mount -t tmpfs -o ro,size=1m,mode=0755 tmpfs disk
  for c in eqtune devplace; do
    (cd disk && "cmd_$c" > ../stdout.txt 2> ../stderr.txt)
    status=$?
    reports=reports_$c
    check "$c, read-only file system: the run fails (status $status)" '[ $status -ne 0 ]'
    check "$c, read-only file system: stderr names the report" 'grep -qxF "  Error: Can not open file ${!reports}." stderr.txt'
  done
  umount disk
fi

# ---- a file-size limit ----
# A write beyond it fails as on a full disk and says so, the older outputs
# whole (SIGXFSZ does not end the run).
for c in vhsyn_lat eqtune devplace; do
  rm -rf t && mkdir t && seed t "$c"
  reports=reports_$c
  said=$( (cd t && ulimit -f 1 && "cmd_$c") 2>&1)
  status=$?
  check "$c, file-size limit: the run fails (status $status)" '[ $status -ne 0 ]'
  check "$c, file-size limit: it says the disk is full" \
    '{ echo "$said"; cat "t/${!reports}" 2> /dev/null; } | grep -qE "Out of disk space|Not enough disk space"'
  verify t "$c" $status "file-size limit"
done

# ---- out of memory ----
# eqtune out of memory while it reads: the abort puts the report in place as
# every other end of a run does, leaving no temporary file.
if [ "${ZYRA_ALLOCATOR:-program}" != program ]; then
  echo "skipped: out of memory (the programs use the C library's allocator)"
else
  python3 - > in/big.pla <<'PY'
import random
random.seed(1)
n, p = 96, 4000
print("#$ DEVICE K820\n.i %d\n.o %d" % (n, n))
print(".ilb " + " ".join("i%d" % k for k in range(n)))
print(".ob " + " ".join("o%d" % k for k in range(n)))
print(".p %d" % p)
for k in range(p):
    print("".join(random.choices("01-", k=n)) + " " + "".join(random.choices("01", k=n)))
print(".e")
PY
  rm -rf t && mkdir t && printf 'older report\n' > t/eq.rpt
  said=$( (cd t && ulimit -v 40000 && eqtune "$in/big.pla" -out big.pla -rpt eq.rpt -path "$data" -silent) 2>&1)
  status=$?
  check "eqtune out of memory: aborted (status $status)" '[ $status -eq 255 ] && echo "$said" | grep -q "out of memory"'
  check "eqtune out of memory: the run's report is in place" '[ "$(head -1 t/eq.rpt)" != "older report" ] && grep -q "EQTUNE" t/eq.rpt'
  check "eqtune out of memory: nothing left behind" '[ "$(ls -A t)" = eq.rpt ]'
fi

# ---- an output whose name leaves no room for the temporary's suffix ----
long=$(printf 'n%.0s' $(seq 250)).pla
rm -rf t && mkdir t && printf 'older\n' > "t/$long"
(cd t && eqtune "$in/counter.pla" -out "$long" -rpt eq.rpt -path "$data" -silent)
status=$?
check "a name of 254 characters is replaced (status $status)" '[ $status -eq 0 ] && [ "$(head -c 5 "t/$long")" = "#VNT " ]'
check "... with nothing left behind" '[ "$(ls -A t | wc -l)" -eq 2 ]'

# ---- a report that cannot be written ----
# Its every write fails, its last one (the summary) too: the run fails and
# replaces nothing.
for c in "${configs[@]}"; do
  rm -rf t && mkdir t && seed t "$c"
  reports=reports_$c
  ln -s /dev/full "t/${!reports}"
  (cd t && run "$c")
  status=$?
  check "$c: a report that cannot be written fails the run (status $status)" '[ $status -ne 0 ]'
  case $c in vhsyn*) check "$c: status 1 when that is the only error" '[ $status -eq 1 ]' ;; esac
  # Under -silent the report was the only place for the message.
  case $c in eqtune | devplace)
    (cd t && "cmd_$c" > ../stdout.txt 2> ../stderr.txt)
    check "$c: under -silent the failed report is said on stderr" 'grep -q "Not enough disk space" stderr.txt' ;;
  esac
  verify t "$c" $status "report on a full disk"
  outs=outputs_$c
  for o in ${!outs}; do check "$c: report on a full disk leaves $o older" '[ "$(cat t/$o)" = "older $o" ]'; done
done

# ---- a placement listing that cannot be written ----
# The JEDEC file and the listing go in place together: the JEDEC file stays
# the older one, not deleted nor replaced.
rm -rf t && mkdir t && seed t devplace
rm t/fit.plc && mkdir t/fit.plc
(cd t && run devplace)
status=$?
check "devplace: a listing that cannot be written fails the run (status $status)" '[ $status -eq 1 ]'
check "devplace: ... naming the listing" 'grep -qx "  Error: Can not open file fit.plc." t/fit.rpt'
check "devplace: ... and the older JEDEC file stays whole" '[ "$(cat t/fit.jed)" = "older fit.jed" ]'
check "devplace: ... with nothing left behind" '[ "$(ls -A t | tr "\n" " ")" = "fit.jed fit.plc fit.rpt " ]'

# ---- vhsyn's report ----
# Written aside, it takes its place at every end of a run, an aborted one's
# included (a run ended by a signal leaves the older one: above).
rm -rf t && mkdir t && printf 'older report\n' > t/bad.rpt && printf 'not a design file\n' > t/bad.vif
(cd t && vhsyn bad > /dev/null 2>&1)
status=$?
check "vhsyn: a file that is no design file aborts the run (status $status)" '[ $status -eq 255 ]'
check "vhsyn: ... and its report, in place, says why" 'grep -q "Abort:  (E49) Not a design file" t/bad.rpt'
check "vhsyn: ... with nothing left behind" '[ "$(ls -A t | tr "\n" " ")" = "bad.rpt bad.vif " ]'

# ---- devplace's report ----
# The report is written aside and put in place at the end of every run that
# gets that far, a failed one included; a run ended by a signal leaves the
# older report whole. Two runs in one directory never mix their lines in
# the one "$DEVPLACE.RPT" they share.
# A design of more pins than the device has: the run fails (status 2) and its
# report says why.
python3 - > in/wide.pla <<'PY'
n, m = 29, 12
print("#$ DEVICE K826")
print("#$ PINS %d " % (n + m) + " ".join("i%d" % k for k in range(m)) + " " + " ".join("o%d" % k for k in range(n)))
print(".i %d\n.o %d\n.ilb " % (m, n) + " ".join("i%d" % k for k in range(m)) + "\n.ob " + " ".join("o%d" % k for k in range(n)))
print(".p %d" % n)
for k in range(n):
    print("".join("01-"[(k * 7 + j * 5) % 3] for j in range(m)) + " " + "".join("1" if u == k else "0" for u in range(n)))
print(".e")
PY
rpt='$DEVPLACE.RPT'
# The JEDEC files are named apart, so that only the report is shared. The
# first word is what runs devplace (env, or strace and its options), the
# rest are more options.
cmd_fit() { local under=$1; shift; $under devplace "$in/fit.pla" -out fit.jed -path "$data" -silent "$@"; }
cmd_wide() { local under=$1; shift; $under devplace "$in/wide.pla" -out wide.jed -path "$data" -silent "$@"; }
for c in fit wide; do
  rm -rf "ref_$c" && mkdir "ref_$c"
  (cd "ref_$c" && "cmd_$c" env)
  masked "ref_$c/$rpt" > "ref_$c.masked"
done
status=$( (cd ref_wide && cmd_wide env); echo $?)
check "devplace: a failing fit ends with status 2 ($status)" '[ "$status" -eq 2 ]'
check "devplace: ... and leaves its report, saying why and ending in its summary" \
  'grep -qx "  Error: Too many PIN signals required in design to fit device." "ref_wide/$rpt" && [ "$(tail -1 "ref_wide/$rpt")" = "Errors Detected." ]'
# -arpt goes on from the older report's text.
rm -rf t && mkdir t && printf 'older report\n' > t/a.rpt
(cd t && cmd_wide env -arpt a.rpt)
check "devplace: -arpt keeps the older text and adds the run's whole report" \
  '[ "$(head -1 t/a.rpt)" = "older report" ] && tail -n +2 t/a.rpt | masked /dev/stdin | grep -v "^ReportFile " | cmp -s - <(grep -v "^ReportFile " ref_wide.masked)'
# A run that ends through the frame's own exit (a JEDEC file that cannot be
# written ends it at once) still puts its report in place.
rm -rf t && mkdir t && ln -s /dev/full t/fit.jed
(cd t && cmd_fit env)
status=$?
check "devplace: a JEDEC file on a full disk fails the run (status $status)" '[ $status -eq 1 ]'
check "devplace: ... and its report, in place, says so" 'grep -qx "  Error: Not enough disk space." "t/$rpt"'
check "devplace: ... with nothing left behind" '[ "$(ls -A t | tr "\n" " ")" = "\$DEVPLACE.RPT fit.jed " ]'
# Each write slowed down (strace, where it can run), so that the two runs
# surely overlap.
slow=env
if command -v strace > /dev/null && strace -qq -o /dev/null true 2> /dev/null; then
  slow="strace -f -qq -o /dev/null -e trace=write -e inject=write:delay_exit=500"
fi
for n in 1 2 3; do
  rm -rf t && mkdir t
  (cd t && cmd_fit "$slow") &
  (cd t && cmd_wide "$slow") &
  wait
  masked "t/$rpt" > t.masked
  check "devplace: two runs together, round $n: the report is one run's whole text" \
    'cmp -s t.masked ref_fit.masked || cmp -s t.masked ref_wide.masked'
  check "devplace: ... with nothing left behind" '[ "$(ls -A t | tr "\n" " ")" = "\$DEVPLACE.RPT fit.jed " ]'
done
if [ "$slow" = env ]; then
  echo "skipped: SIGTERM while the report is written (strace is missing or cannot trace here)"
else
  for c in fit wide; do
    rm -rf t && mkdir t && printf 'older report\n' > "t/$rpt"
    (cd t && "cmd_$c" "strace -f -qq -o /dev/null -e trace=write -e inject=write:signal=TERM:when=40")
    status=$?
    check "devplace ($c): SIGTERM at the 40th write ends the run (status $status)" '[ $status -eq 255 ]'
    check "devplace ($c): ... and leaves the older report whole" '[ "$(cat "t/$rpt")" = "older report" ] && [ "$(ls -A t)" = "$rpt" ]'
  done
fi

finish
