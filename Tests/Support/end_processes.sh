# Sourced by the launchers. end_processes_with LINE ends every process whose
# environment holds LINE (a variable naming the launcher's private folder or
# bus): what a test left running, and what a daemon or its bus started, which
# a double fork hands to init where no wait of ours reaches it. Each one is
# named on standard error: a test should leave nothing behind.
end_processes_with() {
    for signal in TERM TERM TERM TERM KILL; do
        # The search runs with an empty environment, so that it never finds itself.
        pids=$(env -i PATH=/usr/bin:/bin sh -c \
            'grep -lsxzF "$1" /proc/[0-9]*/environ | sed -n "s|^/proc/\([0-9]*\)/environ\$|\1|p"' sh "$1")
        [ -n "$pids" ] || return 0
        for pid in $pids; do
            [ -n "$named" ] || echo "$(basename "$0"): ending $pid, left running: $(tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline")" >&2
            kill -s "$signal" "$pid" 2>/dev/null
        done
        named=1
        sleep 0.1
    done
}
