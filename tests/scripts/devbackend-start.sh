#!/usr/bin/env bash
# scripts/run's start of the local backend: it goes on only once its own devbackend listens, and
# stops with the devbackend's message when the port is taken or the process never listens.
# Usage: devbackend-start.sh <pelto-devbackend> <scripts/lib/devbackend.sh>
set -uo pipefail
devbackend=$1
. "$2"
work=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; wait; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A devbackend on a free port: started and listening.
if ! start_devbackend "$devbackend" --port 0 --data "$work/first" 2>"$work/first.log"; then
    cat "$work/first.log" >&2
    fail "a devbackend on a free port did not start"
fi
[ -n "$devbackend_pid" ] || fail "no pid for the started devbackend"
pids+=("$devbackend_pid")
port=$(sed -n 's|.*listening on http://127.0.0.1:\([0-9]*\).*|\1|p' "$work/first.log")
[ -n "$port" ] || fail "the first devbackend did not say its port"

# The same port again: held by the first, so the start fails with the devbackend's own words.
if start_devbackend "$devbackend" --port "$port" --data "$work/second" 2>"$work/second.log"; then
    pids+=("$devbackend_pid")
    fail "a second devbackend on the busy port $port counted as started"
fi
grep -qF "devbackend: cannot listen on 127.0.0.1:$port" "$work/second.log" ||
    fail "the busy port's message was not passed on: $(cat "$work/second.log")"
[ -z "$devbackend_pid" ] || fail "a pid was kept for a devbackend that did not start"

# A process that ends without ever listening, even with status 0, is no started backend.
start_devbackend true 2>/dev/null && fail "a process that never listened counted as started"

# One that neither listens nor ends is stopped after the wait.
PELTO_DEVBACKEND_START_TIMEOUT=1 start_devbackend sleep 300 2>"$work/silent.log" &&
    fail "a silent process counted as started"
grep -qF "did not listen within 1 s" "$work/silent.log" || fail "no message for a silent process"
pgrep -f "^sleep 300$" -P $$ >/dev/null && fail "the silent process was left running"

echo "devbackend start: ok"
