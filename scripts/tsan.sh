#!/usr/bin/env bash
# Builds with ThreadSanitizer and runs the filter and engine tests under it: the filter
# parameters are written on the GUI thread while the display thread and export tasks read
# them, and the engine's threads share frames and queues.
#   scripts/tsan.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."

dir=${1:-build-tsan}
scripts/build.sh tsan "$dir" >/dev/null

export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 die_after_fork=0 suppressions=$PWD/scripts/tsan.supp ${TSAN_OPTIONS:-}"
export QT_QPA_PLATFORM=offscreen
status=0
for test in test_filters test_player; do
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
"$dir/tests/test_export" --gtest_filter='-ExportFramesInTheWindow.*:ToolboxWithIndex.*' || status=1
exit $status
