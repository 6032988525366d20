#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer, and
# runs every test: offscreen ones directly, those needing a display under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "$(id -u)" = 0 ]; then scripts/install-deps.sh; fi
dir=build-asan
scripts/build.sh asan "$dir" >/dev/null

export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

status=0
ctest --test-dir "$dir" --output-on-failure -j "$jobs" -LE xvfb || status=1
if ctest --test-dir "$dir" -N -L xvfb | grep -q "Total Tests: [1-9]"; then
  QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1080x24" \
    ctest --test-dir "$dir" --output-on-failure -j 1 -L xvfb || status=1
fi
exit $status
