#!/usr/bin/env bash
# Builds with ThreadSanitizer and runs the filter and engine tests under it: the filter
# parameters are written on the GUI thread while the display thread and export tasks read
# them, and the engine's threads share frames and queues; the per-frame analysis hands its
# records from a pool thread to the table, and the resize editor derives sizes on whichever
# thread fills them in.
#   scripts/tsan.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."

dir=${1:-build-tsan}
# The build is quiet unless it fails; then its end says why.
if ! scripts/build.sh tsan "$dir" > "$dir.log" 2>&1; then tail -n 60 "$dir.log"; exit 1; fi

export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 die_after_fork=0 suppressions=$PWD/scripts/tsan.supp ${TSAN_OPTIONS:-}"
export QT_QPA_PLATFORM=offscreen
status=0
for test in test_filters test_player test_analysis test_pages test_editors; do
  if [ ! -x "$dir/tests/$test" ]; then
    echo "missing test binary $dir/tests/$test" >&2
    status=1
    continue
  fi
  echo "== $test"
  "$dir/tests/$test" || status=1
done
# The frame export engine; the tests that open media in the window also run the player and
# Qt's painting, which the loop above already covers.
echo "== test_export"
"$dir/tests/test_export" --gtest_filter='-ExportFramesInTheWindow.*:ExportVideoInTheWindow.*:ToolboxWithIndex.*' || status=1
# The runner of pool tasks hands each task, and what it captured, to a pool thread.
echo "== test_base"
"$dir/tests/test_base" --gtest_filter='PoolTask.*' || status=1
# The wheel-point toolbox reads the frame the display thread's filter records.
echo "== test_wheelpoint"
"$dir/tests/test_wheelpoint" --gtest_filter='WheelPointToolboxTest.*' || status=1

# Sound: as in scripts/test.sh, a private sound server with a null sink gives the sound tests
# an output; they run in a process of their own, pointed at it.
sound_dir=$(mktemp -d)
chmod 700 "$sound_dir"
if XDG_RUNTIME_DIR="$sound_dir" pulseaudio -D --exit-idle-time=-1 -n \
     --load=module-native-protocol-unix --load="module-null-sink sink_name=nullsink" \
     --load=module-always-sink 2>/dev/null; then
  echo "== test_player (sound)"
  HOLVIK_PULSE_SERVER="unix:$sound_dir/pulse/native" \
    "$dir/tests/test_player" --gtest_filter='SoundPlayback.*' || status=1
  XDG_RUNTIME_DIR="$sound_dir" pulseaudio --kill 2>/dev/null || true
else
  echo "could not start a sound server: the sound tests did not run" >&2
  status=1
fi
rm -rf "$sound_dir"
exit $status
