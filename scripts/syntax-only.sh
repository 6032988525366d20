#!/bin/sh
# Compiler launcher of the source check: parses a source exactly as the build compiles it,
# without making code, and leaves an empty object so that the build tool remakes only the
# sources that changed since.
out=
prev=
for arg in "$@"; do
  [ "$prev" = -o ] && out=$arg
  prev=$arg
done
"$@" -fsyntax-only || exit $?
[ -z "$out" ] || : > "$out"
