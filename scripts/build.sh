#!/usr/bin/env bash
# Configures and builds Vistrel. Usage: scripts/build.sh [BUILD_DIR] [extra cmake args...]
# The executable ends up in BUILD_DIR/bin/vistrel (BUILD_DIR defaults to build).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-build}
shift || true
case "$dir" in /*) ;; *) dir="$top/$dir" ;; esac
cmake -S "$top" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$dir" -j"$(nproc)"
