# Sourced by scripts/run (and its test): starting pelto-devbackend so that the App never talks to
# whatever else holds the port.

# start_devbackend EXECUTABLE [ARGUMENTS...]
# Starts the devbackend in the background and returns once it listens, with its pid in
# devbackend_pid; what it prints goes on to stderr, then and later. When it exits first (the port
# is taken, the data folder cannot be opened) its own message has been passed on and the status
# is non-zero; so it is when it has not listened after PELTO_DEVBACKEND_START_TIMEOUT seconds
# (default 60), and then it is stopped.
start_devbackend() {
    local fifo line status fd
    devbackend_pid=
    fifo=$(mktemp -u "${TMPDIR:-/tmp}/pelto-devbackend.XXXXXX") || return 1
    mkfifo -m 600 "$fifo" || return 1
    "$@" >"$fifo" 2>&1 &
    local pid=$!
    exec {fd}<"$fifo"
    rm -f "$fifo"
    while :; do
        IFS= read -r -t "${PELTO_DEVBACKEND_START_TIMEOUT:-60}" -u "$fd" line || {
            status=$?
            break
        }
        printf '%s\n' "$line" >&2
        case $line in
            *"listening on http://"*)
                # Its later lines (confirmation links, request errors) still reach the terminal.
                cat <&"$fd" >&2 &
                exec {fd}<&-
                devbackend_pid=$pid
                return 0
                ;;
        esac
    done
    # A last line without its newline.
    [ -z "$line" ] || printf '%s\n' "$line" >&2
    exec {fd}<&-
    if [ "$status" -gt 128 ]; then
        echo "run: pelto-devbackend did not listen within ${PELTO_DEVBACKEND_START_TIMEOUT:-60} s" >&2
        kill "$pid" 2>/dev/null
    fi
    wait "$pid"
    status=$?
    [ "$status" -ne 0 ] || status=1
    return "$status"
}
