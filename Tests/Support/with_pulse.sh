#!/bin/sh
# A private PulseAudio whose default source "mic" hears whatever is played
# into the sink "spk" (paplay --device=spk file.wav). The sound server dies
# with this script and ends with the program.
. "$(dirname "$0")/launcher.sh"
T=$(mktemp -d)
MARKER="XDG_RUNTIME_DIR=$T/run"
launcher_start
mkdir -p -m 700 "$T/run" "$T/home" "$T/data" "$T/config"
export XDG_RUNTIME_DIR="$T/run" HOME="$T/home" XDG_DATA_HOME="$T/data" XDG_CONFIG_HOME="$T/config" PULSE_RUNTIME_PATH="$T/run/pulse"
setpriv --pdeathsig KILL pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=false --disallow-exit \
  -L module-native-protocol-unix -L "module-null-sink sink_name=spk rate=48000" -L module-always-sink >"$T/pa.log" 2>&1 &
DAEMONS="$DAEMONS $!"
i=0
while ! pactl info >/dev/null 2>&1; do
  i=$((i+1))
  if [ $i -gt 50 ]; then cat "$T/pa.log" >&2; launcher_finish; exit 2; fi
  sleep 0.1
done
pactl load-module module-remap-source master=spk.monitor source_name=mic source_properties=device.description=VirtualMic >/dev/null
pactl set-default-sink spk >/dev/null
pactl set-default-source mic >/dev/null
launcher_run "$@"
