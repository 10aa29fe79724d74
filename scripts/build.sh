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
# hashed relative to it, so two checkouts share their cache entries. The
# tests' precompiled Qt headers are cacheable only with the sloppiness below
# (the header is made in the same build, so it is always newer than ccache
# would otherwise accept).
launcher=()
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR="$top"
  export CCACHE_NOHASHDIR=true
  cc="/usr/bin/env;CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime;ccache"
  launcher=("-DCMAKE_C_COMPILER_LAUNCHER=$cc" "-DCMAKE_CXX_COMPILER_LAUNCHER=$cc")
fi
# Ninja schedules the Qt code generators and the compilers better than make.
# A build folder keeps the generator it was first configured with.
generator=()
if [ ! -f "$dir/CMakeCache.txt" ] && command -v ninja >/dev/null 2>&1; then
  generator=(-G Ninja)
fi
cmake -S "$top" -B "$dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@" >/dev/null
cmake --build "$dir" -j"$(nproc)"
