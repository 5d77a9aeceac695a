# Sourced by the launchers. A launcher makes its private folder T, names the
# environment line that marks what runs in it (MARKER), calls launcher_start,
# adds each daemon it starts in the background to DAEMONS, and ends with
# launcher_run "$@".

# Ends every process whose environment holds the line $1: what a test left
# running, and what a daemon or its bus started, which a double fork hands to
# init where no wait of ours reaches it. Each one is named on standard error:
# a test should leave nothing behind.
end_processes_with() {
    [ -n "$1" ] || return 0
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

# The daemons go, then whatever still runs in the folder, then the folder.
launcher_finish() {
    [ -z "$DAEMONS" ] || kill $DAEMONS 2>/dev/null
    wait
    end_processes_with "$MARKER"
    rm -rf "$T"
}

launcher_start() {
    DAEMONS=
    trap 'launcher_finish; exit 143' TERM INT HUP
}

# Runs the program, which dies with this script (as the daemons do, started
# through setpriv --pdeathsig), ends everything and exits with its status.
launcher_run() {
    setpriv --pdeathsig KILL "$@"
    rc=$?
    launcher_finish
    exit $rc
}
