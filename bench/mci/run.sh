#!/usr/bin/env bash
# The MCI device's benchmarks; run by scripts/bench.sh inside scripts/services.sh.
set -euo pipefail
bin=${VISTREL_BENCH_BUILD:?run through scripts/bench.sh}/bin
"$bin/bench_mci_midi"
"$bin/bench_cd"
