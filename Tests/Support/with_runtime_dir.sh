#!/bin/sh
# Runs a test program with a private runtime, home and data folder, so that
# nothing touches the user's real folders; the program dies with this script
# and nothing it started outlives it.
. "$(dirname "$0")/launcher.sh"
T=$(mktemp -d)
MARKER="XDG_RUNTIME_DIR=$T/run"
launcher_start
mkdir -p -m 700 "$T/run" "$T/home" "$T/data" "$T/config"
export XDG_RUNTIME_DIR="$T/run" HOME="$T/home" XDG_DATA_HOME="$T/data" XDG_CONFIG_HOME="$T/config"
launcher_run "$@"
