#!/usr/bin/env bash
# Runs the door in this terminal as a local call (COM0) on a fresh copy of
# the sample node, then shows the message file it left behind.
# Usage: demo/run-demo.sh [build directory]   (default: build)
set -euo pipefail
# The door waits for the sysop's keys at the local console: without a
# terminal on both sides nobody could ever answer it.
if [ ! -t 0 ] || [ ! -t 1 ]; then
  echo "make demo: the door runs in your terminal as a local call, but standard input or" \
    "output is not a terminal; run it from an interactive terminal" >&2
  exit 1
fi
src="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-build}" && pwd)"
work="$build/demo"

rm -rf "$work"
mkdir -p "$work/door" "$work/node"
# The door looks for its tagline and filter files beside its own executable.
cp "$build/tvtag" "$work/door/tvtag"
cp "$src/door/TAGLINES.TXT" "$src/door/FFILTER.TXT" "$src/door/PFILTER.TXT" "$work/door/"
cp "$src/node/DORINFO1.DEF" "$src/node/MSGTMP" "$work/node/"

cd "$work/node"
set +e
# As a job of its own, as when typed at a shell prompt: the door then takes
# this terminal for the sysop's, whoever started make (a terminal a program
# was started on in a session of its own reads as a BBS's caller).
set -m
../door/tvtag
code=$?
set +m
set -e
echo
echo "The door ended with exit code $code."
echo "--- $work/node/MSGTMP ---"
tr -d '\r' < MSGTMP
echo "---"
