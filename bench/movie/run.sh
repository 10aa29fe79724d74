#!/usr/bin/env bash
# The movie control against the mpv command-line player on the same clips, in
# one run, as a user would run either on this machine:
#   Vistrel as it starts (no settings: it picks its view itself), and the
#   OpenGL view it used to pick everywhere (VISTREL_MOVIE_RENDER=opengl);
#   mpv --vo=x11 (its cheapest output: software scaling, no OpenGL), and mpv
#   left to choose its output itself; and Vistrel with its UI thread kept
#   busy for 300 ms every 2 s while it plays (vistrel-busy: frames shown and
#   dropped beside the same run without the stalls, and beside mpv, which has
#   no UI thread to stall).
# Reported: CPU seconds (user + system) for 10 s of 720p H.264, CPU per frame
# shown, frames shown and dropped (ours from the control's own counters, mpv's
# from its own), peak memory; open to first frame; CPU of a paused movie; and
# the same playback of a 1920x1080 clip at full screen on a 1920x1080 screen.
# Medians of several runs, taken in ABBA order so that neither side always
# runs first, and the median of the per-round ratio of Vistrel to mpv
# --vo=x11 (this machine's speed drifts more between minutes than the two
# differ). Run by scripts/bench.sh inside scripts/services.sh (Xvfb,
# private PulseAudio).
set -euo pipefail
bin=${VISTREL_BENCH_BUILD:?run through scripts/bench.sh}/bin
runs_open=${BENCH_MOVIE_OPEN_RUNS:-5}
runs_play=${BENCH_MOVIE_PLAY_RUNS:-4}
# BENCH_MOVIE_PARTS: "control" (the movie control alone, here) and "program"
# (the whole program as a user runs it, program.sh); both unless told.
parts=" ${BENCH_MOVIE_PARTS:-control program} "
if [[ $parts != *" control "* ]]; then
  [[ $parts != *" program "* ]] || exec "$(dirname "$0")/program.sh"
  exit 0
