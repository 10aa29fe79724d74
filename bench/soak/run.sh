#!/usr/bin/env bash
# The open/close soak; run by scripts/bench.sh inside scripts/services.sh.
set -euo pipefail
bin=${VISTREL_BENCH_BUILD:?run through scripts/bench.sh}/bin
"$bin/bench_soak" "${VISTREL_SOAK_OPENS:-200}"
