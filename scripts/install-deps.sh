#!/usr/bin/env bash
# Installs every Debian package Vistrel needs to build, run and test.
# Idempotent: when everything is present it only checks and returns.
# Usage: scripts/install-deps.sh [run|test|bench|deb|fuzz]
set -euo pipefail

kind=${1:-test}

build_pkgs=(
  build-essential cmake ninja-build lld pkg-config clang-format ccache
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libgl-dev libglx-mesa0 libgl1-mesa-dri
  libmpv-dev libfluidsynth-dev libcdio-dev libcdio-paranoia-dev libpulse-dev
  libavformat-dev libavcodec-dev libavutil-dev libswresample-dev
  libglib2.0-dev libx11-dev libxcb1-dev libxcb-shm0-dev libxcb-shape0-dev
  fonts-liberation
  qt6-l10n-tools qt6-tools-dev
)
# Qt's own translations of its dialogs and buttons.
run_pkgs=(fluid-soundfont-gm pulseaudio-utils xdg-utils qt6-translations-l10n)
test_pkgs=(
  qt6-translations-l10n
  xvfb xauth pulseaudio pulseaudio-utils ffmpeg timgm6mb-soundfont
  libiso9660-dev sox dbus-daemon
  xclip poppler-utils gsettings-desktop-schemas weston qt6-wayland
  desktop-file-utils appstream dpkg-dev
  # The manual page's and the package's checks (a few seconds of lintian).
  man-db groff-base lintian
)
# perf: the profiles behind the movie benchmark's figures (perf record -g).
bench_pkgs=(mpv fluidsynth time linux-perf)
deb_pkgs=(dpkg-dev)
# The fuzz targets: clang with libFuzzer and its sanitizers (scripts/fuzz.sh).
fuzz_pkgs=(clang libclang-rt-14-dev python3)

pkgs=("${build_pkgs[@]}")
case "$kind" in
  run) pkgs+=("${run_pkgs[@]}") ;;
  test) pkgs+=("${test_pkgs[@]}") ;;
  bench) pkgs+=("${test_pkgs[@]}" "${bench_pkgs[@]}") ;;
  deb) pkgs+=("${run_pkgs[@]}" "${deb_pkgs[@]}") ;;
  fuzz) pkgs+=("${fuzz_pkgs[@]}") ;;
  *) echo "usage: $0 [run|test|bench|deb|fuzz]" >&2; exit 2 ;;
esac

missing=()
for p in "${pkgs[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get -o DPkg::Lock::Timeout=300 update -qq
$SUDO apt-get -o DPkg::Lock::Timeout=300 install -y -qq --no-install-recommends "${missing[@]}"
