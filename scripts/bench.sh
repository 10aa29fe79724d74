#!/usr/bin/env bash
# Builds the benchmarks and runs every bench/*/run.sh under Xvfb with a private
# PulseAudio server. Usage: scripts/bench.sh [NAME...] (default: all).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
scripts/install-deps.sh bench
scripts/build.sh build-bench -DVISTREL_BENCH=ON -DVISTREL_TESTS=ON -DCMAKE_BUILD_TYPE=Release
export QT_QPA_PLATFORM=xcb
export VISTREL_SOUNDFONT=${VISTREL_SOUNDFONT:-/usr/share/sounds/sf2/TimGM6mb.sf2}
export VISTREL_BENCH_BUILD="$top/build-bench"
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for d in bench/*/; do [ -x "$d/run.sh" ] && names+=("$(basename "$d")"); done
fi
for n in "${names[@]}"; do
  echo "== bench: $n"
  scripts/services.sh "bench/$n/run.sh"
done
