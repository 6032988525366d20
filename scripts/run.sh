#!/usr/bin/env bash
# Installs what is missing, builds, and starts Holvik. With no file given it opens a short
# sample clip generated into the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "$(id -u)" = 0 ]; then scripts/install-deps.sh; fi
dir=build
# Only the program: the tests and benchmarks are built by their own scripts. The build's
# progress shows, since a first build takes minutes.
echo "Building Holvik in $dir ..."
scripts/build.sh release "$dir" holvik

if [ $# -eq 0 ]; then
  sample="$dir/sample/sample.mp4"
  if [ ! -f "$sample" ]; then
    mkdir -p "$dir/sample"
    ffmpeg -nostdin -hide_banner -loglevel error -y \
      -f lavfi -i "testsrc2=size=1280x720:rate=25:duration=10" \
      -f lavfi -i "sine=frequency=440:duration=10" \
      -c:v libx264 -g 12 -bf 2 -pix_fmt yuv420p -c:a aac -shortest "$sample.part.mp4"
    mv "$sample.part.mp4" "$sample"
  fi
  set -- "$sample"
fi
exec "$dir/src/holvik" "$@"
