#!/bin/bash
# End-to-end runs through the program entry with the entrytest tool: response
# files, the shell link (with the linkserver tool at the shell's end), exit
# statuses, close signals and allocator misuse.
mode=${ZYRA_ALLOCATOR:-program}  # system-malloc: allocator misuse is not caught
pass=0
fail=0
check() { # name, condition command...
    local name=$1
    shift
    if "$@"; then pass=$((pass + 1)); else fail=$((fail + 1)); echo "FAILED: $name"; fi
}

work=$(mktemp -d /tmp/entry_run.XXXXXX)
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"

# Starts linkserver on a pipe number and waits until it listens, or has
# ended without listening (no limit of time: a busy machine starts it late).
start_server() { # pipe record [--no-ack]
    linkserver "$@" &
    server=$!
    until [ -S "$XDG_RUNTIME_DIR/DDE_zyramsg_$1" ]; do
        kill -0 $server 2>/dev/null || [ -S "$XDG_RUNTIME_DIR/DDE_zyramsg_$1" ] ||
            { echo "linkserver did not start"; return 1; }
        sleep 0.05
    done
}
# Waits until the file holds the arguments that the client prints once its
# handlers are in place, or the client has ended.
started() { # file pid
    until grep -q argc "$1" 2>/dev/null || ! kill -0 "$2" 2>/dev/null; do sleep 0.05; done
}

# --- Response files: nested files expand in order, missing ones vanish.
printf 'r1 @%s r4\n' "$work/inner" > "$work/outer"
printf 'r2\n@%s/none r3' "$work" > "$work/inner"
entrytest first "@$work/outer" last > "$work/out" 2>&1
printf 'argc=7\nargv[1]=first\nargv[2]=r1\nargv[3]=r2\nargv[4]=r3\nargv[5]=r4\nargv[6]=last\n' > "$work/want"
check "nested response files" cmp -s "$work/out" "$work/want"

# --- Shell link: pieces of 255 characters, the status, the argument vector.
start_server 7 "$work/rec"
entrytest -%wpipe7 -%wexit a -%wclose +text600 +status5 > "$work/out" 2>&1
code=$?
wait $server
check "linked run exit status" [ $code -eq 5 ]
check "linked run prints nothing locally" [ ! -s "$work/out" ]
# All text of the frames after the first, joined.
frames_text() { grep '^text ' "$1" | tail -n +2 | cut -d' ' -f3- | tr -d '\n'; }
check "first poke is empty text" [ "$(sed -n 1p "$work/rec")" = "text 0 " ]
check "main sees no pipe argument" grep -q '^text [0-9]* argc=6\\n$' "$work/rec"
want='argc=6\nargv[1]=-%wexit\nargv[2]=a\nargv[3]=-%wclose\nargv[4]=+text600\nargv[5]=+status5\n'
got=$(frames_text "$work/rec")
check "window options stay" [ "${got:0:${#want}}" = "$want" ]
check "600 characters as 255, 255, 90" [ "$(grep -E '^text [0-9]+ [a-z]+$' "$work/rec" | cut -d' ' -f2 | tr '\n' ' ')" = "255 255 90 " ]
check "status frame last" [ "$(tail -n 1 "$work/rec")" = "status 5" ]
check "text frames hold the text" [ "$(grep -E '^text [0-9]+ [a-z]+$' "$work/rec" | cut -d' ' -f3- | tr -d '\n' | head -c 30)" = "abcdefghijklmnopqrstuvwxyzabcd" ]

# C and C++ streams and standard error all reach the shell, in order, and
# the exit hook runs before the status is sent.
start_server 8 "$work/rec"
entrytest -%wpipe8 +printfone +stderrtwo +text3 +hook9 +exit-1 > "$work/out" 2>&1
code=$?
wait $server
check "Exit_program status 255" [ $code -eq 255 ]
check "streams in order" [ "$(frames_text "$work/rec" | sed 's/.*+exit-1\\n//')" = 'one\ntwo\nabchook 9\n' ]
check "status -1 sent" [ "$(tail -n 1 "$work/rec")" = "status -1" ]

# A negative status travels as its 32 bits; the process status keeps 8.
start_server 16 "$work/rec"
entrytest -%wpipe16 +status-5 > /dev/null 2>&1
code=$?
wait $server
check "status -5 sent whole" [ "$(tail -n 1 "$work/rec")" = "status -5" ]
check "status -5 exits 251" [ $code -eq 251 ]

# A shell that never acknowledges: the run still ends.
start_server 9 "$work/rec" --no-ack
start=$(date +%s)
entrytest -%wpipe9 +status2 > /dev/null 2>&1
code=$?
took=$(( $(date +%s) - start ))
wait $server
check "no acknowledgement: status" [ $code -eq 2 ]
check "no acknowledgement: wait bounded" [ $took -ge 5 -a $took -le 9 ]

