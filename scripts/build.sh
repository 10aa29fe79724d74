#!/usr/bin/env bash
# Configures and builds Vistrel. Usage: scripts/build.sh [BUILD_DIR] [extra cmake args...]
# The executable ends up in BUILD_DIR/bin/vistrel (BUILD_DIR defaults to build).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-build}
shift || true
case "$dir" in /*) ;; *) dir="$top/$dir" ;; esac
# A compiler cache makes the second build on a machine, and the builds of
# other checkouts of the same tree, much faster. Paths below the checkout are
# hashed relative to it, so two checkouts share their cache entries.
launcher=()
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR="$top"
  export CCACHE_NOHASHDIR=true
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$top" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@" >/dev/null
cmake --build "$dir" -j"$(nproc)"
