#!/usr/bin/env bash
# Configures and builds into a build folder: every target, or only those named.
#   scripts/build.sh [release|asan|tsan] [build-dir] [target...]
set -euo pipefail
cd "$(dirname "$0")/.."

kind=${1:-release}
unity=ON
case "$kind" in
  release) dir=${2:-build}; flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  # Line tables are all a sanitizer's report needs; full debug information would cost a third
  # of every compile. Every source is compiled on its own, which shows an include that a
  # unity batch would supply from the file before it, and keeps ccache's hits per file.
  asan) dir=${2:-build-asan}; unity=OFF
        flags=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DHOLVIK_SANITIZE=ON -DHOLVIK_BENCH=OFF) ;;
  tsan) dir=${2:-build-tsan}; flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DHOLVIK_TSAN=ON -DHOLVIK_BENCH=OFF) ;;
  *) echo "unknown build kind: $kind" >&2; exit 2 ;;
esac

export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/holvik-ccache}
# Relative paths in the cache keys, and no working folder in them (ccache adds it for builds
# with debug information), let every checkout of the tree share one cache: a fresh clone,
# such as CI's, then compiles only what changed.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
# HOLVIK_UNITY=ON or OFF overrides the kind's choice of unity batches.
cmake -S . -B "$dir" -G Ninja -DCMAKE_UNITY_BUILD=${HOLVIK_UNITY:-$unity} -DCMAKE_UNITY_BUILD_BATCH_SIZE=8 "${flags[@]}" >/dev/null
targets=()
for t in "${@:3}"; do targets+=(--target "$t"); done
cmake --build "$dir" --parallel "${HOLVIK_JOBS:-$(nproc)}" "${targets[@]}"
echo "$dir"