# No server: output stays local.
entrytest -%wpipe11 word > "$work/out" 2>&1
code=$?
check "no server: run ends" [ $code -eq 0 ]
check "no server: output local" grep -q '^argv\[1\]=word$' "$work/out"

# "-%wpipe" without digits makes no link, even with a server on pipe 0.
start_server 0 "$work/rec0"
entrytest -%wpipe word > "$work/out" 2>&1
kill $server 2>/dev/null
wait $server 2>/dev/null
check "pipe without digits: local" grep -q '^argc=2$' "$work/out"
check "pipe without digits: no frame" [ ! -s "$work/rec0" ]

# A runtime directory that others can read is not used.
chmod 755 "$XDG_RUNTIME_DIR"
start_server 12 "$work/rec12"
entrytest -%wpipe12 word > "$work/out" 2>&1
kill $server 2>/dev/null
wait $server 2>/dev/null
chmod 700 "$XDG_RUNTIME_DIR"
check "open directory: no link" [ ! -s "$work/rec12" ]
check "open directory: output local" grep -q '^argv\[1\]=word$' "$work/out"

# A shell running under another user is refused: as root, the program runs
# as nobody and the server as root, its socket open to everybody.
if [ "$(id -u)" = 0 ] && command -v setpriv > /dev/null; then
    other=$work/other
    mkdir -m 700 "$other"
    chown 65534:65534 "$other"
    chmod o+x "$work"
    XDG_RUNTIME_DIR=$other start_server 14 "$work/rec14"
    chmod 777 "$other/DDE_zyramsg_14"
    XDG_RUNTIME_DIR=$other setpriv --reuid=65534 --regid=65534 --clear-groups \
        "$(command -v entrytest)" -%wpipe14 word > "$work/out" 2>&1
    kill $server 2>/dev/null
    wait $server 2>/dev/null
    check "other user's shell: no link" [ ! -s "$work/rec14" ]
    check "other user's shell: output local" grep -q '^argv\[1\]=word$' "$work/out"
fi

# A close signal ends the run with status 255 after sending -1.
start_server 13 "$work/rec"
entrytest -%wpipe13 +sleep10000 > /dev/null 2>&1 &
client=$!
started "$work/rec" $client
kill -TERM $client
wait $client
code=$?
wait $server
check "signal: exit 255" [ $code -eq 255 ]
check "signal: status -1 sent" [ "$(tail -n 1 "$work/rec")" = "status -1" ]
for sig in INT HUP; do
    # The handlers are in place once the program prints its arguments.
    rm -f "$work/sigout"
    entrytest +sleep10000 > "$work/sigout" 2>&1 &
    client=$!
    started "$work/sigout" $client
    kill -$sig $client
    wait $client
    check "SIG$sig without link: exit 255" [ $? -eq 255 ]
done

# --- Exit statuses.
for pair in "+status0 0" "+status7 7" "+status254 254" "+status255 254" "+status300 254" "+status-1 255" "+exit1 1"; do
    set -- $pair
    entrytest $1 > /dev/null 2>&1
    check "exit status of $1" [ $? -eq $2 ]
done

# --- Allocator misuse: fatal message, status 255 (not with the C library's
# allocator, which has its own ways).
[ "$mode" = system-malloc ] || for pair in "double-free:attempt to free() pointer which is already free" \
    "bogus:attempt to free() bogus pointer" \
    "corrupt:attempt to free() corrupt pointer" \
    "realloc-free:attempt to realloc() an already free pointer" \
    "realloc-bogus:attempt to realloc() bogus pointer" \
    "realloc-corrupt:attempt to realloc() corrupt pointer" \
    "huge:out of memory" \
    "calloc-overflow:out of memory" \
    "broken-list:free list was corrupted somehow ..."; do
    kind=${pair%%:*}
    text=${pair#*:}
    entrytest "+misuse$kind" > "$work/out" 2>&1
    code=$?
    check "misuse $kind: status" [ $code -eq 255 ]
    check "misuse $kind: message" grep -qF "Abort:  (E22) Memory allocation:  $text" "$work/out"
done

# When the system refuses memory, merged free blocks still serve a larger
# request; when nothing is left the run ends with the fatal message, which
# still reaches the shell.
if [ "$mode" != system-malloc ]; then
    start_server 15 "$work/rec"
    entrytest -%wpipe15 +lowmem > /dev/null 2>&1
    code=$?
    wait $server
    check "refused chunk: merged free blocks serve" grep -q '^text 11 merged yes\\n$' "$work/rec"
    check "exhausted: status" [ $code -eq 255 ]
    check "exhausted: message" grep -qF 'text 48 Abort:  (E22) Memory allocation:  out of memory\n' "$work/rec"
    check "exhausted: status sent" [ "$(tail -n 1 "$work/rec")" = "status -1" ]
fi

echo "$pass passed, $fail failed"
[ $fail -eq 0 ]
