#!/usr/bin/env bash
# Runs a command with what the tests need around it: an Xvfb display and a
# private PulseAudio server with a null sink named vistrel_sink. Both are
# stopped when the command ends. Usage: scripts/services.sh COMMAND [ARGS...]
set -euo pipefail

work=$(mktemp -d /tmp/vistrel-services.XXXXXX)
chmod 700 "$work"
xpid=""
ppid_=""
cleanup() {
  [ -n "$ppid_" ] && kill "$ppid_" 2>/dev/null && wait "$ppid_" 2>/dev/null || true
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null && wait "$xpid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

# Settings, data and caches of their own: what runs here never reads or
# changes the user's desktop settings, and two runs side by side never share
# a file.
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"

# Xvfb picks a free display itself and writes its number to fd 3.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -noreset -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xpid=$!
for _ in $(seq 1 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xpid" 2>/dev/null || { cat "$work/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb did not report a display" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

# A private PulseAudio server; as root it needs its own runtime directory and
# anonymous access on its socket.
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export PULSE_RUNTIME_PATH="$XDG_RUNTIME_DIR/pulse"
pulseaudio --daemonize=no -n --exit-idle-time=-1 --disallow-exit --disable-shm=yes \
  --load="module-native-protocol-unix auth-anonymous=1" \
  --load="module-null-sink sink_name=vistrel_sink rate=44100" \
  --load="module-always-sink" >"$work/pulse.log" 2>&1 &
ppid_=$!
for _ in $(seq 1 100); do
  pactl info >/dev/null 2>&1 && break
  kill -0 "$ppid_" 2>/dev/null || { cat "$work/pulse.log" >&2; echo "PulseAudio did not start" >&2; exit 1; }
  sleep 0.1
done
pactl info >/dev/null 2>&1 || { echo "PulseAudio did not answer" >&2; exit 1; }
pactl set-default-sink vistrel_sink
export VISTREL_TEST_SINK=vistrel_sink

"$@"
