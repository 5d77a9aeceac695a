#!/bin/sh
# A real Secret Service (gnome-keyring, unlocked) on a private session bus
# for one test program.
T=$(mktemp -d); trap 'rm -rf "$T"' EXIT
mkdir -p -m 700 "$T/run" "$T/home" "$T/data" "$T/config"
export HOME="$T/home" XDG_DATA_HOME="$T/data" XDG_CONFIG_HOME="$T/config" XDG_RUNTIME_DIR="$T/run"
exec dbus-run-session -- sh -c 'echo -n vellora-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1; exec "$@"' sh "$@"
