#!/usr/bin/env bash
# Installs the Debian 12 packages Holvik needs, when any is missing. Run as root.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache lld pkg-config python3
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-svg-dev libqt6opengl6-dev
  qt6-image-formats-plugins qt6-qpa-plugins libgl1-mesa-dri
  libavcodec-dev libavformat-dev libavfilter-dev libavutil-dev libswscale-dev libswresample-dev
  libopencv-core-dev libopencv-imgproc-dev libmsgsl-dev libssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth ffmpeg mediainfo libimage-exiftool-perl fonts-roboto-unhinted fonts-dejavu-core fonts-noto-mono pulseaudio
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
