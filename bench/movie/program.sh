#!/usr/bin/env bash
# The whole program as a user runs it, measured from outside, beside the mpv
# command-line player:
#   playing: `vistrel clip.mp4` (1280x720 H.264 at 30 frames a second, 10 s),
#     Play sent over the session bus as the desktop's media keys send it
#     (MPRIS); CPU of the process tree read from /proc from 1 s to 9 s after
#     Play, peak memory, frames shown and dropped (the movie control's own
#     count, logged when the program ends); mpv --vo=x11 and mpv's own choice
#     of output the same from 1 s to 9 s after their start. At the window's
#     design size (640x480: the movie lies partly under the lower panels) and
#     at the screen's size ("maximised": there is no window manager here to
#     maximise it, so the window is given the screen's size), and in a
#     1400x1000 window, where the whole 1280x720 frame is drawn at its own
#     size. Beside them the floor: ffmpeg decoding the same clip (sound and
#     picture, at its own pace, -re) to nothing. ABBA order, medians, and the
#     ratios to mpv --vo=x11 and to the floor round by round; the memory of
#     the program's own (anonymous and shared pages) 8 s after Play.
#     BENCH_PROGRAM_BEFORE names an earlier build of the program, played in
#     the same rounds (before-640, before-1400) for figures before and after
#     a change; BENCH_PROGRAM_PLAY_ONLY=1 leaves out the parts below.
#   open to picture: `vistrel clip` until the clip's colour shows on a grab of
#     the screen, beside mpv --vo=x11 --pause and mpv --pause.
#   play after open: `vistrel FILE`, Play over the bus 0.1 s after it can
#     play, the position 0.2 s and 1.2 s later, for a movie, a WAV and a MIDI
#     song.
# Run by bench/movie/run.sh (BENCH_MOVIE_PARTS=program for this part alone)
# inside scripts/services.sh (Xvfb, private PulseAudio).
set -euo pipefail
bin=${VISTREL_BENCH_BUILD:?run through scripts/bench.sh}/bin
# The program measured: this build's unless BENCH_PROGRAM names another (an
# earlier build, for figures before and after a change).
vistrel=${BENCH_PROGRAM:-$bin/vistrel}
runs_play=${BENCH_PROGRAM_PLAY_RUNS:-4}
runs_open=${BENCH_PROGRAM_OPEN_RUNS:-5}
runs_stall=${BENCH_PROGRAM_STALL_RUNS:-3}
work=$(mktemp -d /tmp/vistrel-bench-program.XXXXXX)
bus_pid=""
cleanup() {
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# shellcheck source=bench/movie/lib.sh
source "$(dirname "$0")/lib.sh"

# A session bus of our own, for the program's MPRIS service.
dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$work/bus" 4>"$work/bus.pid"
bus_pid=$(cat "$work/bus.pid")
DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus")
export DBUS_SESSION_BUS_ADDRESS
# As on a desktop without assistive technology running.
export NO_AT_BRIDGE=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=0

ff() { ffmpeg -hide_banner -nostdin -v error -y "$@"; }
clip="$work/720p.mp4"
ff -f lavfi -i "testsrc2=size=1280x720:rate=30:duration=10" \
  -f lavfi -i sine=frequency=440:sample_rate=48000:duration=10 \
  -c:v libx264 -preset medium -pix_fmt yuv420p -c:a aac "$clip"
frames=300 # 10 s at 30 frames a second
# One colour, found on the screen by the grabs and nowhere in either window.
colour=30a060
colour_clip="$work/colour.mp4"
ff -f lavfi -i "color=c=0x$colour:size=1280x720:rate=30:duration=10" \
  -f lavfi -i sine=frequency=440:sample_rate=48000:duration=10 \
  -c:v libx264 -preset medium -pix_fmt yuv420p -c:a aac "$colour_clip"
movie="$work/clip.avi"
ff -f lavfi -i "testsrc=size=320x240:rate=25:duration=4" \
  -f lavfi -i sine=frequency=440:sample_rate=44100:duration=4 \
  -c:v mpeg4 -c:a pcm_s16le "$movie"
wav="$work/tone.wav"
ff -f lavfi -i sine=frequency=440:sample_rate=44100:duration=4 -c:a pcm_s16le "$wav"
# A MIDI song: 16 quarter notes at 120 beats a minute (8 s), one track.
midi="$work/song.mid"
{
  printf 'MThd\x00\x00\x00\x06\x00\x00\x00\x01\x00\x60'
  printf 'MTrk\x00\x00\x00\x8e'
  printf '\x00\xff\x51\x03\x07\xa1\x20\x00\xc0\x00'
  for n in 3c 3e 40 41 43 45 47 48 48 47 45 43 41 40 3e 3c; do
    printf "\\x00\\x90\\x$n\\x64\\x60\\x80\\x$n\\x40"
  done
  printf '\x00\xff\x2f\x00'
} >"$midi"

screen=$(xdpyinfo | awk '/dimensions:/ && !s {s = $2} END {print s}')
mpv_common=(--no-config --hwdec=no --ao=pulse --osc=no --load-scripts=no --ytdl=no
  --msg-level=all=error,statusline=status
  '--term-status-msg=drops ${frame-drop-count} ${decoder-frame-drop-count}')

# --- playing ------------------------------------------------------------------
# Starts `command` under /usr/bin/time, sends Play for ours, reads the CPU of
# the process from 1 s to 9 s after the start of playing, then ends ours over
# the bus (mpv ends by itself). Appends to $work/NAME.{cpu,mem,shown,dropped}.
measure() { # name kind(ours|mpv) command...
  local name=$1 kind=$2; shift 2
  /usr/bin/time -f "%M" -o "$work/time" "$@" >"$work/out" 2>&1 &
  local timer=$! child="" first last
  for _ in $(seq 200); do
    child=$(pgrep -P "$timer" | head -n1) && [ -n "$child" ] && break
    nap 0.01
  done
  if [ "$kind" = ours ]; then
    "$bin/bench_outside" play || { echo "run of $name: Play failed" >&2; }
  fi
  nap 1
  first=$(cpu_ticks "$child" || echo "")
  nap 8
  last=$(cpu_ticks "$child" || echo "")
  # The program's own pages: anonymous ones and shared ones (the drawing
  # thread's shared-memory image among them), in MiB.
  awk '/^RssAnon|^RssShmem/ {kb += $2} END {if (NR) printf "%.1f\n", kb / 1024}' \
    "/proc/$child/status" 2>/dev/null >>"$work/$name.own" || true
  [ "$kind" = ours ] && "$bin/bench_outside" quit
  wait "$timer" || {
    echo "run of $name failed:" >&2; tail -n 20 "$work/out" >&2; return 0; }
  if [ -n "$first" ] && [ -n "$last" ]; then
    awk -v a="$first" -v b="$last" -v t="$ticks_per_second" 'BEGIN {printf "%.2f\n", (b - a) / t}' \
      >>"$work/$name.cpu"
  fi
  awk '{printf "%.1f\n", $1 / 1024}' "$work/time" >>"$work/$name.mem"
  if [ "$kind" = ours ]; then
    # "frames of the movie: shown N dropped M; ..." from the movie control.
    sed -n 's/.*frames of the movie: shown \([0-9]*\) dropped \([0-9]*\).*/\1 \2/p' "$work/out" |
      tail -n1 >"$work/counts"
    awk '{print $1}' "$work/counts" >>"$work/$name.shown"
    awk '{print $2}' "$work/counts" >>"$work/$name.dropped"
    grep -o 'drawn [0-9]* times.*' "$work/out" | tail -n1 >"$work/$name.views" || true
  elif [ "$kind" = mpv ]; then
    tr '\r' '\n' <"$work/out" | awk '/drops/ {v = $(NF-1); d = $NF} END {print v + d}' >"$work/drops"
    cat "$work/drops" >>"$work/$name.dropped"
    awk -v f="$frames" '{print (f > $1 ? f - $1 : 0)}' "$work/drops" >>"$work/$name.shown"
  fi
}

cmd_vistrel=("$vistrel" "$clip")
cmd_vistrel_max=("$vistrel" -qwindowgeometry "$screen+0+0" "$clip")
cmd_vistrel_1400=("$vistrel" -qwindowgeometry "1400x1000+0+0" "$clip")
cmd_mpv_x11=(mpv "${mpv_common[@]}" --vo=x11 "$clip")
cmd_mpv_auto=(mpv "${mpv_common[@]}" "$clip")
# Sound and picture decoded at the clip's own pace, shown nowhere.
cmd_ffmpeg=(ffmpeg -hide_banner -nostdin -v error -re -i "$clip" -f null -)
export QT_LOGGING_RULES="vistrel.movie.info=true"
order=(vistrel:ours mpv-x11:mpv vistrel-1400:ours ffmpeg:floor vistrel-max:ours mpv-auto:mpv)
if [ -n "${BENCH_PROGRAM_BEFORE:-}" ]; then
  cmd_before_640=("$BENCH_PROGRAM_BEFORE" "$clip")
  cmd_before_1400=("$BENCH_PROGRAM_BEFORE" -qwindowgeometry "1400x1000+0+0" "$clip")
  order=(before-640:ours "${order[@]:0:3}" before-1400:ours "${order[@]:3}")
fi
for ((i = 0; i < runs_play; i++)); do
  list=("${order[@]}")
  if ((i % 2)); then list=(); for ((j = ${#order[@]} - 1; j >= 0; j--)); do list+=("${order[j]}"); done; fi
  for c in "${list[@]}"; do
    name=${c%%:*}
    declare -n cmd="cmd_${name//-/_}"
    measure "$name" "${c##*:}" "${cmd[@]}"
    unset -n cmd
  done
done
unset QT_LOGGING_RULES

round_ratios() { # name base
  [ -s "$work/$1.cpu" ] && [ -s "$work/$2.cpu" ] &&
    [ "$(wc -l <"$work/$1.cpu")" = "$(wc -l <"$work/$2.cpu")" ] || { echo "-"; return 0; }
  paste "$work/$1.cpu" "$work/$2.cpu" | awk '$2 + 0 > 0 {printf "%.3f\n", $1 / $2}' | spread
}
echo "whole program playing 720p H.264 at 30 frames a second, Play over MPRIS, CPU s from 1 s to 9 s after the start of playing; medians of $runs_play runs in ABBA order"
base_cpu=$(median <"$work/mpv-x11.cpu"); base_mem=$(median <"$work/mpv-x11.mem")
base_own=$(median <"$work/mpv-x11.own")
printf '  %-30s %7s %7s %9s %8s %8s %7s %8s\n' "" "CPU s" "x x11" "peak MiB" "+MiB" "own MiB" "shown" "dropped"
for name in before-640 vistrel before-1400 vistrel-1400 vistrel-max mpv-x11 mpv-auto ffmpeg; do
  [ -s "$work/$name.cpu" ] || continue
  cpu=$(median <"$work/$name.cpu"); mem=$(median <"$work/$name.mem")
  label=$name
  [ "$name" = vistrel ] && label="vistrel (640x480 window)"
  [ "$name" = vistrel-1400 ] && label="vistrel (1400x1000 window)"
  [ "$name" = vistrel-max ] && label="vistrel ($screen window)"
  [ "$name" = before-640 ] && label="before (640x480 window)"
  [ "$name" = before-1400 ] && label="before (1400x1000 window)"
  [ "$name" = ffmpeg ] && label="ffmpeg decoding (floor)"
  shown=-; dropped=-
  [ -s "$work/$name.shown" ] && shown=$(median <"$work/$name.shown")
  [ -s "$work/$name.dropped" ] && dropped=$(median <"$work/$name.dropped")
  printf '  %-30s %7s %7s %9s %8s %8s %7s %8s\n' "$label" "$cpu" "$(ratio "$cpu" "$base_cpu")" "$mem" \
    "$(awk -v a="$mem" -v b="$base_mem" 'BEGIN {printf "%+.1f", a - b}')" \
    "$(median <"$work/$name.own") ($(ratio "$(median <"$work/$name.own")" "$base_own"))" \
    "$shown" "$dropped"
done
echo "  CPU / mpv --vo=x11 round by round: 640x480 $(round_ratios vistrel mpv-x11); 1400x1000 $(round_ratios vistrel-1400 mpv-x11); $screen $(round_ratios vistrel-max mpv-x11)"
echo "  CPU / ffmpeg decoding round by round: 640x480 $(round_ratios vistrel ffmpeg); 1400x1000 $(round_ratios vistrel-1400 ffmpeg); mpv --vo=x11 $(round_ratios mpv-x11 ffmpeg)"
if [ -s "$work/before-640.cpu" ]; then
  echo "  CPU / mpv --vo=x11 round by round, before: 640x480 $(round_ratios before-640 mpv-x11); 1400x1000 $(round_ratios before-1400 mpv-x11)"
  echo "  CPU after / before round by round: 640x480 $(round_ratios vistrel before-640); 1400x1000 $(round_ratios vistrel-1400 before-1400)"
fi
[ "${BENCH_PROGRAM_PLAY_ONLY:-0}" = 1 ] && exit 0
for name in vistrel vistrel-1400 vistrel-max; do
  [ -s "$work/$name.views" ] && echo "  $name, the software view in its last run: $(cat "$work/$name.views")"
done

# --- open to picture ----------------------------------------------------------
: >"$work/open_ours"; : >"$work/open_x11"; : >"$work/open_auto"
for ((i = 0; i < runs_open; i++)); do
  "$bin/bench_outside" first-picture "$colour" "$vistrel" "$colour_clip" |
    awk '/^first_picture_ms/ {print $2}' >>"$work/open_ours" || true
  "$bin/bench_outside" first-picture "$colour" mpv --no-config --hwdec=no --ao=pulse --vo=x11 \
    --pause "$colour_clip" | awk '/^first_picture_ms/ {print $2}' >>"$work/open_x11" || true
  "$bin/bench_outside" first-picture "$colour" mpv --no-config --hwdec=no --ao=pulse --pause \
    "$colour_clip" | awk '/^first_picture_ms/ {print $2}' >>"$work/open_auto" || true
done
open_ours=$(median <"$work/open_ours"); open_x11=$(median <"$work/open_x11")
echo "file on the command line to its picture on a screen grab (ms, median of $runs_open, alternated):" \
  "Vistrel $open_ours, mpv --vo=x11 --pause $open_x11, mpv --pause $(median <"$work/open_auto");" \
  "ratio $(ratio "$open_ours" "$open_x11"), round by round" \
  "$(paste "$work/open_ours" "$work/open_x11" | awk '$2 + 0 > 0 {printf "%.3f\n", $1 / $2}' | spread)"

# --- play right after the open ------------------------------------------------
echo "Play over MPRIS 0.1 s after the program, started with the file, can play; seconds played 0.2 s and 1.2 s after Play (medians of $runs_stall), readings that went back:"
for file in "$movie" "$wav" "$midi"; do
  : >"$work/stall"
  for ((i = 0; i < runs_stall; i++)); do
    "$vistrel" "$file" >"$work/out" 2>&1 &
    program=$!
    "$bin/bench_outside" stall >>"$work/stall" || echo "stall run of $(basename "$file") failed" >&2
    "$bin/bench_outside" quit || kill "$program" 2>/dev/null || true
    wait "$program" || true
  done
  printf '  %-10s %6s %6s   back %s\n' "$(basename "$file")" \
    "$(awk '/^stall_at_0.2/ {print $2}' "$work/stall" | median)" \
    "$(awk '/^stall_at_1.2/ {print $2}' "$work/stall" | median)" \
    "$(awk '/^stall_backwards/ {s += $2} END {print s + 0}' "$work/stall")"
done
echo "goals: CPU <= 0.85 x mpv --vo=x11 (about 1.15 x ffmpeg decoding), peak memory <= 0.70 x mpv's, own memory <= mpv --vo=x11's, 0 dropped; picture <= 0.70 x mpv --vo=x11 --pause; position moving by 0.2 s after Play"
