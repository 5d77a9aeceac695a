#!/bin/sh
# A real Secret Service (gnome-keyring, unlocked) on a private session bus
# for one test program. The bus and the keyring run in the foreground as this
# script's children, die with it, and end with the program.
. "$(dirname "$0")/launcher.sh"
T=$(mktemp -d)
MARKER="XDG_RUNTIME_DIR=$T/run"
launcher_start
mkdir -p -m 700 "$T/run" "$T/home" "$T/data" "$T/config"
export HOME="$T/home" XDG_DATA_HOME="$T/data" XDG_CONFIG_HOME="$T/config" XDG_RUNTIME_DIR="$T/run"
setpriv --pdeathsig KILL dbus-daemon --session --nofork --nopidfile --address="unix:path=$T/run/bus" >/dev/null 2>&1 &
DAEMONS="$DAEMONS $!"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$T/run/bus"
i=0
while [ ! -S "$T/run/bus" ]; do
    i=$((i + 1))
    if [ $i -gt 100 ]; then echo "with_keyring.sh: the session bus did not start" >&2; launcher_finish; exit 2; fi
    sleep 0.05
done
printf vellora-test | setpriv --pdeathsig KILL gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
DAEMONS="$DAEMONS $!"
# The program starts once the keyring serves on the bus, so that the bus
# never starts a locked one of its own for it.
i=0
until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'; do
    i=$((i + 1))
    if [ $i -gt 100 ]; then echo "with_keyring.sh: the keyring did not start" >&2; launcher_finish; exit 2; fi
    sleep 0.05
done
launcher_run "$@"
