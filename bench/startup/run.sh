#!/usr/bin/env bash
# Start-up time of Vistrel beside mpv and beside a bare Qt window with the
# same menus, all started the same way; run by scripts/bench.sh inside
# scripts/services.sh (Xvfb without a window manager).
set -euo pipefail
bin=${VISTREL_BENCH_BUILD:?run through scripts/bench.sh}/bin
runs=${VISTREL_BENCH_RUNS:-11}
"$bin/bench_startup" "$runs" \
  -- "$bin/vistrel" \
  -- goal=0.5 mpv --idle=yes --force-window=yes \
  -- goal=2 "$bin/bare_window"
