#!/bin/sh
# A private message bus standing in for the system bus, for one test
# program: DBUS_SYSTEM_BUS_ADDRESS points at it, so the program's stand-ins
# (logind, NetworkManager) can own their well-known names there. The bus
# dies with this script and ends with the program.
. "$(dirname "$0")/launcher.sh"
T=$(mktemp -d)
MARKER="DBUS_SYSTEM_BUS_ADDRESS=unix:path=$T/system_bus_socket"
launcher_start
setpriv --pdeathsig KILL dbus-daemon --session --nofork --nopidfile --address="unix:path=$T/system_bus_socket" >/dev/null 2>&1 &
DAEMONS="$DAEMONS $!"
i=0
while [ ! -S "$T/system_bus_socket" ] && [ $i -lt 100 ]; do sleep 0.05; i=$((i + 1)); done
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$T/system_bus_socket"
launcher_run "$@"
