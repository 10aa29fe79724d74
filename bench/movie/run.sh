#!/usr/bin/env bash
# The movie control against the mpv command-line player on the same clips, in
# one run: open to first frame, CPU seconds of 10 s of 720p H.264 playback and
# peak memory, each the median of several runs, with the ratio ours/mpv.
# Run by scripts/bench.sh inside scripts/services.sh (Xvfb, private PulseAudio).
set -euo pipefail
bin=${VISTREL_BENCH_BUILD:?run through scripts/bench.sh}/bin
runs_open=${BENCH_MOVIE_OPEN_RUNS:-7}
runs_play=${BENCH_MOVIE_PLAY_RUNS:-3}
work=$(mktemp -d /tmp/vistrel-bench-movie.XXXXXX)
trap 'rm -rf "$work"' EXIT

clip="$work/720p.mp4"
ffmpeg -hide_banner -nostdin -v error -y \
  -f lavfi -i testsrc2=size=1280x720:rate=25:duration=10 \
  -f lavfi -i sine=frequency=440:sample_rate=48000:duration=10 \
  -c:v libx264 -preset medium -pix_fmt yuv420p -c:a aac "$clip"

# Both players draw with OpenGL on the same (software) driver and play sound
# through the same server; mpv is told to accept a software renderer, which
# libmpv's render API does anyway, and keeps its own settings out.
mpv_args=(--no-config --vo=gpu --gpu-api=opengl --opengl-sw=yes --hwdec=no --ao=pulse
  --osc=no --load-scripts=no --ytdl=no)

median() { sort -n | awk '{v[NR]=$1} END {if (NR%2) print v[(NR+1)/2]; else printf "%.3f\n", (v[NR/2]+v[NR/2+1])/2}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a/b}'; }

# Open to first frame. Ours: from setting FileName to the first frame
# composed on the screen. mpv: from its first "Opening <file>" to "first video
# frame after restart shown", in its own log; its window is made before the
# file opens, as ours is.
: >"$work/open_ours"
: >"$work/open_mpv"
for _ in $(seq "$runs_open"); do
  "$bin/bench_movie" open "$clip" | awk '/^open_ms/ {print $2}' >>"$work/open_ours"
  mpv "${mpv_args[@]}" --force-window=immediate --frames=1 --msg-time --msg-level=all=v "$clip" 2>&1 |
    awk -v f="$clip" '
      function stamp() { match($0, /[0-9]+\.[0-9]+/); return substr($0, RSTART, RLENGTH) }
      index($0, "Opening " f) && start == "" { start = stamp() }
      /first video frame after restart shown/ && start != "" { printf "%.3f\n", (stamp() - start) * 1000; exit }
    ' >>"$work/open_mpv"
done

# CPU seconds (user + system) and peak resident memory of playing the clip
# to its end, measured the same way for both processes.
: >"$work/cpu_ours"; : >"$work/mem_ours"; : >"$work/cpu_mpv"; : >"$work/mem_mpv"
measure() { # name command...
  local name=$1; shift
  /usr/bin/time -f "%U %S %M" -o "$work/time" "$@" >"$work/out" 2>&1
  awk '{printf "%.2f\n", $1 + $2}' "$work/time" >>"$work/cpu_$name"
  awk '{printf "%.1f\n", $3 / 1024}' "$work/time" >>"$work/mem_$name"
}
# mpv drops frames its output cannot keep up with; its status line tells how
# many, which says how much drawing its CPU time paid for.
: >"$work/drops_mpv"
for _ in $(seq "$runs_play"); do
  measure ours "$bin/bench_movie" play "$clip"
  measure mpv mpv "${mpv_args[@]}" --msg-level=all=error,statusline=status \
    --term-status-msg='drops ${vo-drop-frame-count}' "$clip"
  tr '\r' '\n' <"$work/out" | awk '/drops/ {d = $NF} END {print d + 0}' >>"$work/drops_mpv"
done

open_ours=$(median <"$work/open_ours"); open_mpv=$(median <"$work/open_mpv")
cpu_ours=$(median <"$work/cpu_ours"); cpu_mpv=$(median <"$work/cpu_mpv")
mem_ours=$(median <"$work/mem_ours"); mem_mpv=$(median <"$work/mem_mpv")
printf '%-36s %12s %12s %8s\n' "movie control vs mpv (median)" "Vistrel" "mpv" "ratio"
printf '%-36s %12s %12s %8s\n' "open to first frame (ms, $runs_open runs)" "$open_ours" "$open_mpv" "$(ratio "$open_ours" "$open_mpv")"
printf '%-36s %12s %12s %8s\n' "CPU for 10 s of 720p H.264 (s, $runs_play runs)" "$cpu_ours" "$cpu_mpv" "$(ratio "$cpu_ours" "$cpu_mpv")"
printf '%-36s %12s %12s %8s\n' "peak memory (MiB)" "$mem_ours" "$mem_mpv" "$(ratio "$mem_ours" "$mem_mpv")"
echo "frames mpv dropped while playing (median of $runs_play): $(median <"$work/drops_mpv") of 250"
echo "goal: open time and CPU within 1.10 x of mpv's"
