#!/usr/bin/env bash
# Builds the fuzz targets in fuzz/ with clang (libFuzzer, ASan+UBSan), makes
# their seed corpora and runs each target for a bounded time.
# Usage: scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]   (default: 60, all)
# Inputs that crash or hang are kept in build-fuzz/artifacts/<target>/; the
# corpus grown by a run stays in build-fuzz/corpus/<target>/ for the next one.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
scripts/install-deps.sh fuzz
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(smf discsheet nrg_cdio sheet_cdio)

cmake -S fuzz -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-fuzz -j"$(nproc)"
python3 fuzz/make_corpus.py build-fuzz/seeds

export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1"
status=0
for t in "${targets[@]}"; do
  echo "== fuzz: $t for ${seconds}s"
  mkdir -p "build-fuzz/corpus/$t" "build-fuzz/artifacts/$t"
  # A target may have a dictionary of the words of its inputs.
  dict=()
  [ -f "fuzz/$t.dict" ] && dict=(-dict="fuzz/$t.dict")
  # A run is bounded in time, in time per input and in memory.
  build-fuzz/"fuzz_$t" "${dict[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=65536 -print_final_stats=1 -artifact_prefix="build-fuzz/artifacts/$t/" \
    "build-fuzz/corpus/$t" "build-fuzz/seeds/$t" 2>&1 | grep -E "^(#|==|INFO: Seed|stat::|SUMMARY|Done)" | tail -n 20 || true
  if [ -n "$(ls -A "build-fuzz/artifacts/$t")" ]; then
    echo "!! $t: inputs that failed are in build-fuzz/artifacts/$t/"
    status=1
  fi
done
exit $status
