#!/usr/bin/env bash
# The status tick's benchmark; run by scripts/bench.sh inside scripts/services.sh.
set -euo pipefail
bin=${VISTREL_BENCH_BUILD:?run through scripts/bench.sh}/bin
"$bin/bench_tick" "${VISTREL_BENCH_TICKS:-2000}"
