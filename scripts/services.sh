#!/usr/bin/env bash
# Runs a command with what the tests need around it: an Xvfb display, a
# headless Wayland compositor (weston) and a private PulseAudio server with a
# null sink named vistrel_sink. All are stopped when the command ends.
# Programs take the X display unless told otherwise (QT_QPA_PLATFORM=wayland
# takes weston's). Usage: scripts/services.sh COMMAND [ARGS...]
set -euo pipefail

work=$(mktemp -d /tmp/vistrel-services.XXXXXX)
chmod 700 "$work"
xpid=""
ppid_=""
wpid=""
cleanup() {
  [ -n "$ppid_" ] && kill "$ppid_" 2>/dev/null && wait "$ppid_" 2>/dev/null || true
  [ -n "$wpid" ] && kill "$wpid" 2>/dev/null && wait "$wpid" 2>/dev/null || true
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null && wait "$xpid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

# wait_until NAME PID LOG COMMAND...: waits, 10 s at most, until COMMAND
# succeeds while the service NAME (process PID) runs; otherwise shows its LOG
# and fails.
wait_until() {
  local name=$1 pid=$2 log=$3
  shift 3
  for _ in $(seq 1 100); do
    "$@" && return 0
    kill -0 "$pid" 2>/dev/null || { cat "$log" >&2; echo "$name did not start" >&2; exit 1; }
    sleep 0.1
  done
  "$@" || { cat "$log" >&2; echo "$name did not answer" >&2; exit 1; }
}
pulse_answers() { pactl info >/dev/null 2>&1; }

# Settings, data and caches of their own: what runs here never reads or
# changes the user's desktop settings, and two runs side by side never share
# a file.
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"

# Xvfb picks a free display itself and writes its number to fd 3.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -noreset -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xpid=$!
wait_until Xvfb "$xpid" "$work/xvfb.log" test -s "$work/display"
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
wait_until PulseAudio "$ppid_" "$work/pulse.log" pulse_answers
pactl set-default-sink vistrel_sink
export VISTREL_TEST_SINK=vistrel_sink

# Weston's headless compositor, in the same private runtime directory (it runs
# as root there too). Its socket is WAYLAND_DISPLAY; Qt still takes the X
# display unless QT_QPA_PLATFORM says wayland.
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-xcb}
if command -v weston >/dev/null 2>&1; then
  socket=vistrel-wayland
  weston --backend=headless-backend.so --socket="$socket" --width=1280 --height=1024 \
    --idle-time=0 --no-config --log="$work/weston.log" >/dev/null 2>&1 &
  wpid=$!
  wait_until weston "$wpid" "$work/weston.log" test -S "$XDG_RUNTIME_DIR/$socket"
  export WAYLAND_DISPLAY=$socket
else
  echo "services.sh: weston is not installed (scripts/install-deps.sh test): no Wayland display" >&2
  unset WAYLAND_DISPLAY
fi

"$@"
