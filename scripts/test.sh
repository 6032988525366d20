#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer, and
# runs every test: offscreen ones directly, those needing a display under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "$(id -u)" = 0 ]; then scripts/install-deps.sh; fi
status=0
# Seconds: every include stays within the libraries its own library depends on, and every
# source includes its own header first.
scripts/check-layers.py || status=1
dir=build-asan
# The sanitizer build compiles every source on its own, which shows an include that a unity
# batch would supply from the file before it; the header check compiles each header that no
# source of its name includes first. The build is quiet unless it fails; then its end says why.
if ! scripts/build.sh asan "$dir" all holvik_header_check > "$dir.log" 2>&1; then tail -n 60 "$dir.log"; exit 1; fi

export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

ctest --test-dir "$dir" --output-on-failure -j "$jobs" -LE xvfb || status=1
# On-screen suites: each under an X server of its own, so that they run side by side as the
# others do without taking each other's focus. Each parallel slot numbers its servers apart
# from the other slots', so two never start on one display.
ctest --test-dir "$dir" -N -L xvfb | sed -n 's/^ *Test *#[0-9]*: //p' |
  QT_QPA_PLATFORM=xcb xargs -r -d '\n' -P "$jobs" --process-slot-var=XSLOT -I{} \
    sh -c 'exec xvfb-run -a -n $((100 + 20 * XSLOT)) -s "-screen 0 1920x1080x24" \
             ctest --test-dir "$1" --output-on-failure -R "^$2\$"' sh "$dir" {} || status=1
# Sound: a private sound server with a null sink gives the playback test an output on a
# machine without sound hardware; that test alone is pointed at it, after the others.
sound_dir=$(mktemp -d)
chmod 700 "$sound_dir"
if XDG_RUNTIME_DIR="$sound_dir" pulseaudio -D --exit-idle-time=-1 -n \
     --load=module-native-protocol-unix --load="module-null-sink sink_name=nullsink" \
     --load=module-always-sink 2>/dev/null; then
  # libpulse now and then aborts in its own teardown at process exit, after every check has
  # passed; a second run of that test tells this apart from a real failure.
  HOLVIK_PULSE_SERVER="unix:$sound_dir/pulse/native" \
    ctest --test-dir "$dir" --output-on-failure -j 1 -R '^SoundPlayback$' --repeat until-pass:2 || status=1
  XDG_RUNTIME_DIR="$sound_dir" pulseaudio --kill 2>/dev/null || true
else
  echo "could not start a sound server: the sound playback test did not run" >&2
  status=1
fi
rm -rf "$sound_dir"
exit $status
