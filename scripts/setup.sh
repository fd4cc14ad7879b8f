#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds VARNIK Quarzel, installs the VST3 into ~/.vst3/
# and renders a short demo through five factory presets to out/demo.wav with the headless host.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD_DIR=${BUILD_DIR:-$ROOT/build}

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config python3 git
  juce-modules-source
  libgtest-dev libgmock-dev libbenchmark-dev
  libhwy-dev libsleef-dev
  libcurl4-openssl-dev libfreetype-dev libfontconfig1-dev libasound2-dev
  libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxtst-dev libgl-dev
  libpng-dev zlib1g-dev
  libflac-dev libvorbis-dev libogg-dev
  xvfb xauth
)

if [ "${QUARZEL_SKIP_APT:-0}" != "1" ]; then
  SUDO=""
  if [ "$(id -u)" != "0" ]; then SUDO="sudo"; fi
  missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    $SUDO apt-get update
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
  fi
fi

export CCACHE_SLOPPINESS=time_macros
# Paths relative to the checkout, so clones and worktrees share cached objects.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$ROOT}
cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$BUILD_DIR" --target Quarzel_VST3 QuarzelHost

BUNDLE=$(find "$BUILD_DIR/Quarzel_artefacts" -maxdepth 3 -type d -name 'VARNIK Quarzel.vst3' | head -n 1)
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/VARNIK Quarzel.vst3"
cp -R "$BUNDLE" "$HOME/.vst3/"
echo "Installed: $HOME/.vst3/VARNIK Quarzel.vst3"

mkdir -p "$ROOT/out"
"$BUILD_DIR/tools/host/QuarzelHost_artefacts/Release/QuarzelHost" demo-piece "$HOME/.vst3/VARNIK Quarzel.vst3" \
  --presets "$ROOT/resources/presets/factory" --out "$ROOT/out/demo.wav"
echo "Demo: $ROOT/out/demo.wav"
