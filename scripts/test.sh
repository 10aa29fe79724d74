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
# run, and the sanitizer tests run as two halves side by side. Every run of
# tests has its own display, sound server and settings (scripts/services.sh).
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

status=0
echo "== tests: plain build (${SECONDS}s since the start)"
scripts/services.sh ctest --test-dir build --output-on-failure --timeout 300 || status=1

echo "== build: ASan+UBSan (${SECONDS}s since the start)"
built=0
wait "$asan_build" || built=$?
cat "$logs/asan-build"
[ "$built" -eq 0 ] || exit 1

echo "== tests: ASan+UBSan build (${SECONDS}s since the start)"
# Two halves of about the same length: the movie tests, and all the others.
half() {
  scripts/services.sh ctest --test-dir build-asan --output-on-failure --timeout 600 "$@"
}
half -R movie >"$logs/asan-movie" 2>&1 & movie=$!
half -E movie >"$logs/asan-others" 2>&1 & others=$!
wait "$movie" || status=1
wait "$others" || status=1
cat "$logs/asan-others" "$logs/asan-movie"
echo "== done in ${SECONDS}s"
if command -v ccache >/dev/null 2>&1; then ccache --show-stats | head -n 8; fi
exit $status
