#!/usr/bin/env bash
# Installs what the tests need, builds Vistrel twice (plain, and with
# AddressSanitizer + UndefinedBehaviorSanitizer) and runs the whole test suite
# in both builds under Xvfb with a private PulseAudio server.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
scripts/install-deps.sh test
scripts/build.sh build

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
# The engine tests mostly wait for media playing in real time, so the
# sanitizer build compiles (at a lower priority) while the plain build's tests
# run. Every run of tests has its own display, sound server and settings
# (scripts/services.sh).
nice -n 10 scripts/build.sh build-asan -DVISTREL_SANITIZE=ON >"$logs/asan-build" 2>&1 &
asan_build=$!

export QT_QPA_PLATFORM=xcb
# LeakSanitizer is on in the sanitizer run: a leak of our own fails the test
# that made it. tests/lsan.supp lists only what third-party libraries keep for
# the life of the process. VISTREL_DETECT_LEAKS=0 turns leak checking off.
# intercept_tls_get_addr=0: GCC 12's sanitizer runtime takes some of glibc's
# thread-local blocks for an old layout that glibc no longer uses, and its
# leak check then crashes now and then at exit ("Tracer caught signal 11")
# without reporting anything.
export ASAN_OPTIONS="detect_leaks=${VISTREL_DETECT_LEAKS:-1}:abort_on_error=1:strict_init_order=1:intercept_tls_get_addr=0"
export LSAN_OPTIONS="suppressions=$top/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export VISTREL_SOUNDFONT=/usr/share/sounds/sf2/TimGM6mb.sf2

# Each build's tests run as two halves of about the same length side by side,
# the movie tests and all the others, each under its own services. The
# Wayland run of the screens test (tst_screens_engine_wayland, about 20 s) is
# among the others, on that half's own headless weston.
status=0
halves() {
  local dir=$1 timeout=$2
  scripts/services.sh ctest --test-dir "$dir" --output-on-failure --timeout "$timeout" \
    -R movie >"$logs/$dir-movie" 2>&1 &
  local movie=$!
  scripts/services.sh ctest --test-dir "$dir" --output-on-failure --timeout "$timeout" \
    -E movie >"$logs/$dir-others" 2>&1 &
  local others=$!
  wait "$movie" || status=1
  wait "$others" || status=1
  cat "$logs/$dir-others" "$logs/$dir-movie"
}

echo "== tests: plain build (${SECONDS}s since the start)"
halves build 300

echo "== build: ASan+UBSan (${SECONDS}s since the start)"
built=0
wait "$asan_build" || built=$?
cat "$logs/asan-build"
[ "$built" -eq 0 ] || exit 1

echo "== tests: ASan+UBSan build (${SECONDS}s since the start)"
halves build-asan 600
echo "== done in ${SECONDS}s"
if command -v ccache >/dev/null 2>&1; then ccache --show-stats | head -n 8; fi
exit $status