fi
work=$(mktemp -d /tmp/vistrel-bench-movie.XXXXXX)
xpid=""
cleanup() {
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null && wait "$xpid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

make_clip() { # file size
  ffmpeg -hide_banner -nostdin -v error -y \
    -f lavfi -i "testsrc2=size=$2:rate=25:duration=10" \
    -f lavfi -i sine=frequency=440:sample_rate=48000:duration=10 \
    -c:v libx264 -preset medium -pix_fmt yuv420p -c:a aac "$1"
}
clip="$work/720p.mp4"
clip1080="$work/1080p.mp4"
make_clip "$clip" 1280x720
make_clip "$clip1080" 1920x1080
frames=250 # 10 s at 25 frames a second

mpv_common=(--no-config --hwdec=no --ao=pulse --osc=no --load-scripts=no --ytdl=no
  --msg-level=all=error,statusline=status
  '--term-status-msg=drops ${frame-drop-count} ${decoder-frame-drop-count}')

# shellcheck source=bench/movie/lib.sh
source "$(dirname "$0")/lib.sh"
per_frame() { awk -v c="$1" -v f="$2" 'BEGIN {if (f + 0 == 0) print "-"; else printf "%.2f", 1000 * c / f}'; }

# One measured run: CPU, peak memory, frames shown and dropped; and the CPU of
# the playing alone, from one second after the start (start-up done, the
# first frames shown) to the last sample before the end, read from /proc
# every 100 ms in the same way for every contender.
measure() { # name kind(ours|mpv) command...
  local name=$1 kind=$2; shift 2
  /usr/bin/time -f "%U %S %M" -o "$work/time" "$@" >"$work/out" 2>&1 &
  local timer=$! child="" first="" last="" now
  for _ in $(seq 100); do
    child=$(pgrep -P "$timer" | head -n1) && [ -n "$child" ] && break
    nap 0.01
  done
  nap 1
  if [ -n "$child" ] && first=$(cpu_ticks "$child"); then
    last=$first
    while now=$(cpu_ticks "$child"); do
      last=$now
      nap 0.1
    done
  fi
  wait "$timer" || {
    echo "run of $name failed:" >&2; cat "$work/out" >&2; return 0; }
  awk '{printf "%.2f\n", $1 + $2}' "$work/time" >>"$work/$name.cpu"
  if [ -n "$first" ]; then
    awk -v a="$first" -v b="$last" -v t="$ticks_per_second" 'BEGIN {printf "%.2f\n", (b - a) / t}' \
      >>"$work/$name.steady"
  fi
  awk '{printf "%.1f\n", $3 / 1024}' "$work/time" >>"$work/$name.mem"
  if [ "$kind" = ours ]; then
    awk '/^frames_shown/ {print $2}' "$work/out" >>"$work/$name.shown"
    awk '/^frames_dropped/ {print $2}' "$work/out" >>"$work/$name.dropped"
    awk '/^view/ {print $2}' "$work/out" | tail -n1 >"$work/$name.view"
  else
    # mpv's status line: "drops VO DECODER", the last one shown (each counter
    # once: vo-drop-frame-count is an older name of frame-drop-count).
    tr '\r' '\n' <"$work/out" | awk '/drops/ {v = $(NF-1); d = $NF} END {print v + d}' >"$work/drops"
    cat "$work/drops" >>"$work/$name.dropped"
    awk -v f="$frames" '{print (f > $1 ? f - $1 : 0)}' "$work/drops" >>"$work/$name.shown"
  fi
}

# Runs every contender of a set, in ABBA order over the runs. Each contender
# is "name:kind"; its command is the array cmd_NAME (dashes as underscores).
play_set() { # prefix runs contender...
  local prefix=$1 runs=$2; shift 2
  local order=("$@") reversed=() i c
  for ((i = ${#order[@]} - 1; i >= 0; i--)); do reversed+=("${order[i]}"); done
  for ((i = 0; i < runs; i++)); do
    local list=("${order[@]}")
    ((i % 2)) && list=("${reversed[@]}")
    for c in "${list[@]}"; do
      local name=${c%%:*} kind=${c##*:}
      local -n cmd="cmd_${prefix//-/_}${name//-/_}"
      measure "$prefix$name" "$kind" "${cmd[@]}"
    done
  done
}

# Run by run: both sides of a round ran next to each other, so a ratio per
# round leaves out the machine's slower and quicker minutes. Only when every
# run of both sides counted: lines pair up by round.
paired() { # prefix name base-name suffix title
  local a="$work/$1$2.$4" b="$work/$1$3.$4" ratios
  [ -s "$a" ] && [ -s "$b" ] && [ "$(wc -l <"$a")" = "$(wc -l <"$b")" ] || return 0
  ratios=$(paste "$a" "$b" | awk '$2 + 0 > 0 {printf "%.3f\n", $1 / $2}' | sort -n)
  printf '  %s, %s / %s round by round: median %s, from %s to %s\n' "$5" "$2" "$3" \
    "$(median <<<"$ratios")" "$(head -n1 <<<"$ratios")" "$(tail -n1 <<<"$ratios")"
}

report() { # prefix base-name title name...
  local prefix=$1 base=$2 title=$3; shift 3
  local base_cpu; base_cpu=$(median <"$work/$prefix$base.cpu")
  local auto_cpu; auto_cpu=$(median <"$work/${prefix}mpv-auto.cpu" 2>/dev/null || echo 0)
  local base_mem; base_mem=$(median <"$work/$prefix$base.mem")
  echo "$title"
  local base_steady; base_steady=$(median <"$work/$prefix$base.steady" 2>/dev/null || echo 0)
  printf '  %-34s %8s %8s %8s %9s %7s %7s %9s %8s %8s %8s\n' "" "CPU s" "x x11" "x auto" "ms/frame" "shown" "dropped" "peak MiB" "+MiB" "playing" "x x11"
  for name in "$@"; do
    local f="$work/$prefix$name"
    [ -s "$f.cpu" ] || continue
    local cpu shown dropped mem
    cpu=$(median <"$f.cpu"); shown=$(median <"$f.shown"); dropped=$(median <"$f.dropped")
    mem=$(median <"$f.mem")
    local steady="-"
    [ -s "$f.steady" ] && steady=$(median <"$f.steady")
    local label=$name
    [ -s "$f.view" ] && label="$name ($(cat "$f.view") view)"
    printf '  %-34s %8s %8s %8s %9s %7s %7s %9s %8s %8s %8s\n' "$label" "$cpu" "$(ratio "$cpu" "$base_cpu")" \
      "$(ratio "$cpu" "$auto_cpu")" "$(per_frame "$cpu" "$shown")" "$shown" "$dropped" "$mem" \
      "$(awk -v a="$mem" -v b="$base_mem" 'BEGIN {printf "%+.1f", a - b}')" "$steady" \
      "$(ratio "$steady" "$base_steady")"
  done
  paired "$prefix" "$1" "$base" cpu "CPU"
  paired "$prefix" "$1" "$base" steady "CPU of the playing"
}

# --- 720p in a window of the clip's size --------------------------------------
cmd_vistrel=("$bin/bench_movie" play "$clip")
cmd_vistrel_opengl=(env VISTREL_MOVIE_RENDER=opengl "$bin/bench_movie" play "$clip")
cmd_vistrel_busy=("$bin/bench_movie" busy "$clip")
cmd_mpv_x11=(mpv "${mpv_common[@]}" --vo=x11 "$clip")
cmd_mpv_auto=(mpv "${mpv_common[@]}" "$clip")
play_set "" "$runs_play" vistrel:ours mpv-x11:mpv mpv-auto:mpv vistrel-opengl:ours vistrel-busy:ours

# --- open to first frame, and a paused movie ----------------------------------
: >"$work/open_ours"; : >"$work/open_mpv"
for _ in $(seq "$runs_open"); do
  "$bin/bench_movie" open "$clip" | awk '/^open_ms/ {print $2}' >>"$work/open_ours"
  mpv --no-config --hwdec=no --ao=pulse --vo=x11 --force-window=immediate --frames=1 --msg-time \
    --msg-level=all=v "$clip" 2>&1 |
    awk -v f="$clip" '
      function stamp() { match($0, /[0-9]+\.[0-9]+/); return substr($0, RSTART, RLENGTH) }
      index($0, "Opening " f) && start == "" { start = stamp() }
      /first video frame after restart shown/ && start != "" { printf "%.3f\n", (stamp() - start) * 1000; exit }
    ' >>"$work/open_mpv" || true # awk leaves early: mpv then ends on a broken pipe
done
idle=$("$bin/bench_movie" idle "$clip" | awk '/^idle_cpu_percent/ {print $2}')

# --- 1080p at full screen, on a screen of that size ---------------------------
Xvfb -displayfd 3 -screen 0 1920x1080x24 -noreset -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xpid=$!
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
if [ -s "$work/display" ]; then
  cmd_fs_vistrel=("$bin/bench_movie" fullscreen "$clip1080")
  cmd_fs_mpv_x11=(mpv "${mpv_common[@]}" --fs --vo=x11 "$clip1080")
  cmd_fs_mpv_auto=(mpv "${mpv_common[@]}" --fs "$clip1080")
  saved_display=$DISPLAY
  export DISPLAY=":$(head -n1 "$work/display")"
  play_set fs- "$runs_play" vistrel:ours mpv-x11:mpv mpv-auto:mpv
  export DISPLAY=$saved_display
fi

echo "movie control vs mpv, medians of $runs_play runs ($frames frames each; x x11 / x auto: CPU ratio to mpv --vo=x11 / to mpv's own choice; +MiB: peak memory above mpv --vo=x11; playing: CPU s from 1 s after the start to the end, start-up left out)"
report "" mpv-x11 "10 s of 720p H.264 in a 1280x720 window:" vistrel mpv-x11 mpv-auto vistrel-opengl vistrel-busy
[ -s "$work/fs-vistrel.cpu" ] &&
  report fs- mpv-x11 "10 s of 1080p H.264 at full screen on a 1920x1080 screen:" vistrel mpv-x11 mpv-auto
open_ours=$(median <"$work/open_ours"); open_mpv=$(median <"$work/open_mpv")
echo "open to first frame (ms, median of $runs_open): Vistrel $open_ours, mpv --vo=x11 $open_mpv, ratio $(ratio "$open_ours" "$open_mpv")"
echo "CPU of a paused movie over 10 s (% of a core): Vistrel ${idle:-?}"
echo "goals: CPU <= 1.00 x mpv --vo=x11 (about 0.6 x mpv's own choice), peak memory <= mpv's + 10 MiB, 0 frames dropped, paused < 0.2 %"

[[ $parts != *" program "* ]] || "$(dirname "$0")/program.sh"
